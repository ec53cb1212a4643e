// render/textures.C: the texture list, made lazily: the default contour texture on first use,
// the other three when the editor first opens, then images and copies. Textures are never
// removed; a copy has pixels of its own (copy_texture_image). The list arithmetic and the
// contour images are GL-free (surface/texmath.C).
#include "render/textures.h"

#include <cstdio>

#include <GL/glu.h>

#include "core/alloc.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "io/images.h"
#include "surface/colorscale.h"
#include "surface/texmath.h"

Texture *firsttexture = nullptr;
Texture *actual_texture = nullptr;
unsigned int texprop1[4] = {GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR};
unsigned int texprop2[4] = {GL_CLAMP, GL_REPEAT, GL_LINEAR, GL_LINEAR};
Texture *bond_texture = nullptr, *back_texture = nullptr;
int bond_textype = 0, back_textype = 0;
GLenum bond_texenv = 0, back_texenv = 0;
float start_texture = 0.0f, end_texture = 1.0f;
int assign_no_tex = 0;
Matrix pmat;
void (*texture_list_changed)(void) = nullptr;

static GLenum pixel_format(int depth) { return depth == 4 ? GL_RGBA : GL_LUMINANCE_ALPHA; }

static void upload(const Texture *t)
{
    const int components = t->idepth == 4 ? 4 : 2;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, t->iwidth, t->iheight, pixel_format(t->idepth),
                      GL_UNSIGNED_BYTE, t->image);
}

static void set_parameters(const unsigned int *props)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)props[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)props[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)props[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)props[3]);
}

static void changed(void)
{
    if (texture_list_changed)
        texture_list_changed();
}

Texture *add_texture(unsigned char *image, int depth, int width, int height,
                     const unsigned int *texprop)
{
    if (!image || width <= 0 || height <= 0)
        return nullptr;
    Texture *t = (Texture *)mem_calloc(1, sizeof(Texture));
    if (!t) {
        showinfobox("can't allocate memory for new texture-struct\n");
        return nullptr;
    }
    t->image = image;
    t->idepth = depth;
    t->iwidth = width;
    t->iheight = height;
    for (int k = 0; k < 4; k++)
        t->texprop[k] = texprop[k];
    GLuint name = 0;
    glGenTextures(1, &name);
    t->texname = name;
    glBindTexture(GL_TEXTURE_2D, name);
    upload(t);
    set_parameters(t->texprop);
    glBindTexture(GL_TEXTURE_2D, 0);
    append_texture(&firsttexture, t);
    return t;
}

void init_texture(void)
{
    if (firsttexture)
        return;
    makeContourImage1();
    Texture *t = add_texture(contour_image1, 4, CONTOUR_WIDTH, 1, texprop2);
    if (t)
        actual_texture = t;
}

void add_contour_textures(void)
{
    static int added = 0;
    if (added)
        return;
    added = 1;
    makeContourImages();
    for (int which = 2; which <= CONTOUR_TEXTURES; which++)
        add_texture(contour_image(which), 4, CONTOUR_WIDTH, 1, texprop2);
    if (firsttexture)
        actual_texture = firsttexture;
    changed();
}

void mod_texture(const int *props)
{
    Texture *t = actual_texture;
    if (!t)
        return;
    for (int k = 0; k < 4; k++)
        t->texprop[k] = (unsigned int)props[k];
    glBindTexture(GL_TEXTURE_2D, t->texname);
    upload(t);
    set_parameters(t->texprop);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Both texture coordinates generated in `mode`.
static void generate_coordinates(GLint mode)
{
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void enable_texture(Texture *t, GLenum texenv, int type)
{
    if (!bit.texture || !t)
        return;
    // Object-linear coordinates: s = x + 0.5, t = y + 0.5.
    static const float plane1[4] = {1.0f, 0.0f, 0.0f, 0.5f}, plane2[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t->texname);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLint)texenv);
    switch (type) {
        case TEXGEN_OBJECT_LINEAR:
            glTexGenfv(GL_S, GL_OBJECT_PLANE, plane1);
            glTexGenfv(GL_T, GL_OBJECT_PLANE, plane2);
            generate_coordinates(GL_OBJECT_LINEAR);
            break;
        case TEXGEN_SPHERE_MAP:
            generate_coordinates(GL_SPHERE_MAP);
            break;
        case TEXGEN_NONE:
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            break;
        default:
            break;
    }
    // Texels of alpha 0 (outside the visible range) are left out where the alpha test is on.
    glAlphaFunc(GL_NOTEQUAL, 0.0f);
}

void disable_texture(void)
{
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glAlphaFunc(GL_ALWAYS, 0.0f);
}

void texture_up(void)
{
    actual_texture = texture_above(firsttexture, actual_texture);
    changed();
}

void texture_down(void)
{
    actual_texture = texture_below(actual_texture);
    changed();
}

int read_img(const char *path)
{
    int width = 0, height = 0, components = 0;
    unsigned char *image = read_sgi_add_alpha(path, &width, &height, &components);
    if (!image) {
        logprint("can't read the image");
        update_logs();
        return 0;
    }
    Texture *t = add_texture(image, components, width, height, texprop1);
    if (!t) {
        mem_free(image);
        return 0;
    }
    actual_texture = t;
    changed();
    post_redisplay();
    return 1;
}

void set_texture_range(void) { write_texture_range(actual_texture, start_texture, end_texture); }

void get_pmat(void) { glGetFloatv(GL_MODELVIEW_MATRIX, &pmat[0][0]); }

void myt3f(float *normal)
{
    float st[2];
    normal_texcoord(&pmat[0][0], normal, st);
    glTexCoord2fv(st);
}
