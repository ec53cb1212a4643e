// surface/colorscale.h: the 65-step colour scale of mapped properties (red at the low end,
// through yellow, green and cyan, to blue at the high end) and the rule that turns a value into
// a scale index or a texture coordinate. An empty or non-finite range gives the first colour
// and coordinate 0; an index never leaves 0..64.
#pragma once

#define PROPERTY_COLOURS      65
#define PROPERTY_LAST         64
#define SURFACE_SCALE_SPAN    64.99f      // surfaces: factor = span / (vmax - vmin)
#define PLANE_SCALE_SPAN      64.98f      // grid plane and projection
#define WIRE_INDEX_BIAS       0.01f       // added for dot and wire surfaces and planes
#define GRID_BELOW_RANGE      0x007f7fffu // pale red: a grid value below the grid's range
#define GRID_ABOVE_RANGE      0x00ff7f7fu // pale blue: above it
#define PROPERTY_ALPHA_OPAQUE 255

// Packed RGBA (red in the lowest byte). The alpha bytes are 255 except while one surface with
// its own alpha is drawn (set_property_alpha).
extern unsigned int property_col[PROPERTY_COLOURS];

// span / (vmax - vmin) as a float; 0 when the range is empty or not finite.
float property_factor(float vmin, float vmax, float span);
// Scale index of v: 64 above vmax, 0 below vmin, else the integer part of
// (v - vmin) * factor + bias, limited to 0..64. A zero factor (empty range) gives 0.
int property_index(float v, float vmin, float vmax, float factor, float bias);
// Packed scale colour of v on a surface (factor from property_factor with SURFACE_SCALE_SPAN).
unsigned int property_colour(float v, float vmin, float vmax, float factor, float bias);
// 1 / (vmax - vmin) as a float; 0 when the range is empty or not finite.
float property_reciprocal(float vmin, float vmax);
// Texture coordinate (v - vmin) * reciprocal; 0 for an empty range or a non-finite value.
float property_texcoord(float v, float vmin, float reciprocal);
// Colour of a grid value on the grid plane: pale red below lo, pale blue above hi, else the
// scale entry of the integer part of (v - lo) * 64.98 / (hi - lo) + 0.01.
unsigned int grid_value_colour(float v, float lo, float hi);
// The alpha byte of every scale entry (PROPERTY_ALPHA_OPAQUE restores the scale).
void set_property_alpha(unsigned char alpha);
// Texture coordinates from a normal turned into eye space by the model-view `pmat`
// (OpenGL's column order): (e0 / L * 0.5 + 0.5, e1 / L * 0.5 + 0.5) with L = |e|.
void normal_texcoord(const float pmat[16], const float n[3], float st[2]);
