// render/text.C: TrueType text from FreeType glyphs in an alpha texture atlas. Every GLUT
// window has a GL context of its own, so an atlas is made for each context (named by
// window_context()) and pixel size the first time a text is drawn there.
#include "render/text.h"

#include "core/log.h"
#include "render/windowing.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef ORVALIS_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

int text_size = 12;

static struct TextState {
    float scale = 0.0f; // 0: not read yet
} state;

float text_scale(void)
{
    if (state.scale > 0.0f)
        return state.scale;
    state.scale = 1.0f;
    const char *env = getenv("ORVALIS_SCALE");
    if (env && *env) {
        char *end = nullptr;
        const double v = strtod(env, &end);
        if (end != env && v >= 0.5 && v <= 4.0)
            state.scale = (float)v;
    }
    return state.scale;
}

void reset_text_scale(void) { state = TextState(); }

int text_pixels(int size)
{
    static const float growth[4] = {1.0f, 1.25f, 1.5f, 2.0f};
    const float g = growth[size < 0 ? 0 : (size > 3 ? 3 : size)];
    int base = text_size < TEXT_SIZE_MIN ? TEXT_SIZE_MIN
                                         : (text_size > TEXT_SIZE_MAX ? TEXT_SIZE_MAX : text_size);
    return (int)lroundf((float)base * g * text_scale());
}

#ifdef ORVALIS_HAVE_FREETYPE

static const char *const FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int FIRST_CHAR = 32, CHARS = 256 - FIRST_CHAR; // Latin-1, as the bitmap fonts
const int ATLAS_WIDTH = 1024;

struct Glyph {
    int x, y, w, h; // in the atlas
    int left, top;  // bearing from the pen position to the bitmap's upper left corner
    int advance;    // pixels
};

struct Atlas {
    int context, pixels;
    unsigned int texture;
    int height; // of the texture
    int cap_height;
    Glyph glyphs[CHARS];
};

// The font file, loaded once for the run, and its glyph atlases, one per GL context and size
// (a texture belongs to the context that made it). A cache: never reset, since it holds the
// same for the whole run.
static struct FontCache {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int font_state = 0; // 0 not tried, 1 loaded, -1 missing
    std::vector<Atlas *> atlases;
} font;

static bool load_font(void)
{
    if (font.font_state)
        return font.font_state > 0;
    font.font_state = -1;
    if (FT_Init_FreeType(&font.library)) {
        logprint("text: FreeType does not start; using the bitmap font");
        return false;
    }
    if (FT_New_Face(font.library, FONT_PATH, 0, &font.face)) {
        log_printf("text: %s not found; using the bitmap font", FONT_PATH);
        return false;
    }
    font.font_state = 1;
    return true;
}

// The glyphs of `pixels` rasterised into a new texture of the current context.
static Atlas *make_atlas(int context, int pixels)
{
    if (FT_Set_Pixel_Sizes(font.face, 0, (FT_UInt)pixels))
        return nullptr;
    Atlas *a = new Atlas();
    a->context = context;
    a->pixels = pixels;
    // First pass: metrics and places, row by row.
    std::vector<std::vector<unsigned char>> bitmaps(CHARS);
    int x = 1, y = 1, row = 0;
    for (int c = 0; c < CHARS; c++) {
        Glyph &g = a->glyphs[c];
        memset(&g, 0, sizeof g);
        if (FT_Load_Char(font.face, (FT_ULong)(FIRST_CHAR + c), FT_LOAD_RENDER))
            continue;
        const FT_GlyphSlot s = font.face->glyph;
        g.w = (int)s->bitmap.width;
        g.h = (int)s->bitmap.rows;
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        g.advance = (int)((s->advance.x + 32) >> 6);
        if (FIRST_CHAR + c == 'H')
            a->cap_height = g.top;
        if (x + g.w + 1 > ATLAS_WIDTH) {
            x = 1;
            y += row + 1;
            row = 0;
        }
        g.x = x;
        g.y = y;
        x += g.w + 1;
        row = g.h > row ? g.h : row;
        bitmaps[c].resize((size_t)g.w * (size_t)g.h);
        for (int r = 0; r < g.h; r++)
            memcpy(&bitmaps[c][(size_t)r * (size_t)g.w], s->bitmap.buffer + r * s->bitmap.pitch,
                   (size_t)g.w);
    }
    a->height = y + row + 1;
    std::vector<unsigned char> pixels_of((size_t)ATLAS_WIDTH * (size_t)a->height, 0);
    for (int c = 0; c < CHARS; c++) {
        const Glyph &g = a->glyphs[c];
        for (int r = 0; r < g.h; r++)
            memcpy(&pixels_of[(size_t)(g.y + r) * ATLAS_WIDTH + (size_t)g.x],
                   &bitmaps[c][(size_t)r * (size_t)g.w], (size_t)g.w);
    }
    GLint unpack = 4, bound = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &a->texture);
    glBindTexture(GL_TEXTURE_2D, a->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, ATLAS_WIDTH, a->height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 pixels_of.data());
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    return a;
}

