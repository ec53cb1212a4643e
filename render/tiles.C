// render/tiles.C: the tile loop. Each tile's projection is the whole image's frustum or box cut
// to the tile plus its border; the viewer offset stays where the frame puts it, at the base of
// the model-view, so a tile needs no eye transform of its own. The set-up divides by the net
// tile size: trTileSize comes before trImageSize.
#include "render/tiles.h"

#include "core/alloc.h"

#include <GL/glu.h>
#include <cassert>
#include <cmath>

TRcontext *tr = nullptr;

static void setup(TRcontext *ctx)
{
    // A net tile of no pixels (a tile no wider than twice its border) gives no tiles at all.
    ctx->Columns =
        ctx->TileWidthNB > 0 ? (ctx->ImageWidth + ctx->TileWidthNB - 1) / ctx->TileWidthNB : 0;
    ctx->Rows =
        ctx->TileHeightNB > 0 ? (ctx->ImageHeight + ctx->TileHeightNB - 1) / ctx->TileHeightNB : 0;
    ctx->CurrentTile = 0;
    assert(ctx->Columns >= 0);
    assert(ctx->Rows >= 0);
}

TRcontext *trNew(void)
{
    TRcontext *ctx = (TRcontext *)mem_calloc(1, sizeof(TRcontext));
    if (!ctx)
        return nullptr;
    ctx->TileWidth = 256;
    ctx->TileHeight = 256;
    ctx->TileBorder = 0;
    ctx->RowOrder = TR_BOTTOM_TO_TOP;
    ctx->CurrentTile = -1;
    return ctx;
}

void trDelete(TRcontext *ctx) { mem_free(ctx); }

void trTileSize(TRcontext *ctx, int width, int height, int border)
{
    if (!ctx)
        return;
    assert(border >= 0);
    assert(width >= 1);
    assert(height >= 1);
    assert(width >= 2 * border);
    assert(height >= 2 * border);
    ctx->TileBorder = border;
    ctx->TileWidth = width;
    ctx->TileHeight = height;
    ctx->TileWidthNB = width - 2 * border;
    ctx->TileHeightNB = height - 2 * border;
    setup(ctx);
}

void trImageSize(TRcontext *ctx, int width, int height)
{
    if (!ctx)
        return;
    ctx->ImageWidth = width;
    ctx->ImageHeight = height;
    setup(ctx);
}

// One of the two buffers (the tile's or the whole image's): where it is and its pixel layout.
static void set_buffer(GLenum *to_format, GLenum *to_type, GLvoid **to_buffer, GLenum format,
                       GLenum type, GLvoid *image)
{
    *to_format = format;
    *to_type = type;
    *to_buffer = image;
}

void trTileBuffer(TRcontext *ctx, GLenum format, GLenum type, GLvoid *image)
{
    if (ctx)
        set_buffer(&ctx->TileFormat, &ctx->TileType, &ctx->TileBuffer, format, type, image);
}

void trImageBuffer(TRcontext *ctx, GLenum format, GLenum type, GLvoid *image)
{
    if (ctx)
        set_buffer(&ctx->ImageFormat, &ctx->ImageType, &ctx->ImageBuffer, format, type, image);
}

void trRowOrder(TRcontext *ctx, TRenum order)
{
    if (!ctx)
        return;
    if (order == TR_TOP_TO_BOTTOM || order == TR_BOTTOM_TO_TOP)
        ctx->RowOrder = order;
}

int trGet(TRcontext *ctx, TRenum param)
{
    if (!ctx)
        return 0;
    switch (param) {
        case TR_TILE_WIDTH:
            return ctx->TileWidth;
        case TR_TILE_HEIGHT:
            return ctx->TileHeight;
        case TR_TILE_BORDER:
            return ctx->TileBorder;
        case TR_IMAGE_WIDTH:
            return ctx->ImageWidth;
        case TR_IMAGE_HEIGHT:
            return ctx->ImageHeight;
        case TR_ROWS:
            return ctx->Rows;
        case TR_COLUMNS:
            return ctx->Columns;
        case TR_CURRENT_ROW:
            return ctx->CurrentTile < 0 ? -1 : ctx->CurrentRow;
        case TR_CURRENT_COLUMN:
            return ctx->CurrentTile < 0 ? -1 : ctx->CurrentColumn;
        case TR_CURRENT_TILE_WIDTH:
            return ctx->CurrentTileWidth;
        case TR_CURRENT_TILE_HEIGHT:
            return ctx->CurrentTileHeight;
        case TR_ROW_ORDER:
            return ctx->RowOrder;
        default:
            return 0;
    }
}

