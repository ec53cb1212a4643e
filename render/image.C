// render/image.C: snapshots, tiled renderings and image series. Pixels are read from the back
// buffer right after a frame is drawn (the front buffer does not read back on every system).
// Tiles are drawn off screen in a framebuffer object where GL offers one, so a window smaller
// than a tile, or covered, still gives whole tiles; without one they are drawn in the window.
#include "render/image.h"

#include "core/alloc.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/animate_math.h"
#include "interact/view_math.h"
#include "io/dispatch.h"
#include "io/images.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/window.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <cstring>

int frame_nbr = 1;
int save_w = 0, save_h = 0;

// Largest tile side before the image is split, and the overlap of split tiles.
static const int MAX_TILE = 512;
static const int TILE_BORDER = 16;

static struct ImageState {
    int tiles_written = 0; // the last tile_render produced its image (buffer or PPM file whole)
} state;

void reset_image_state(void)
{
    frame_nbr = 1;
    save_w = save_h = 0;
    state = ImageState();
}

void getpixels(int xx, int yy, int width, int height)
{
    release_pixels();
    size_t bytes = 0;
    if (!image_bytes(width, height, &bytes) || !(pixels = (unsigned char *)mem_alloc(bytes))) {
        showinfobox("Can't allocate memory for pixels");
        return;
    }
    draw_frame();
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(xx, yy, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

void snapshot(void)
{
    if (mainwin <= 0)
        return;
    glutSetWindow(mainwin);
    getpixels(0, 0, xsize, ysize);
}

// ---- off-screen tiles ----

struct Offscreen {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_status;
    GLuint framebuffer, colour, depth;
};

template <typename F> static int lookup(F *f, const char *name)
{
    *f = (F)glutGetProcAddress(name);
    return *f != nullptr;
}

// A framebuffer of width x height with colour and depth, bound for drawing and reading; 0
// when GL has none (the tiles then go to the window).
static int offscreen_begin(Offscreen *o, int width, int height)
{
    memset(o, 0, sizeof *o);
    if (!lookup(&o->gen_framebuffers, "glGenFramebuffers") ||
        !lookup(&o->bind_framebuffer, "glBindFramebuffer") ||
        !lookup(&o->delete_framebuffers, "glDeleteFramebuffers") ||
        !lookup(&o->gen_renderbuffers, "glGenRenderbuffers") ||
        !lookup(&o->bind_renderbuffer, "glBindRenderbuffer") ||
        !lookup(&o->delete_renderbuffers, "glDeleteRenderbuffers") ||
        !lookup(&o->renderbuffer_storage, "glRenderbufferStorage") ||
        !lookup(&o->framebuffer_renderbuffer, "glFramebufferRenderbuffer") ||
        !lookup(&o->check_status, "glCheckFramebufferStatus"))
        return 0;
    o->gen_framebuffers(1, &o->framebuffer);
    o->gen_renderbuffers(1, &o->colour);
    o->gen_renderbuffers(1, &o->depth);
    o->bind_renderbuffer(GL_RENDERBUFFER, o->colour);
    o->renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    o->bind_renderbuffer(GL_RENDERBUFFER, o->depth);
    o->renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    o->bind_renderbuffer(GL_RENDERBUFFER, 0);
    o->bind_framebuffer(GL_FRAMEBUFFER, o->framebuffer);
    o->framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o->colour);
    o->framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, o->depth);
    o->framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, o->depth);
    if (o->check_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        o->bind_framebuffer(GL_FRAMEBUFFER, 0);
        o->delete_framebuffers(1, &o->framebuffer);
        GLuint buffers[2] = {o->colour, o->depth};
        o->delete_renderbuffers(2, buffers);
        o->framebuffer = 0;
        return 0;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return 1;
}

