// render/projection.C: the projection grid, one triangle strip per pair of its rows, coloured
// by the plane rule of the colour scale over the projection's own range, or textured with the
// current texture like the grid plane. The rectangle is stippled, so the molecule shows through.
#include "render/projection.h"

#include <GL/gl.h>

#include "render/models.h"
#include "render/scene.h"
#include "render/textures.h"
#include "surface/colorscale.h"
#include "surface/cutplane.h"
#include "surface/surflist.h"

// The current texture, the default ones made first when there are none; null without textures.
static Texture *projection_texture(void)
{
    if (!bit.texture)
        return nullptr;
    if (surface_view_hooks.first_texture)
        surface_view_hooks.first_texture();
    return surface_view_hooks.actual_texture ? surface_view_hooks.actual_texture() : nullptr;
}

// Texturing with coordinates sent per vertex (generation off).
static void texture_on(Texture *t)
{
    enable_texture(t, GL_MODULATE, TEXTYPE_OBJECT_LINEAR);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

static void texture_off(void) { disable_texture(); }

struct GridShade {
    Texture *texture;
    float reciprocal, factor;
};

static void grid_vertex(const _2D_grid &g, const GridShade &shade, int i, int j)
{
    const float v = g.value[i][j];
    if (shade.texture)
        glTexCoord2f(property_texcoord(v, g.vmin, shade.reciprocal), 0.0f);
    else
        set_color(property_colour(v, g.vmin, g.vmax, shade.factor, WIRE_INDEX_BIAS));
    float p[3];
    projection_point(&g, i, j, p);
    glVertex3fv(p);
}

void draw_2Dgrid(Mol *mp)
{
    const _2D_grid &g = projection;
    if (!mp || mp != project_mol || !g.value || g.d1 < 2 || g.d2 < 2)
        return;
    glDisable(GL_LIGHTING);
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(halftone1);
    const GridShade shade = {projection_texture(), property_reciprocal(g.vmin, g.vmax),
                             property_factor(g.vmin, g.vmax, PLANE_SCALE_SPAN)};
    if (shade.texture) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        texture_on(shade.texture);
    }
    for (int i = 0; i + 1 < g.d2; i++) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < g.d1; j++) {
            grid_vertex(g, shade, i, j);
            grid_vertex(g, shade, i + 1, j);
        }
        glEnd();
    }
    if (shade.texture)
        texture_off();
    glDisable(GL_POLYGON_STIPPLE);
    glEnable(GL_LIGHTING);
}