// The whole image's projection: a perspective frustum or an orthographic box.
static void set_projection(TRcontext *ctx, GLboolean perspective, GLdouble left, GLdouble right,
                           GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    if (!ctx)
        return;
    ctx->Perspective = perspective;
    ctx->Left = left;
    ctx->Right = right;
    ctx->Bottom = bottom;
    ctx->Top = top;
    ctx->Near = zNear;
    ctx->Far = zFar;
}

void trOrtho(TRcontext *ctx, GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
             GLdouble zNear, GLdouble zFar)
{
    set_projection(ctx, GL_FALSE, left, right, bottom, top, zNear, zFar);
}

void trFrustum(TRcontext *ctx, GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
               GLdouble zNear, GLdouble zFar)
{
    set_projection(ctx, GL_TRUE, left, right, bottom, top, zNear, zFar);
}

void trPerspective(TRcontext *ctx, GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    if (!ctx)
        return;
    const GLdouble ymax = zNear * tan(fovy * 3.14159265 / 360.0);
    const GLdouble ymin = -ymax;
    trFrustum(ctx, ymin * aspect, ymax * aspect, ymin, ymax, zNear, zFar);
}

TileView tile_view = {};

void trBeginTile(TRcontext *ctx)
{
    if (!ctx)
        return;
    if (ctx->CurrentTile <= 0) {
        setup(ctx);
        glGetIntegerv(GL_VIEWPORT, ctx->ViewportSave);
    }
    if (ctx->Rows <= 0 || ctx->Columns <= 0)
        return;
    if (ctx->RowOrder == TR_BOTTOM_TO_TOP)
        ctx->CurrentRow = ctx->CurrentTile / ctx->Columns;
    else
        ctx->CurrentRow = ctx->Rows - ctx->CurrentTile / ctx->Columns - 1;
    ctx->CurrentColumn = ctx->CurrentTile % ctx->Columns;
    assert(ctx->CurrentRow < ctx->Rows);
    assert(ctx->CurrentColumn < ctx->Columns);

    const int border = ctx->TileBorder;
    int h = ctx->TileHeight, w = ctx->TileWidth;
    if (ctx->CurrentRow == ctx->Rows - 1)
        h = ctx->ImageHeight - (ctx->Rows - 1) * ctx->TileHeightNB + 2 * border;
    if (ctx->CurrentColumn == ctx->Columns - 1)
        w = ctx->ImageWidth - (ctx->Columns - 1) * ctx->TileWidthNB + 2 * border;
    ctx->CurrentTileWidth = w;
    ctx->CurrentTileHeight = h;
    glViewport(0, 0, w, h);

    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const GLdouble left = ctx->Left + (ctx->Right - ctx->Left) *
                                          (ctx->CurrentColumn * ctx->TileWidthNB - border) /
                                          ctx->ImageWidth;
    const GLdouble right = left + (ctx->Right - ctx->Left) * w / ctx->ImageWidth;
    const GLdouble bottom = ctx->Bottom + (ctx->Top - ctx->Bottom) *
                                              (ctx->CurrentRow * ctx->TileHeightNB - border) /
                                              ctx->ImageHeight;
    const GLdouble top = bottom + (ctx->Top - ctx->Bottom) * h / ctx->ImageHeight;
    tile_view = {1,
                 ctx->Perspective ? 1 : 0,
                 ctx->Left,
                 ctx->Right,
                 ctx->Bottom,
                 ctx->Top,
                 ctx->Near,
                 ctx->Far,
                 ctx->ImageWidth,
                 ctx->ImageHeight,
                 {ctx->CurrentColumn * ctx->TileWidthNB - border,
                  ctx->CurrentRow * ctx->TileHeightNB - border}};
    if (ctx->Perspective)
        glFrustum(left, right, bottom, top, ctx->Near, ctx->Far);
    else
        glOrtho(left, right, bottom, top, ctx->Near, ctx->Far);
    glMatrixMode((GLenum)mode);
}