static void offscreen_end(Offscreen *o)
{
    if (o->framebuffer) {
        o->bind_framebuffer(GL_FRAMEBUFFER, 0);
        o->delete_framebuffers(1, &o->framebuffer);
        GLuint buffers[2] = {o->colour, o->depth};
        o->delete_renderbuffers(2, buffers);
        o->framebuffer = 0;
    }
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

// ---- rendering ----

void tile_persp(TRcontext *ctx)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float aspect = (float)output_width / (float)output_height;
    if (bit.persp)
        trPerspective(ctx, 30.0, aspect, 0.23, 20.0);
    else // the window's box, whose depth range is counted from the viewer
        trOrtho(ctx, -aspect, aspect, -1.0, 1.0, -3.5 + VIEWER_DISTANCE, 17.0 + VIEWER_DISTANCE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawScene(TRcontext *)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw_back();
    apply_depthcue();
    drawit2();
}

// Tile size and border for the output size: halved until no side exceeds MAX_TILE, with the
// border once the image is split. A side too thin to hold two borders gets none.
static void tile_layout(int width, int height, int *tile_w, int *tile_h, int *border)
{
    *tile_w = width;
    *tile_h = height;
    *border = 0;
    while (*tile_w > MAX_TILE) {
        *tile_w /= 2;
        *border = TILE_BORDER;
    }
    while (*tile_h > MAX_TILE) {
        *tile_h /= 2;
        *border = TILE_BORDER;
    }
    if (*tile_w <= 2 * *border || *tile_h <= 2 * *border)
        *border = 0;
}

// The tile loop into the context's buffers; the PPM path writes each band as it completes.
static int draw_tiles(TRcontext *ctx, FILE *ppm, unsigned char *tile, unsigned char *band)
{
    int count = 0, ok = 1, more = 1;
    const int border = trGet(ctx, TR_TILE_BORDER);
    const int net_w = ctx->TileWidthNB;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    while (more) {
        trBeginTile(ctx);
        const int column = trGet(ctx, TR_CURRENT_COLUMN);
        DrawScene(ctx);
        more = trEndTile(ctx);
        count++;
        if (!ppm)
            continue;
        const int width = trGet(ctx, TR_CURRENT_TILE_WIDTH) - 2 * border;
        const int rows = trGet(ctx, TR_CURRENT_TILE_HEIGHT) - 2 * border;
        for (int y = 0; y < rows; y++)
            memcpy(band + ((size_t)y * output_width + (size_t)column * net_w) * 3,
                   tile + (size_t)y * net_w * 3, (size_t)width * 3);
        if (column == trGet(ctx, TR_COLUMNS) - 1 && ok)
            ok = ppm_write_band(ppm, band, (int)output_width, rows);
    }
    return ok ? count : -count;
}

void tile_render(int compression)
{
    output_width = output_width / 4 * 4;
    output_height = output_height / 4 * 4;
    const int width = (int)output_width, height = (int)output_height;
    state.tiles_written = 0;
    if (width <= 0 || height <= 0) {
        showinfobox("Can't allocate memory for image");
        return;
    }
    int tile_w, tile_h, border;
    tile_layout(width, height, &tile_w, &tile_h, &border);
    // The whole image, or for PPM one band of tile rows, must fit the machine's memory.
    size_t bytes = 0;
    if (!image_bytes(width, compression == PPM_FORMAT ? tile_h : height, &bytes)) {
        showinfobox(compression == PPM_FORMAT ? "Malloc of tile row buffer failed!"
                                              : "Can't allocate memory for image");
        return;
    }
    scale_line(width, height);

    unsigned char *tile = nullptr, *band = nullptr;
    FILE *ppm = nullptr;
    if (compression == PPM_FORMAT) {
        tile = (unsigned char *)mem_alloc((size_t)tile_w * tile_h * 3);
        if (!tile) {
            showinfobox("Malloc of tile buffer failed!");
            return;
        }
        band = (unsigned char *)mem_alloc((size_t)width * tile_h * 3);
        if (!band) {
            showinfobox("Malloc of tile row buffer failed!");
            mem_free(tile);
            return;
        }
    } else {
        release_pixels();
        pixels = (unsigned char *)mem_alloc(bytes);
        if (!pixels) {
            showinfobox("Can't allocate memory for image");
            return;
        }
    }
    TRcontext *ctx = trNew();
    if (!ctx) {
        showinfobox(compression == PPM_FORMAT ? "Malloc of tile buffer failed!"
                                              : "Can't allocate memory for image");
        release_pixels();
        mem_free(tile);
        mem_free(band);
        return;
    }
    trTileSize(ctx, tile_w, tile_h, border);
    if (compression == PPM_FORMAT) {
        trTileBuffer(ctx, GL_RGB, GL_UNSIGNED_BYTE, tile);
        trImageSize(ctx, width, height);
        trRowOrder(ctx, TR_TOP_TO_BOTTOM);
    } else {
        trImageSize(ctx, width, height);
        trImageBuffer(ctx, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    }
    tile_persp(ctx);
    if (compression == PPM_FORMAT && !(ppm = ppm_begin(filename, width, height))) {
        trDelete(ctx);
        mem_free(tile);
        mem_free(band);
        return;
    }

    // The scene sees the image as its window while the tiles are drawn.
    const int window_w = xsize, window_h = ysize;
    xsize = width;
    ysize = height;
    bit.render = 1;
    tr = ctx;
    Offscreen offscreen;
    offscreen_begin(&offscreen, tile_w, tile_h);
    int count = draw_tiles(ctx, ppm, tile, band);
    offscreen_end(&offscreen);
    tr = nullptr;
    bit.render = 0;
    xsize = window_w;
    ysize = window_h;

    state.tiles_written = count > 0;
    if (ppm && !ppm_end(ppm, count >= 0))
        state.tiles_written = 0;
    if (count < 0)
        count = -count;
    log_printf("%d tiles [%dx%d] drawn\n", count, tile_w, tile_h);
    trDelete(ctx);
    mem_free(tile);
    mem_free(band);
}

void render(int compression)
{
    if (mainwin > 0) {
        glutSetWindow(mainwin);
        glutPopWindow();
        save_w = glutGet(GLUT_WINDOW_WIDTH);
        save_h = glutGet(GLUT_WINDOW_HEIGHT);
    } else {
        save_w = xsize;
        save_h = ysize;
    }
    const unsigned int width = output_width / 4 * 4, height = output_height / 4 * 4;
    release_pixels();
    tile_render(compression);
    if (state.tiles_written) {
        int written = 1;
        if (compression == IMAGE_FORMAT_RGB)
            written = writergb_rle(filename, IMAGE_DESCRIPTION, (int)width, (int)height);
        else if (compression == IMAGE_FORMAT_TIFF || compression == IMAGE_FORMAT_TIFF_LZW ||
                 compression == IMAGE_FORMAT_TIFF_PACKBITS)
            written = writetiff(filename, IMAGE_DESCRIPTION, (int)width, (int)height, compression);
        else if (compression == PNG_FORMAT)
            written = writepng(filename, (int)width, (int)height);
        else if (compression != PPM_FORMAT)
            written = writejpeg(filename, (int)width, (int)height, compression);
        if (written)
            log_printf("image [%dx%d] written", width, height);
    }
    update_logs();
    if (mainwin > 0)
        glutSetWindow(mainwin);
    reshape(save_w, save_h);
}

// ---- image series ----

int gen_img_filename(int nbr)
{
    // Only a dot of the file's own name starts its extension.
    char *dot = strrchr(filename, '.');
    const char *slash = strrchr(filename, '/');
    if (!dot || (slash && slash > dot) || strlen(dot) >= 7)
        return 0;
    char extension[8], stem[sizeof filename];
    copy_text(extension, sizeof extension, dot);
    const size_t stem_length = (size_t)(dot - filename);
    memcpy(stem, filename, stem_length);
    stem[stem_length] = '\0';
    char name[sizeof filename + 16];
    snprintf(name, sizeof name, "%s.%03d%s", stem, nbr, extension);
    if (strlen(name) >= sizeof filename)
        return 0;
    copy_text(filename, sizeof filename, name);
    return 1;
}

// The trajectory player shows a step (bonds re-perceived as it is set).
static void show_step(long step) { dynamicsGoto(step); }

// One image of a series: numbered `n` after the series' `name`, which `filename` holds again
// afterwards. 0 when the name has no image extension to number.
static int render_frame(int n, int compression, const char *name)
{
    if (!gen_img_filename(n)) {
        showinfobox("no valid filename extension!");
        return 0;
    }
    render(compression);
    copy_text(filename, sizeof filename, name);
    return 1;
}

void generate_struct_imgs(int compression)
{
    char name[sizeof filename];
    copy_text(name, sizeof name, filename);
    const unsigned int width = output_width, height = output_height;
    int n = frame_nbr;
    if (!trajectory_of_current("wrong molecule!"))
        return;
    if (dynamics.end == 0)
        dynamics.end = dynamics.ntotalsteps - 1;
    for (long step = dynamics.start; step <= dynamics.end; step++) {
        output_width = width;
        output_height = height;
        show_step(step);
        if (!render_frame(n++, compression, name))
            break;
    }
    copy_text(filename, sizeof filename, name);
    post_redisplay();
}

void generate_freq_imgs(int compression)
{
    if (!actualvib || !actualmol) {
        showinfobox("No vibration selected!");
        logprint("No vibration selected");
        logprint("   choose a vibration first");
        update_logs();
        return;
    }
    Mol *mol = actualmol;
    if (!save_coords(mol))
        return;
    char name[sizeof filename];
    copy_text(name, sizeof name, filename);
    const unsigned int width = output_width, height = output_height;
    int n = frame_nbr;
    for (int i = 0; i <= 20; i++) {
        output_width = width;
        output_height = height;
        const float factor = vibration_factor(mol, actualvib) * sinf(freq_pos);
        freq_pos += 0.31415927f;
        int k = 0;
        for (AtoM *a = mol->firstatom; a && k < coord_backup_natoms; a = a->next, k++) {
            a->coord[0] = coord_backup[k].x + factor * actualvib->coord[k].x;
            a->coord[1] = coord_backup[k].y + factor * actualvib->coord[k].y;
            a->coord[2] = coord_backup[k].z + factor * actualvib->coord[k].z;
        }
        if (!render_frame(n++, compression, name))
            break;
    }
    copy_text(filename, sizeof filename, name);
    freq_pos = 0.0f;
    restore_coords(mol);
    post_redisplay();
}

// ---- file operations ----

void write_snapshot(int code, const char *path)
{
    if (!pixels)
        return;
    // A name typed with ".png" asks for PNG whatever entry chose the format.
    if (png_file_name(path))
        code = SNAPSHOT_PNG;
    switch (code) {
        case SNAPSHOT_RGB:
            writergb_rle(path, IMAGE_DESCRIPTION, imgx, imgy);
            break;
        case SNAPSHOT_TIFF:
            writetiff(path, IMAGE_DESCRIPTION, imgx, imgy, IMAGE_FORMAT_TIFF);
            break;
        case SNAPSHOT_TIFF_LZW:
            writetiff(path, IMAGE_DESCRIPTION, imgx, imgy, IMAGE_FORMAT_TIFF_LZW);
            break;
        case SNAPSHOT_TIFF_PACKBITS:
            writetiff(path, IMAGE_DESCRIPTION, imgx, imgy, IMAGE_FORMAT_TIFF_PACKBITS);
            break;
        case SNAPSHOT_JPEG:
            writejpeg(path, imgx, imgy, jpeg_qual);
            break;
        case SNAPSHOT_PNG:
            writepng(path, imgx, imgy);
            break;
        default:
            break;
    }
}

void render_operation(int code, const char *)
{
    struct Row {
        int image, freq, structure, compression;
    };
    const Row rows[] = {
        {RENDER_RGB, RENDER_FREQ_RGB, RENDER_STRUCT_RGB, IMAGE_FORMAT_RGB},
        {RENDER_TIFF, RENDER_FREQ_TIFF, RENDER_STRUCT_TIFF, IMAGE_FORMAT_TIFF},
        {RENDER_TIFF_LZW, RENDER_FREQ_TIFF_LZW, RENDER_STRUCT_TIFF_LZW, IMAGE_FORMAT_TIFF_LZW},
        {RENDER_TIFF_PACKBITS, RENDER_FREQ_TIFF_PACKBITS, RENDER_STRUCT_TIFF_PACKBITS,
         IMAGE_FORMAT_TIFF_PACKBITS},
        {RENDER_PPM, RENDER_FREQ_PPM, RENDER_STRUCT_PPM, PPM_FORMAT},
        {RENDER_JPEG, RENDER_FREQ_JPEG, RENDER_STRUCT_JPEG, -1},
        {RENDER_PNG, RENDER_FREQ_PNG, RENDER_STRUCT_PNG, PNG_FORMAT},
    };
    for (const Row &row : rows) {
        int compression = row.compression < 0 ? jpeg_qual : row.compression;
        // A name typed with ".png" asks for PNG whatever format is chosen.
        if (png_file_name(filename) && row.compression != PPM_FORMAT)
            compression = PNG_FORMAT;
        if (code == row.image)
            render(compression);
        else if (code == row.freq)
            generate_freq_imgs(compression);
        else if (code == row.structure)
            generate_struct_imgs(compression);
        else
            continue;
        return;
    }
}
