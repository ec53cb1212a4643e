// surface/colorscale.C: the colour scale of mapped properties and the value-to-colour and
// value-to-texture-coordinate rule that every surface style, the grid plane and the legend use.
// The arithmetic runs in float, as the drawing did; the guards keep a constant property or a
// NaN from dividing by zero or indexing past the table.
#include "surface/colorscale.h"

#include <cmath>

unsigned int property_col[PROPERTY_COLOURS] = {
    0xff0000ff, 0xff000fff, 0xff001fff, 0xff002fff, 0xff003fff, 0xff004fff, 0xff005fff, 0xff006fff,
    0xff007fff, 0xff008fff, 0xff009fff, 0xff00afff, 0xff00bfff, 0xff00cfff, 0xff00dfff, 0xff00efff,
    0xff00ffff, 0xff00ffef, 0xff00ffdf, 0xff00ffcf, 0xff00ffbf, 0xff00ffaf, 0xff00ff9f, 0xff00ff8f,
    0xff00ff7f, 0xff00ff6f, 0xff00ff5f, 0xff00ff4f, 0xff00ff3f, 0xff00ff2f, 0xff00ff1f, 0xff00ff0f,
    0xff00ff00, 0xff0fff00, 0xff1fff00, 0xff2fff00, 0xff3fff00, 0xff4fff00, 0xff5fff00, 0xff6fff00,
    0xff7fff00, 0xff8fff00, 0xff9fff00, 0xffafff00, 0xffbfff00, 0xffcfff00, 0xffdfff00, 0xffefff00,
    0xffffff00, 0xffffef00, 0xffffdf00, 0xffffcf00, 0xffffbf00, 0xffffaf00, 0xffff9f00, 0xffff8f00,
    0xffff7f00, 0xffff6f00, 0xffff5f00, 0xffff4f00, 0xffff3f00, 0xffff2f00, 0xffff1f00, 0xffff0f00,
    0xffff0000,
};

float property_factor(float vmin, float vmax, float span)
{
    const float range = vmax - vmin;
    if (range == 0.0f || !std::isfinite(range))
        return 0.0f;
    const float factor = span / range;
    return std::isfinite(factor) ? factor : 0.0f;
}

// Integer part of x limited to 0..64; NaN gives 0.
static int limited_index(float x)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= (float)PROPERTY_LAST)
        return PROPERTY_LAST;
    return (int)x;
}

int property_index(float v, float vmin, float vmax, float factor, float bias)
{
    if (factor == 0.0f)
        return 0;
    if (v > vmax)
        return PROPERTY_LAST;
    if (v < vmin)
        return 0;
    return limited_index((v - vmin) * factor + bias);
}

unsigned int property_colour(float v, float vmin, float vmax, float factor, float bias)
{
    return property_col[property_index(v, vmin, vmax, factor, bias)];
}

float property_reciprocal(float vmin, float vmax) { return property_factor(vmin, vmax, 1.0f); }

float property_texcoord(float v, float vmin, float reciprocal)
{
    const float s = (v - vmin) * reciprocal;
    return std::isfinite(s) ? s : 0.0f;
}

unsigned int grid_value_colour(float v, float lo, float hi)
{
    const float factor = property_factor(lo, hi, PLANE_SCALE_SPAN);
    if (factor == 0.0f)
        return property_col[0];
    // Outside the range by any amount, not only by a whole step of the scale.
    if ((v - lo) * factor < 0.0f)
        return GRID_BELOW_RANGE;
    if ((v - hi) * factor > 0.0f)
        return GRID_ABOVE_RANGE;
    return property_col[limited_index((v - lo) * factor + WIRE_INDEX_BIAS)];
}

void set_property_alpha(unsigned char alpha)
{
    for (unsigned int &c : property_col)
        c = (c & 0x00ffffffu) | ((unsigned int)alpha << 24);
}

void normal_texcoord(const float pmat[16], const float n[3], float st[2])
{
    float e[3];
    for (int i = 0; i < 3; i++)
        e[i] = n[0] * pmat[0 * 4 + i] + n[1] * pmat[1 * 4 + i] + n[2] * pmat[2 * 4 + i];
    const float l = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    if (l != 0.0f) {
        e[0] /= l;
        e[1] /= l;
    }
    st[0] = e[0] * 0.5f + 0.5f;
    st[1] = e[1] * 0.5f + 0.5f;
}
