// surface/texmath.C: contour images, the order of the texture list and the visible range of a
// texture. Each contour image runs from red at texel 0 to blue at the last texel; the black
// separators draw contour lines when a property value is the texture coordinate.
#include "surface/texmath.h"

#include <cstdio>
#include <cstring>

#include "core/alloc.h"

unsigned char *contour_image1 = nullptr, *contour_image2 = nullptr, *contour_image3 = nullptr,
              *contour_image4 = nullptr;

namespace
{

struct Band {
    unsigned char r, g, b;
};

struct ContourImage {
    const Band *bands;
    int nbands;
    const short *separators; // texel indices, ascending; one fewer than the bands
};

const Band bands1[] = {{255, 0, 0}, {255, 95, 0},  {255, 191, 0}, {255, 255, 0}, {159, 255, 0},
                       {0, 255, 0}, {0, 255, 159}, {0, 255, 255}, {0, 127, 255}, {0, 0, 255}};
const short separators1[] = {51, 103, 154, 205, 256, 307, 358, 409, 460};

const Band bands2[] = {{255, 0, 0},   {255, 47, 0},  {255, 95, 0},  {255, 142, 0}, {255, 191, 0},
                       {255, 238, 0}, {255, 255, 0}, {207, 255, 0}, {159, 255, 0}, {111, 255, 0},
                       {0, 255, 0},   {0, 255, 64},  {0, 255, 111}, {0, 255, 159}, {0, 255, 207},
                       {0, 255, 255}, {0, 191, 255}, {0, 127, 255}, {0, 63, 255},  {0, 0, 255}};
const short separators2[] = {26,  51,  77,  102, 128, 153, 179, 204, 230, 255,
                             281, 306, 332, 357, 383, 408, 434, 459, 485};

const Band bands3[] = {{255, 0, 0},     {255, 51, 51},   {255, 102, 102}, {255, 153, 153},
                       {255, 204, 204}, {255, 255, 255}, {204, 204, 255}, {153, 153, 255},
                       {102, 102, 255}, {51, 51, 255},   {0, 0, 255}};
const short separators3[] = {47, 94, 140, 186, 232, 279, 325, 371, 417, 464};

const Band bands4[] = {{255, 0, 0},     {255, 25, 25},   {255, 50, 50},   {255, 75, 75},
                       {255, 100, 100}, {255, 125, 125}, {255, 150, 150}, {255, 175, 175},
                       {255, 200, 200}, {255, 225, 225}, {255, 255, 255}, {225, 225, 255},
                       {200, 200, 255}, {175, 175, 255}, {150, 150, 255}, {125, 125, 255},
                       {100, 100, 255}, {75, 75, 255},   {50, 50, 255},   {25, 25, 255},
                       {0, 0, 255}};
const short separators4[] = {25,  50,  75,  99,  123, 147, 171, 195, 219, 243,
                             268, 292, 316, 340, 364, 388, 412, 436, 460, 485};

// ORDER CONTOUR IMAGES
const ContourImage contour_images[CONTOUR_TEXTURES] = {
    {bands1, (int)(sizeof bands1 / sizeof bands1[0]), separators1},
    {bands2, (int)(sizeof bands2 / sizeof bands2[0]), separators2},
    {bands3, (int)(sizeof bands3 / sizeof bands3[0]), separators3},
    {bands4, (int)(sizeof bands4 / sizeof bands4[0]), separators4},
};

// ORDER CONTOUR IMAGES
unsigned char **const image_slots[CONTOUR_TEXTURES] = {&contour_image1, &contour_image2,
                                                       &contour_image3, &contour_image4};

// Makes image `which` once; 0 when its memory can't be had.
int make_image(int which)
{
    unsigned char **slot = image_slots[which - 1];
    if (*slot)
        return 1;
    unsigned char *image = (unsigned char *)mem_alloc((size_t)CONTOUR_WIDTH * 4);
    if (!image) {
        fprintf(stderr, "Can't allocate default texture\n");
        return 0;
    }
    fill_contour_image(which, image);
    *slot = image;
    return 1;
}

} // namespace

int fill_contour_image(int which, unsigned char *image)
{
    if (which < 1 || which > CONTOUR_TEXTURES || !image)
        return 0;
    const ContourImage &c = contour_images[which - 1];
    int band = 0;
    for (int j = 0; j < CONTOUR_WIDTH; j++) {
        unsigned char *texel = image + 4 * j;
        if (band < c.nbands - 1 && j == c.separators[band]) {
            texel[0] = texel[1] = texel[2] = 0;
            band++;
        } else {
            texel[0] = c.bands[band].r;
            texel[1] = c.bands[band].g;
            texel[2] = c.bands[band].b;
        }
        texel[3] = 255;
    }
    return 1;
}

void makeContourImage1(void) { make_image(1); }

void makeContourImages(void)
{
    for (int which = 2; which <= CONTOUR_TEXTURES; which++)
        if (!make_image(which))
            return;
}

unsigned char *contour_image(int which)
{
    if (which < 1 || which > CONTOUR_TEXTURES)
        return nullptr;
    return *image_slots[which - 1];
}

void reset_texture_images(void)
{
    for (unsigned char **slot : image_slots) {
        mem_free(*slot);
        *slot = nullptr;
    }
}

int texel_bytes(const Texture *t) { return t->idepth == 4 ? 4 : 2; }

unsigned char *copy_texture_image(const Texture *t)
{
    if (!t || !t->image || t->iwidth <= 0 || t->iheight <= 0)
        return nullptr;
    const size_t bytes = (size_t)t->iwidth * (size_t)t->iheight * (size_t)texel_bytes(t);
    unsigned char *copy = (unsigned char *)mem_alloc(bytes);
    if (copy)
        memcpy(copy, t->image, bytes);
    return copy;
}

void append_texture(Texture **first, Texture *t)
{
    t->next = nullptr;
    if (!*first) {
        *first = t;
        return;
    }
    Texture *last = *first;
    while (last->next)
        last = last->next;
    last->next = t;
}

Texture *texture_above(Texture *first, Texture *current)
{
    for (Texture *t = first; t; t = t->next)
        if (t->next && t->next == current)
            return t;
    return current;
}

Texture *texture_below(Texture *current)
{
    return current && current->next ? current->next : current;
}

void texture_range_columns(int width, float start, float end, int *a, int *b)
{
    *a = (int)((float)width * start);
    *b = (int)((float)width * end);
}

int texture_column_visible(int j, int a, int b)
{
    if (a <= b)
        return j >= a && j <= b;
    return j >= a || j <= b;
}

void write_texture_range(Texture *t, float start, float end)
{
    if (!t || !t->image || t->iwidth <= 0 || t->iheight <= 0)
        return;
    int a, b;
    texture_range_columns(t->iwidth, start, end, &a, &b);
    const int bytes = texel_bytes(t);
    for (int row = 0; row < t->iheight; row++) {
        unsigned char *p = t->image + (size_t)row * (size_t)t->iwidth * (size_t)bytes;
        for (int j = 0; j < t->iwidth; j++)
            p[(size_t)j * (size_t)bytes + (size_t)(bytes - 1)] =
                texture_column_visible(j, a, b) ? 255 : 0;
    }
}