int trEndTile(TRcontext *ctx)
{
    if (!ctx)
        return 0;
    assert(ctx->CurrentTile >= 0);
    tile_view.active = 0;
    if (ctx->Rows <= 0 || ctx->Columns <= 0) {
        ctx->CurrentTile = -1;
        return 0;
    }
    glFlush();
    GLint row_length, skip_rows, skip_pixels;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skip_rows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skip_pixels);
    const int border = ctx->TileBorder;
    if (ctx->TileBuffer) {
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glReadPixels(border, border, ctx->TileWidthNB, ctx->TileHeightNB, ctx->TileFormat,
                     ctx->TileType, ctx->TileBuffer);
    }
    if (ctx->ImageBuffer) {
        glPixelStorei(GL_PACK_ROW_LENGTH, ctx->ImageWidth);
        glPixelStorei(GL_PACK_SKIP_ROWS, ctx->TileHeightNB * ctx->CurrentRow);
        glPixelStorei(GL_PACK_SKIP_PIXELS, ctx->TileWidthNB * ctx->CurrentColumn);
        glReadPixels(border, border, ctx->CurrentTileWidth - 2 * border,
                     ctx->CurrentTileHeight - 2 * border, ctx->ImageFormat, ctx->ImageType,
                     ctx->ImageBuffer);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, row_length);
    glPixelStorei(GL_PACK_SKIP_ROWS, skip_rows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skip_pixels);

    ctx->CurrentTile++;
    if (ctx->CurrentTile < ctx->Rows * ctx->Columns)
        return 1;
    glViewport(ctx->ViewportSave[0], ctx->ViewportSave[1], ctx->ViewportSave[2],
               ctx->ViewportSave[3]);
    ctx->CurrentTile = -1;
    return 0;
}

void trRasterPos3f(TRcontext *ctx, GLfloat x, GLfloat y, GLfloat z)
{
    if (ctx->CurrentTile < 0) {
        glRasterPos3f(x, y, z);
        return;
    }
    GLdouble modelview[16], projection[16];
    const GLint viewport[4] = {0, 0, ctx->CurrentTileWidth, ctx->CurrentTileHeight};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLdouble win_x, win_y, win_z;
    if (!gluProject(x, y, z, modelview, projection, viewport, &win_x, &win_y, &win_z))
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, ctx->CurrentTileWidth, 0.0, ctx->CurrentTileHeight, 0.0, 1.0);
    glRasterPos3f(0.0f, 0.0f, (GLfloat)-win_z);
    // An empty bitmap moves the raster position without the clip test of glRasterPos.
    glBitmap(0, 0, 0.0f, 0.0f, (GLfloat)win_x, (GLfloat)win_y, nullptr);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void tile_frame(const TRcontext *ctx, unsigned int image_width, unsigned int image_height,
                int units, double frame[4])
{
    const double width = (double)units * image_width / (image_height ? image_height : 1);
    frame[0] = width * (ctx->CurrentColumn * ctx->TileWidthNB - ctx->TileBorder) / ctx->ImageWidth;
    frame[1] = frame[0] + width * ctx->CurrentTileWidth / ctx->ImageWidth;
    // In double precision both ways: whole units would move the frame by up to a unit between
    // tile rows, several pixels in a large image.
    frame[2] =
        (double)units * (ctx->CurrentRow * ctx->TileHeightNB - ctx->TileBorder) / ctx->ImageHeight;
    frame[3] = frame[2] + (double)units * ctx->CurrentTileHeight / ctx->ImageHeight;
}