// The atlas of the current context at `pixels`; for metrics alone (need_texture false) that of
// any context.
static Atlas *atlas_for(int pixels, bool need_texture)
{
    if (!load_font() || pixels <= 0)
        return nullptr;
    const int context = window_context();
    for (Atlas *a : font.atlases)
        if (a->pixels == pixels && (!need_texture || a->context == context)) {
            // A window closed and its id given again: its textures are gone with it.
            if (need_texture && !glIsTexture(a->texture))
                break;
            return a;
        }
    if (!need_texture)
        for (Atlas *a : font.atlases)
            if (a->pixels == pixels)
                return a;
    for (size_t i = 0; i < font.atlases.size(); i++)
        if (font.atlases[i]->pixels == pixels && font.atlases[i]->context == context) {
            delete font.atlases[i];
            font.atlases.erase(font.atlases.begin() + (long)i);
            break;
        }
    Atlas *a = make_atlas(context, pixels);
    if (a)
        font.atlases.push_back(a);
    return a;
}

bool text_available(void) { return load_font(); }

int text_width(int pixels, const char *text)
{
    const Atlas *a = text ? atlas_for(pixels, false) : nullptr;
    if (!a)
        return 0;
    int w = 0;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++)
        if (*c >= FIRST_CHAR)
            w += a->glyphs[*c - FIRST_CHAR].advance;
    return w;
}

int text_cap_height(int pixels)
{
    const Atlas *a = atlas_for(pixels, false);
    return a ? a->cap_height : 0;
}

static void glyph_quads(const Atlas *a, const char *text, float x, float y, float z)
{
    const float tw = 1.0f / (float)ATLAS_WIDTH, th = 1.0f / (float)a->height;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        if (*c < FIRST_CHAR)
            continue;
        const Glyph &g = a->glyphs[*c - FIRST_CHAR];
        if (g.w > 0 && g.h > 0) {
            const float x0 = x + (float)g.left, y1 = y + (float)g.top;
            const float x1 = x0 + (float)g.w, y0 = y1 - (float)g.h;
            const float s0 = (float)g.x * tw, s1 = (float)(g.x + g.w) * tw;
            const float t0 = (float)g.y * th, t1 = (float)(g.y + g.h) * th;
            glTexCoord2f(s0, t1);
            glVertex3f(x0, y0, z);
            glTexCoord2f(s1, t1);
            glVertex3f(x1, y0, z);
            glTexCoord2f(s1, t0);
            glVertex3f(x1, y1, z);
            glTexCoord2f(s0, t0);
            glVertex3f(x0, y1, z);
        }
        x += (float)g.advance;
    }
}

bool text_draw(int pixels, const char *text, bool outline, float dx, float dy)
{
    if (!text)
        return false;
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid)
        return text_available(); // nothing to draw, as a clipped bitmap
    Atlas *a = atlas_for(pixels, true);
    if (!a)
        return false;
    GLfloat raster[4], colour[4];
    GLint viewport[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Whole pixels keep the glyphs as FreeType shaded them; like a bitmap's, the text starts at
    // the pixel the raster position falls in (the small allowance keeps a position computed
    // through a tile's frame in the same pixel as the whole image's).
    const float x = floorf(raster[0] + dx + 1e-3f), y = floorf(raster[1] + dy + 1e-3f);
    // Window depth d in [0, 1] is eye z 1 - 2 d under this orthographic frame.
    const float z = 1.0f - 2.0f * raster[2];

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho((double)viewport[0], (double)(viewport[0] + viewport[2]), (double)viewport[1],
            (double)(viewport[1] + viewport[3]), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    for (int i = 0; i < 6; i++)
        glDisable((GLenum)(GL_CLIP_PLANE0 + i));
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, a->texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    if (outline) {
        glColor4f(0.0f, 0.0f, 0.0f, colour[3]);
        for (int ox = -1; ox <= 1; ox++)
            for (int oy = -1; oy <= 1; oy++)
                if (ox || oy)
                    glyph_quads(a, text, x + (float)ox, y + (float)oy, z);
    }
    glColor4fv(colour);
    glyph_quads(a, text, x, y, z);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Moves the raster position on, as the bitmap characters did.
    glBitmap(0, 0, 0.0f, 0.0f, (float)text_width(pixels, text), 0.0f, nullptr);
    return true;
}

#else // no FreeType: the bitmap fonts stay

bool text_available(void)
{
    static bool told = false;
    if (!told)
        logprint("text: built without FreeType; using the bitmap font");
    told = true;
    return false;
}

int text_width(int, const char *) { return 0; }

int text_cap_height(int) { return 0; }

bool text_draw(int, const char *, bool, float, float) { return text_available() && false; }

#endif
