// render/scene.C: the frame of the main window. The viewer offset sits at the base of the
// model-view (not in the projection), so eye distances are true distances from the viewer and
// the fog range starts VIEWER_DISTANCE + fogstart away: only what lies behind the origin fades.
#include "render/scene.h"

#include <GL/gl.h>

#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "render/annotations.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/projection.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "render/window.h"
#include "render/windowing.h"
#include "surface/cutplane.h"
#include "surface/surflist.h"

unsigned long backcolor1 = 0, backcolor2 = 0;
float clearcolor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
int drawingtime = 0;
int halftone_pattern = 0;
float distcolor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
float anglecolor[4] = {0.0f, 1.0f, 1.0f, 1.0f};
float dihedcolor[4] = {1.0f, 0.0f, 1.0f, 1.0f};
float labelcolor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
Matrix m;

void set_color(unsigned long c)
{
    glColor4ub((GLubyte)(c & 0xff), (GLubyte)((c >> 8) & 0xff), (GLubyte)((c >> 16) & 0xff),
               (GLubyte)((c >> 24) & 0xff));
}

void set_clear_color(unsigned long c)
{
    glClearColor((float)(c & 0xff) / 255.0f, (float)((c >> 8) & 0xff) / 255.0f,
                 (float)((c >> 16) & 0xff) / 255.0f, (float)((c >> 24) & 0xff) / 255.0f);
}

void load_view_base(void)
{
    Matrix base;
    view_base_matrix(base);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&base[0][0]);
}

void set_fog_range(void)
{
    glFogf(GL_FOG_START, VIEWER_DISTANCE + fogstart);
    glFogf(GL_FOG_END, VIEWER_DISTANCE + fogend);
}

void init_persp(void)
{
    Matrix proj;
    projection_matrix(bit.persp, xsize, ysize, proj);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&proj[0][0]);
    load_view_base();
}

void init_GL(void)
{
    glClearDepth(1.0);
    glShadeModel(GL_SMOOTH);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    const float fog_colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogfv(GL_FOG_COLOR, fog_colour);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    set_fog_range();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    set_light();
    gen_materials();
    generate_objects();
    // New surfaces name their material by these lists.
    surface_view_hooks.surface_mat_base = surface_mat_base;
    view_hooks.reset_view = load_view_base;
    init_persp();
}

void reshape(int w, int h)
{
    xsize = w;
    ysize = h;
    view_aspect = h > 0 ? (float)w / (float)h : 1.0f;
    output_width = (unsigned int)(w / 4 * 4);
    output_height = (unsigned int)(h / 4 * 4);
    scale_line(w, h);
    glViewport(0, 0, w, h);
    init_persp();
}

void draw_back(void)
{
    glDisable(GL_FOG);
    Texture *texture = bit.texture ? back_texture : nullptr;
    if (texture) {
        enable_texture(texture, back_texenv, back_textype);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    if (backcolor1 == backcolor2 && !texture) {
        set_clear_color(backcolor1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glClearColor(clearcolor[0], clearcolor[1], clearcolor[2], clearcolor[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    const float r = 1.5f * (float)xsize / (float)(ysize > 0 ? ysize : 1);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    // The quadrilateral stands at the origin's depth in both projections, 1.5 high at 1.49
    // before it, which fills the 30-degree view and the orthographic one.
    glPushMatrix();
    load_view_base();
    glBegin(GL_TRIANGLE_STRIP);
    set_color(backcolor1);
    glTexCoord2f(-r, -1.5f);
    glVertex3f(-r, -1.5f, -1.49f);
    glTexCoord2f(r, -1.5f);
    glVertex3f(r, -1.5f, -1.49f);
    set_color(backcolor2);
    glTexCoord2f(-r, 1.5f);
    glVertex3f(-r, 1.5f, -1.49f);
    glTexCoord2f(r, 1.5f);
    glVertex3f(r, 1.5f, -1.49f);
    glEnd();
    glPopMatrix();
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
    if (texture)
        disable_texture();
    if (bit.depthcue)
        glEnable(GL_FOG);
}

void global_move(void)
{
    Matrix g;
    global_move_matrix(g);
    glMultMatrixf(&g[0][0]);
    build_rotmatrix(m, global_rot);
}

void individual_move(Mol *mol)
{
    Matrix own;
    individual_move_matrix(mol, own);
    glMultMatrixf(&own[0][0]);
    build_rotmatrix(m, mol->rvec);
}

void drawit2(void)
{
    halftone_pattern = 0;
    glCallList(line_style_base + 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Every frame starts from the viewer offset, whatever was loaded in between.
    load_view_base();
    global_move();
    for (Mol *mol = firstmol; mol; mol = mol->next) {
        glPushMatrix();
        individual_move(mol);
        draw_structure(mol);
        draw_properties(mol);
        if (mol == actualmol && bit.coord_sys)
            draw_coord_system(mol);
        if (maplegend)
            draw_mapscale(mol);
        glPopMatrix();
        if ((mol->labels || mol->atm_char || mol->atm_spin) && !rapidmove)
            draw_labels(m, mol);
    }
    if (first_intermolecular_distance)
        drawIntermolecularDistances();
    glPopMatrix();
}

void draw_frame(void)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw_back();
    set_fog_range();
    apply_depthcue();
    drawit2();
}

void apply_depthcue(void)
{
    if (bit.depthcue)
        glEnable(GL_FOG);
    else
        glDisable(GL_FOG);
}

void drawit(void)
{
    const int start = window_elapsed_ms();
    draw_frame();
    window_swap_buffers();
    drawingtime = window_elapsed_ms() - start;
}
