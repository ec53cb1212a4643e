// core/materials_math.C: colour arithmetic of the colour editor. A surface's alpha byte keeps
// 0 for "opaque", so a translucent material never maps to 0: alpha 0 still gives 1.
#include "core/materials_math.h"

static int color_byte(float component)
{
    if (!(component > 0.0f)) // NaN and negatives
        return 0;
    if (component >= 1.0f)
        return 255;
    return (int)(255.0f * component);
}

unsigned long pack_diffuse_color(const float *rgb)
{
    return (unsigned long)color_byte(rgb[0]) | (unsigned long)color_byte(rgb[1]) << 8 |
           (unsigned long)color_byte(rgb[2]) << 16 | 255ul << 24;
}

unsigned char surface_alpha_byte(float alpha)
{
    if (alpha >= 0.999f)
        return 0;
    if (!(alpha > 0.0f)) // NaN and negatives count as fully transparent
        alpha = 0.0f;
    return (unsigned char)(alpha * 254.0f + 1.0f);
}

void copy_rgb(float *color, const float *rgb)
{
    for (int i = 0; i < 3; i++)
        color[i] = rgb[i];
}
