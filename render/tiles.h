// render/tiles.h: the tile context: an image larger than the window (or than the viewport
// limit) drawn tile by tile, each tile with its own part of the projection and read back into
// a whole-image or a one-tile buffer. Tiles overlap by a border of which only the inner part
// is kept. The context owns neither buffer.
#pragma once

#include <GL/gl.h>

typedef int TRenum;

#define TR_TILE_WIDTH          100
#define TR_TILE_HEIGHT         101
#define TR_TILE_BORDER         102
#define TR_IMAGE_WIDTH         103
#define TR_IMAGE_HEIGHT        104
#define TR_ROWS                105
#define TR_COLUMNS             106
#define TR_CURRENT_ROW         107
#define TR_CURRENT_COLUMN      108
#define TR_CURRENT_TILE_WIDTH  109
#define TR_CURRENT_TILE_HEIGHT 110
#define TR_ROW_ORDER           111
#define TR_TOP_TO_BOTTOM       112
#define TR_BOTTOM_TO_TOP       113

struct TRcontext {
    int ImageWidth, ImageHeight;
    GLenum ImageFormat, ImageType;
    GLvoid *ImageBuffer;
    int TileWidth, TileHeight;     // including the border
    int TileWidthNB, TileHeightNB; // without it
    int TileBorder;
    GLenum TileFormat, TileType;
    GLvoid *TileBuffer;
    GLboolean Perspective;
    GLdouble Left, Right, Bottom, Top, Near, Far;
    TRenum RowOrder;
    int Rows, Columns;
    int CurrentTile; // -1 while no tile loop runs
    int CurrentTileWidth, CurrentTileHeight;
    int CurrentRow, CurrentColumn;
    GLint ViewportSave[4];
};

// The whole image's view while a tile is drawn (active 0 outside trBeginTile .. trEndTile):
// what is computed per pixel (the impostors' rays) is computed for the whole image, so every
// tile shows exactly its part of it.
struct TileView {
    int active, perspective;
    double left, right, bottom, top, near_plane, far_plane;
    int width, height; // of the whole image
    int origin[2];     // the tile's lower left pixel in the whole image (the border outside)
};
extern TileView tile_view;

// A context with 256-pixel tiles and no border; null when memory runs out.
TRcontext *trNew(void);
void trDelete(TRcontext *tr);
// Call before trImageSize: the tile size including the border.
void trTileSize(TRcontext *tr, int width, int height, int border);
void trImageSize(TRcontext *tr, int width, int height);
void trTileBuffer(TRcontext *tr, GLenum format, GLenum type, GLvoid *image);
void trImageBuffer(TRcontext *tr, GLenum format, GLenum type, GLvoid *image);
void trRowOrder(TRcontext *tr, TRenum order);
int trGet(TRcontext *tr, TRenum param); // 0 for an unknown code
void trOrtho(TRcontext *tr, GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
             GLdouble zNear, GLdouble zFar);
void trFrustum(TRcontext *tr, GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
               GLdouble zNear, GLdouble zFar);
void trPerspective(TRcontext *tr, GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
// One step of the loop: viewport and projection of the next tile.
void trBeginTile(TRcontext *tr);
// Reads the tile back; 1 while tiles remain, 0 after the last (the viewport is restored).
int trEndTile(TRcontext *tr);
// A raster position that holds inside a tile, also for a point outside its viewport.
void trRasterPos3f(TRcontext *tr, GLfloat x, GLfloat y, GLfloat z);

// The part of a fixed 2-D frame, `units` high and units * image_width / image_height wide
// over the whole image, that the current tile covers: left, right, bottom, top.
void tile_frame(const TRcontext *tr, unsigned int image_width, unsigned int image_height, int units,
                double frame[4]);

// The context of the rendering in progress (render/image.C), null otherwise; bit.render is 1
// meanwhile.
extern TRcontext *tr;
