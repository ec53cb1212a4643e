// tests/gui/test_textures_gl.C: textures drawn into a real GL window under a virtual X server:
// the default contour texture on a mapped surface, the colour legend that needs it, a reflected
// texture following the view, the texture editor's window and buttons, texture picks and SGI
// images loaded as textures. Pixels are read from the back buffer before any swap. The texture
// list lives for the whole run, so the first test is the one that sees it empty.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/alloc.h"
#include "core/codes.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "io/dispatch.h"
#include "platform/glui/glui.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "surface/surflist.h"
#include "surface/texmath.h"
#include "tests/gui/gl_harness.h"
#include "tests/support/model_test.h"
#include "tests/unit/surface/surface_test.h"
#include "ui/browser.h"
#include "ui/menu.h"
#include "ui/picking.h"
#include "ui/state.h"
#include "ui/texture_editor.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_textures_gl"));

void pump(int n = 10)
{
    for (int i = 0; i < n; i++)
        glutMainLoopEvent();
}

void back_to_main(void) { glutSetWindow(mainwin); }

class TexturesGlTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        install_textures();
        surface_view_hooks.surface_mat_base = surface_mat_base;
        view_hooks.reset_view = load_view_base;
        backcolor1 = backcolor2 = 0;
        quality = 0;
        bit.texture = 1;
        maplegend = 0;
        assign_no_tex = 0;
        texenv_live = GL_MODULATE;
        winposition[0] = 450; // beside the main window, not over it
        winposition[1] = 0;
        back_to_main();
        reshape(SIZE, SIZE);
    }
    void TearDown() override
    {
        reset_program_state();
        back_to_main();
        SurfaceTest::TearDown();
        reshape(SIZE, SIZE);
    }
};

int list_length(void)
{
    int n = 0;
    for (Texture *t = firsttexture; t; t = t->next)
        n++;
    return n;
}

Pixel at(const std::vector<unsigned char> &rgb, int width, int x, int y)
{
    const unsigned char *p = &rgb[((size_t)y * (size_t)width + (size_t)x) * 3];
    return {p[0], p[1], p[2]};
}

bool reddish(const Pixel &p) { return p.r > p.g + 60 && p.r > p.b + 60; }
bool bluish(const Pixel &p) { return p.b > p.r + 60 && p.b > p.g + 60; }
// Pure red or blue, however dimly lit.
bool red_hue(const Pixel &p) { return p.r > 40 && 4 * p.g < p.r && 4 * p.b < p.r; }
bool blue_hue(const Pixel &p) { return p.b > 40 && 4 * p.r < p.b && 4 * p.g < p.b; }
int brightness(const Pixel &p) { return p.r + p.g + p.b; }

// Pixels of a square of side 2 half + 1 about (cx, cy) for which `test` holds.
template <class F>
int count_in(const std::vector<unsigned char> &rgb, int cx, int cy, int half, F test)
{
    int n = 0;
    for (int y = cy - half; y <= cy + half; y++)
        for (int x = cx - half; x <= cx + half; x++)
            if (x >= 0 && y >= 0 && x < SIZE && y < SIZE && test(at(rgb, SIZE, x, y)))
                n++;
    return n;
}

void window_pixel(float x, float y, float z, int *px, int *py)
{
    const float p[3] = {x, y, z};
    float win[2];
    window_of(p, win);
    *px = (int)lroundf(win[0]);
    *py = (int)lroundf(win[1]);
}

// The editor's preview as drawn, read back from the editor's back buffer.
struct Preview {
    std::vector<unsigned char> rgb;
    int width = 0, height = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    // The preview pixel at texture coordinate s along the middle row of the quad.
    Pixel at_s(float s) const
    {
        const float half_w = (float)viewport[2] / 2.0f, half_h = (float)viewport[3] / 2.0f;
        const float ratio = (float)viewport[2] / (float)viewport[3];
        const int x = (int)((float)viewport[0] + half_w + (2.0f * s - 1.0f) / ratio * half_w);
        const int y = (int)((float)viewport[1] + half_h);
        return at(rgb, width, x, y);
    }
};

Preview read_preview(void)
{
    Preview p;
    glutSetWindow(textureinterfwin);
    p.width = glutGet(GLUT_WINDOW_WIDTH);
    p.height = glutGet(GLUT_WINDOW_HEIGHT);
    reshape_textureinterf(p.width, p.height);
    glGetIntegerv(GL_VIEWPORT, p.viewport);
    // Drawn into both buffers, so that the image is still there after the editor's swap.
    glDrawBuffer(GL_FRONT_AND_BACK);
    draw_textureinterf();
    glDrawBuffer(GL_BACK);
    glFinish();
    glReadBuffer(GL_BACK);
    p.rgb.resize((size_t)p.width * (size_t)p.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    back_to_main();
    return p;
}

// Fills every vertex value of `sp` with f(position).
template <class F> void map_values(Surface *sp, F f)
{
    float *val = (float *)mem_alloc((size_t)sp->npts * sizeof(float));
    ASSERT_NE(val, nullptr);
    for (int i = 0; i < sp->npts; i++)
        val[i] = f(sp->dot[i].v);
    mem_free(sp->val);
    sp->val = val;
    getPropertyExtrema(sp);
}

// As the grid-value mapping leaves a surface: the first texture, modulated, value coordinates.
void give_first_texture(Surface *sp)
{
    sp->texture = surface_view_hooks.first_texture();
    sp->texenv = GL_MODULATE;
    sp->textype = TEXGEN_OBJECT_LINEAR;
}

// A flat square of side 2 in the molecule's xy plane, facing +z, as a surface of `mol`.
Surface *plate_surface(void)
{
    const int n = 9;
    Surfdot *dot = (Surfdot *)mem_calloc((size_t)(n * n), sizeof(Surfdot));
    Triangle *tri = (Triangle *)mem_calloc((size_t)(2 * (n - 1) * (n - 1)), sizeof(Triangle));
    EXPECT_TRUE(dot && tri);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            Surfdot &d = dot[j * n + i];
            d.v[0] = -1.0f + 2.0f * (float)i / (float)(n - 1);
            d.v[1] = -1.0f + 2.0f * (float)j / (float)(n - 1);
            d.n[2] = 1.0f;
        }
    int k = 0;
    for (int j = 0; j < n - 1; j++)
        for (int i = 0; i < n - 1; i++) {
            const unsigned int a = (unsigned int)(j * n + i), b = a + 1, c = a + (unsigned int)n,
                               d = c + 1;
            tri[k++] = Triangle{a, b, d};
            tri[k++] = Triangle{a, d, c};
        }
    return add_surface(SURFACE_DOTS, dot, tri, 0.0f, nullptr, n * n, k, 0, "plate");
}

void turn_molecule_about_y(float angle_deg)
{
    const float half = angle_deg * (float)M_PI / 360.0f;
    const float q[4] = {0.0f, std::sin(half), 0.0f, std::cos(half)};
    for (int i = 0; i < 4; i++)
        firstmol->rvec[i] = q[i];
}

// Writes an uncompressed SGI image of x * y pixels and z channels (`data` channel by channel,
// rows bottom first).
void write_sgi(const char *path, int x, int y, int z, const std::vector<unsigned char> &data)
{
    unsigned char header[512] = {};
    auto be16 = [&](int at, int v) {
        header[at] = (unsigned char)(v >> 8);
        header[at + 1] = (unsigned char)v;
    };
    be16(0, 474);
    header[2] = 0; // verbatim
    header[3] = 1; // one byte a channel
    be16(4, z == 1 ? 2 : 3);
    be16(6, x);
    be16(8, y);
    be16(10, z);
    header[19] = 255; // max
    FILE *fp = fopen(path, "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(header, 1, sizeof header, fp);
    fwrite(data.data(), 1, data.size(), fp);
    fclose(fp);
}

// Must run first: it is the only test that sees the texture list empty.
TEST_F(TexturesGlTest, TheEditorStartsFromTheDefaultTextureAndAddsTheOtherThree)
{
    ASSERT_EQ(firsttexture, nullptr);
    init_texture();
    ASSERT_NE(firsttexture, nullptr);
    EXPECT_EQ(actual_texture, firsttexture);
    EXPECT_EQ(firsttexture->next, nullptr);
    EXPECT_EQ(firsttexture->iwidth, CONTOUR_WIDTH);
    EXPECT_EQ(firsttexture->iheight, 1);
    EXPECT_EQ(firsttexture->idepth, 4);
    EXPECT_EQ(firsttexture->image, contour_image1);
    EXPECT_TRUE(glIsTexture(firsttexture->texname));
    init_texture(); // a second call adds nothing
    EXPECT_EQ(list_length(), 1);

    menu_hooks.open_dialog(MENU_TEXTURE);
    pump();
    ASSERT_GT(textureinterfwin, 0);
    EXPECT_EQ(list_length(), 4);
    EXPECT_EQ(actual_texture, firsttexture);
    unsigned char *images[4] = {contour_image1, contour_image2, contour_image3, contour_image4};
    int i = 0;
    for (Texture *t = firsttexture; t; t = t->next, i++) {
        EXPECT_EQ(t->image, images[i]);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(t->texprop[k], texprop2[k]);
    }
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(texprop_live[k], (int)texprop2[k]);
    // Building the list boxes leaves the environment mode as it was, and the box shows it.
    EXPECT_EQ(texenv_live, GL_MODULATE);
    std::vector<GLUI_Control *> controls;
    ASSERT_NE(textureinterfglui_bottom, nullptr);
    textureinterfglui_bottom->all_controls(&controls);
    int boxes = 0;
    for (const GLUI_Control *c : controls)
        if (c->kind == GLUI_KIND_LISTBOX && c->name == "ENV_MOD") {
            EXPECT_EQ(c->get_int_val(), GL_MODULATE);
            boxes++;
        }
    EXPECT_EQ(boxes, 1);

    // The preview: the default texture's bands from red to blue. The quad is wider than the
    // area beside the controls, which shows s from about 0.1 to 0.9.
    Preview p = read_preview();
    EXPECT_EQ(p.width, TEXTURE_EDITOR_WIDTH);
    EXPECT_EQ(p.height, TEXTURE_EDITOR_HEIGHT);
    EXPECT_TRUE(reddish(p.at_s(0.15f)));
    EXPECT_TRUE(bluish(p.at_s(0.85f)));
    const Pixel green = p.at_s(280.5f / 512.0f);
    EXPECT_TRUE(green.g > 200 && green.r < 60 && green.b < 60);

    // Down the list: the third texture is white in its middle band.
    textureinterfglui_cb(TEX_LIST_DOWN);
    textureinterfglui_cb(TEX_LIST_DOWN);
    EXPECT_EQ(actual_texture, firsttexture->next->next);
    p = read_preview();
    const Pixel white = p.at_s(256.5f / 512.0f);
    EXPECT_TRUE(white.r > 230 && white.g > 230 && white.b > 230);
    textureinterfglui_cb(TEX_LIST_DOWN);
    textureinterfglui_cb(TEX_LIST_DOWN); // at the tail: stays
    EXPECT_EQ(actual_texture, firsttexture->next->next->next);
    for (int k = 0; k < 5; k++)
        textureinterfglui_cb(TEX_LIST_UP);
    EXPECT_EQ(actual_texture, firsttexture);

    // A second opening only raises the window.
    textureinterf();
    pump();
    back_to_main();
    EXPECT_EQ(list_length(), 4);
}

int editor_reshapes = 0;
void counting_reshape(int w, int h)
{
    editor_reshapes++;
    reshape_textureinterf(w, h);
}

TEST_F(TexturesGlTest, TheEditorWindowSnapsBackToItsSize)
{
    textureinterf();
    pump();
    glutSetWindow(textureinterfwin);
    GLUI_Master.set_glutReshapeFunc(counting_reshape);
    editor_reshapes = 0;
    glutReshapeWindow(300, 200);
    // The window system answers in its own time: wait for the reshape and the one after it.
    for (int i = 0; i < 400 && editor_reshapes < 2; i++) {
        pump(1);
        usleep(5000);
    }
    pump(20);
    glutSetWindow(textureinterfwin);
    GLUI_Master.set_glutReshapeFunc(reshape_textureinterf);
    EXPECT_GE(editor_reshapes, 1);
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), TEXTURE_EDITOR_WIDTH);
    EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), TEXTURE_EDITOR_HEIGHT);
    // "cancel" hides it; the list and the window stay for the next opening.
    const int n = list_length();
    textureinterfglui_cb(DIALOG_CANCEL);
    pump();
    EXPECT_GT(textureinterfwin, 0);
    EXPECT_EQ(list_length(), n);
}

TEST_F(TexturesGlTest, ClosingTheEditorKeepsTheListAndItOpensAgain)
{
    textureinterf();
    pump();
    const int n = list_length();
    Texture *current = actual_texture;
    glutDestroyWindow(textureinterfwin); // as the window manager's close does
    pump();
    EXPECT_EQ(textureinterfwin, 0);
    EXPECT_EQ(textureinterfglui_right, nullptr);
    EXPECT_EQ(textureinterfglui_bottom, nullptr);
    textureinterf();
    pump();
    ASSERT_GT(textureinterfwin, 0);
    EXPECT_NE(textureinterfglui_bottom, nullptr);
    EXPECT_EQ(list_length(), n); // the contour textures are not added twice
    EXPECT_EQ(actual_texture, current);
    while (actual_texture != firsttexture)
        texture_up();
    const Preview p = read_preview();
    EXPECT_TRUE(reddish(p.at_s(0.15f)));
}

TEST_F(TexturesGlTest, AMappedSurfaceShowsTheDefaultTextureFromMinToMax)
{
    Surface *sp = sphere_surface();
    ASSERT_NE(sp, nullptr);
    // Values along x, constant beyond |x| = 1: the vertices left of x = -1 hold the minimum,
    // those right of x = 1 the maximum.
    map_values(sp, [](const float *v) { return std::fmax(-1.0f, std::fmin(1.0f, v[0])); });
    give_first_texture(sp);
    ASSERT_EQ(sp->texture, firsttexture);
    EXPECT_FLOAT_EQ(sp->vmin, -1.0f);
    EXPECT_FLOAT_EQ(sp->vmax, 1.0f);
    int lx, ly, rx, ry;
    window_pixel(-1.2f, 0.0f, 0.9f, &lx, &ly);
    window_pixel(1.2f, 0.0f, 0.9f, &rx, &ry);
    std::vector<unsigned char> rgb = read_frame();
    // Texel 0 is red, texel 511 blue.
    EXPECT_GT(count_in(rgb, lx, ly, 2, red_hue), 20);
    EXPECT_GT(count_in(rgb, rx, ry, 2, blue_hue), 20);
    save_screenshot("texture-default-mapped");
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Close up, the black separator at texel 256 (v = 0, at the front of the sphere) is a
    // contour line across the middle; the colour scale draws none.
    sfac = 1.6f;
    int cx, cy;
    window_pixel(0.0f, 0.0f, 1.5f, &cx, &cy);
    auto dip = [&](const std::vector<unsigned char> &frame) {
        int darkest = 1000;
        for (int x = cx - 6; x <= cx + 6; x++)
            darkest = std::min(darkest, brightness(at(frame, SIZE, x, cy)));
        const int beside = std::min(brightness(at(frame, SIZE, cx - 15, cy)),
                                    brightness(at(frame, SIZE, cx + 15, cy)));
        return (float)darkest / (float)std::max(beside, 1);
    };
    rgb = read_frame();
    EXPECT_LT(dip(rgb), 0.5f);
    save_screenshot("texture-default-contour-line");
    bit.texture = 0;
    rgb = read_frame();
    EXPECT_GT(dip(rgb), 0.8f);
}

TEST_F(TexturesGlTest, TheLegendAppearsOnlyWithATextureOnTheSurface)
{
    Surface *sp = sphere_surface();
    ASSERT_NE(sp, nullptr);
    map_values(sp, [](const float *v) { return v[0]; });
    sp->texture = nullptr;
    maplegend = 1;
    sfac = 0.15f; // the sphere keeps clear of the legend
    // The legend's bar: 10 .. 30 by 10 .. 370 of a frame 736 units high.
    const float unit = (float)SIZE / 736.0f;
    const int bar_x = (int)(20.0f * unit), low_y = (int)(25.0f * unit),
              high_y = (int)(355.0f * unit);
    std::vector<unsigned char> rgb = read_frame();
    auto lit_pixel = [](const Pixel &p) { return p.r + p.g + p.b > 30; };
    EXPECT_EQ(count_in(rgb, bar_x, low_y, 2, lit_pixel), 0);
    EXPECT_EQ(count_in(rgb, bar_x, high_y, 2, lit_pixel), 0);

    give_first_texture(sp);
    rgb = read_frame();
    EXPECT_GT(count_in(rgb, bar_x, low_y, 2, reddish), 20);
    EXPECT_GT(count_in(rgb, bar_x, high_y, 2, bluish), 20);
    save_screenshot("texture-legend");

    bit.texture = 0; // with textures off there is no legend either
    rgb = read_frame();
    EXPECT_EQ(count_in(rgb, bar_x, low_y, 2, lit_pixel), 0);
}

TEST_F(TexturesGlTest, AReflectedTextureFollowsTheViewAndAnAddedOneStaysOnTheSurface)
{
    spherical_grid();
    Surface *sp = plate_surface();
    ASSERT_NE(sp, nullptr);
    sp->texture = surface_view_hooks.first_texture();
    sp->texenv = GL_REPLACE;
    // A point of the plate at s = x + 0.5 = 0.25 of the object-linear texture: the orange band.
    struct Seen {
        Pixel left, right; // turned one way and the other
    };
    auto look = [&](int type) {
        sp->textype = type;
        Seen seen;
        int x, y;
        turn_molecule_about_y(40.0f);
        window_pixel(-0.25f, 0.0f, 0.0f, &x, &y);
        seen.left = probe((float)x, (float)y);
        turn_molecule_about_y(-40.0f);
        window_pixel(-0.25f, 0.0f, 0.0f, &x, &y);
        seen.right = probe((float)x, (float)y);
        return seen;
    };
    const Seen reflected = look(TEXGEN_SPHERE_MAP);
    // Sphere map at a normal turned by 40 degrees: s = 0.5 +- sin(40) / 2, red one way, blue
    // the other.
    EXPECT_TRUE((reddish(reflected.left) && bluish(reflected.right)) ||
                (bluish(reflected.left) && reddish(reflected.right)))
        << reflected.left.r << " " << reflected.left.g << " " << reflected.left.b << " / "
        << reflected.right.r << " " << reflected.right.g << " " << reflected.right.b;
    save_screenshot("texture-reflected");
    const Seen added = look(TEXGEN_OBJECT_LINEAR);
    for (const Pixel &p : {added.left, added.right}) {
        EXPECT_EQ(p.r, 255);
        EXPECT_NEAR(p.g, 191, 8);
        EXPECT_LT(p.b, 8);
    }
}

TEST_F(TexturesGlTest, NormalCoordinatesComeFromTheNormalInEyeSpace)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f); // x turns into y
    glScalef(2.0f, 2.0f, 2.0f);
    get_pmat();
    float n[3] = {0.6f, 0.0f, 0.8f};
    myt3f(n);
    float st[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, st);
    // Eye normal (0, 1.2, 1.6), length 2: s = 0 * 0.5 + 0.5, t = 0.6 * 0.5 + 0.5.
    EXPECT_NEAR(st[0], 0.5f, 1e-5f);
    EXPECT_NEAR(st[1], 0.8f, 1e-5f);
    glPopMatrix();
}

TEST_F(TexturesGlTest, TheRangeAndTheListSettingsReachATextureOnlyWhenItIsAssigned)
{
    textureinterf();
    pump();
    back_to_main();
    while (actual_texture != firsttexture)
        texture_up();
    textureinterfglui_cb(TEX_DUPLEX);
    Texture *copy = actual_texture;
    ASSERT_NE(copy, firsttexture);
    // Pixels of its own, the same as the original's: a shared array changed with it.
    ASSERT_NE(copy->image, firsttexture->image);
    EXPECT_EQ(memcmp(copy->image, firsttexture->image,
                     (size_t)copy->iwidth * copy->iheight * texel_bytes(copy)),
              0);
    EXPECT_NE(copy->texname, firsttexture->texname);
    const int n = list_length();

    texprop_live[2] = GL_NEAREST;
    texenv_live = GL_DECAL;
    EXPECT_EQ(copy->texprop[2], (unsigned int)GL_LINEAR);
    textureinterfglui_cb(TEXTURE_TO_BOND);
    EXPECT_EQ(bond_texture, copy);
    EXPECT_EQ(bond_textype, TEXGEN_OBJECT_LINEAR);
    EXPECT_EQ(bond_texenv, (GLenum)GL_DECAL);
    EXPECT_EQ(copy->texprop[2], (unsigned int)GL_NEAREST);
    GLint mag = 0;
    glBindTexture(GL_TEXTURE_2D, copy->texname);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(mag, GL_NEAREST);
    textureinterfglui_cb(REFLECT_ON_BOND);
    EXPECT_EQ(bond_textype, TEXGEN_SPHERE_MAP);

    textureinterfglui_cb(TEXTURE_TO_BACKGROUND);
    EXPECT_EQ(back_texture, copy);
    EXPECT_EQ(back_textype, TEXGEN_SPHERE_MAP);
    assign_no_tex = 1;
    textureinterfglui_cb(TEXTURE_TO_BACKGROUND);
    EXPECT_EQ(back_texture, nullptr);
    textureinterfglui_cb(TEXTURE_TO_BOND);
    EXPECT_EQ(bond_texture, nullptr);
    EXPECT_EQ(list_length(), n);
    assign_no_tex = 0;

    // Picking a surface gives it the texture with the editor's range: columns outside
    // 0.2 .. 0.8 become transparent (the copy shares the default texture's pixels).
    Surface *sp = sphere_surface();
    ASSERT_NE(sp, nullptr);
    start_texture = 0.2f;
    end_texture = 0.8f;
    texprop_live[2] = GL_LINEAR;
    texenv_live = GL_REPLACE;
    textureinterfglui_cb(PICK_REFLECT_ON_SURFACE);
    EXPECT_EQ(pick_key, PICK_REFLECT_ON_SURFACE);
    sp->texture = nullptr;
    pick_action(PICK_REFLECT_ON_SURFACE, SIZE / 2, SIZE / 2);
    EXPECT_EQ(picking_mode, 0);
    EXPECT_EQ(sp->texture, copy);
    EXPECT_EQ(sp->textype, TEXGEN_SPHERE_MAP);
    EXPECT_EQ(sp->texenv, (unsigned int)GL_REPLACE);
    EXPECT_EQ(copy->image[4 * 101 + 3], 0);
    EXPECT_EQ(copy->image[4 * 102 + 3], 255);
    EXPECT_EQ(copy->image[4 * 409 + 3], 255);
    EXPECT_EQ(copy->image[4 * 410 + 3], 0);
    start_texture = 0.0f;
    end_texture = 1.0f;
    set_texture_range();
    mod_texture(texprop_live);
    EXPECT_EQ(copy->image[4 * 101 + 3], 255);
}

TEST_F(TexturesGlTest, APickedAtomGivesItsElementTheTexture)
{
    textureinterf();
    pump();
    back_to_main();
    const Element saved = element[8];
    add_mol("oxygen");
    AtoM *oxygen = add_atom(8, 0.0f, 0.0f, 0.0f);
    reset();
    sfac = 0.4f;
    choose_model(3); // space filling: the atom is a large target
    float win[2];
    window_of(oxygen->coord, win);
    const int x = (int)std::floor(win[0]), y = (int)std::floor(win[1]);
    texenv_live = GL_MODULATE;
    textureinterfglui_cb(PICK_REFLECT_ON_ATOM);
    EXPECT_EQ(pick_key, PICK_REFLECT_ON_ATOM);
    pick_action(PICK_REFLECT_ON_ATOM, x, SIZE - 1 - y);
    EXPECT_EQ(picking_mode, 0);
    EXPECT_EQ(element[8].texture, actual_texture);
    EXPECT_EQ(element[8].textype, TEXGEN_SPHERE_MAP);
    EXPECT_EQ(element[8].texenv, (unsigned int)GL_MODULATE);
    // "assign no texture" takes it away again.
    assign_no_tex = 1;
    textureinterfglui_cb(PICK_TEXTURE_TO_ATOM);
    pick_action(PICK_TEXTURE_TO_ATOM, x, SIZE - 1 - y);
    EXPECT_EQ(element[8].texture, nullptr);
    element[8] = saved;
}

TEST_F(TexturesGlTest, AssigningByPickWithoutAMoleculeOnlySaysSo)
{
    ASSERT_EQ(firstmol, nullptr);
    clear_recorded_messages();
    textureinterfglui_cb(PICK_TEXTURE_TO_SURFACE);
    textureinterfglui_cb(PICK_TEXTURE_TO_ATOM);
    EXPECT_EQ(picking_mode, 0);
    EXPECT_EQ(pick_key, -1);
    EXPECT_EQ(recorded('l'),
              std::vector<std::string>({"No molecule loaded", "No molecule loaded"}));
}

TEST_F(TexturesGlTest, SgiImagesBecomeTexturesThroughTheLoadOperation)
{
    // 4 x 2 RGB: the bottom row red, the top row blue.
    std::vector<unsigned char> rgb(4 * 2 * 3, 0);
    for (int x = 0; x < 4; x++) {
        rgb[0 * 8 + x] = 255;     // red channel, bottom row
        rgb[2 * 8 + 4 + x] = 255; // blue channel, top row
    }
    OutFile colour(".rgb");
    write_sgi(colour.path.c_str(), 4, 2, 3, rgb);
    const int n = list_length();
    snprintf(filename, sizeof filename, "%s", colour.path.c_str());
    timer_cb(LOAD_TEXTURE);
    ASSERT_EQ(list_length(), n + 1);
    Texture *t = actual_texture;
    EXPECT_EQ(t->idepth, 4);
    EXPECT_EQ(t->iwidth, 4);
    EXPECT_EQ(t->iheight, 2);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(t->texprop[k], texprop1[k]);
    EXPECT_EQ(t->image[0], 255);          // bottom left red
    EXPECT_EQ(t->image[4 * 4 + 2], 255);  // top left blue
    EXPECT_TRUE(glIsTexture(t->texname)); // made in the main window's context

    // Grey with alpha: two bytes a texel, the range in the second.
    std::vector<unsigned char> grey(4 * 1 * 2, 0);
    for (int x = 0; x < 4; x++) {
        grey[x] = (unsigned char)(60 * x);
        grey[4 + x] = 200;
    }
    OutFile bw(".bw");
    write_sgi(bw.path.c_str(), 4, 1, 2, grey);
    ASSERT_EQ(read_img(bw.path.c_str()), 1);
    Texture *g = actual_texture;
    EXPECT_EQ(g->idepth, 2);
    EXPECT_EQ(g->image[2], 60);
    EXPECT_EQ(g->image[3], 200);
    start_texture = 0.5f;
    end_texture = 1.0f;
    set_texture_range();
    start_texture = 0.0f;
    EXPECT_EQ(g->image[1], 0);
    EXPECT_EQ(g->image[3], 0);
    EXPECT_EQ(g->image[5], 255);
    EXPECT_EQ(g->image[7], 255);
    EXPECT_EQ(g->image[4], 120); // the grey stays

    // A file that is no image: nothing is added, the current texture stays.
    TempFile junk("not an image at all\n", ".rgb");
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_img(junk.path()), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(actual_texture, g);
    EXPECT_EQ(list_length(), n + 2);
}

} // namespace

namespace
{

TEST_F(TexturesGlTest, TexturesReachTheBackgroundTheAtomsAndTheBonds)
{
    init_texture();
    ASSERT_NE(firsttexture, nullptr);
    // Both background colours black: a plain clear, unless a background texture is set, which
    // puts the textured quadrilateral over the view (its colours from the texture).
    std::vector<unsigned char> plain = read_frame();
    EXPECT_EQ(brightness(at(plain, SIZE, 5, 5)), 0);
    back_texture = firsttexture;
    back_texenv = GL_REPLACE;
    back_textype = TEXGEN_OBJECT_LINEAR;
    std::vector<unsigned char> textured = read_frame();
    int coloured = 0;
    for (int x = 0; x < SIZE; x += 16)
        coloured += brightness(at(textured, SIZE, x, 5)) > 60;
    EXPECT_GT(coloured, SIZE / 32);
    bit.texture = 0; // textures off: the plain clear again
    EXPECT_EQ(brightness(at(read_frame(), SIZE, 5, 5)), 0);
    bit.texture = 1;
    back_texture = nullptr;

    // An oxygen and a hydrogen in ball and stick: the element's texture changes the oxygen,
    // the bond texture the bond.
    const Element saved_o = element[8];
    add_mol("oh");
    AtoM *o = add_atom(8, -0.6f, 0.0f, 0.0f);
    AtoM *h = add_atom(1, 0.6f, 0.0f, 0.0f);
    Bond *bond = add_bond(o, h);
    ASSERT_NE(bond, nullptr);
    actualmol->nbonds++;
    reset();
    sfac = 0.6f;
    choose_model(2);
    float wo[2], wb[2];
    window_of(o->coord, wo);
    const float mid[3] = {0.0f, 0.0f, 0.0f};
    window_of(mid, wb);
    const Pixel atom_before = probe(wo[0], wo[1]), bond_before = probe(wb[0], wb[1]);
    element[8].texture = firsttexture;
    element[8].texenv = GL_REPLACE;
    element[8].textype = TEXGEN_OBJECT_LINEAR;
    bond_texture = firsttexture;
    bond_texenv = GL_REPLACE;
    bond_textype = TEXGEN_OBJECT_LINEAR;
    const Pixel atom_after = probe(wo[0], wo[1]), bond_after = probe(wb[0], wb[1]);
    save_screenshot("texture-atom-and-bond");
    EXPECT_NE(brightness(atom_before) * 1000 + atom_before.b,
              brightness(atom_after) * 1000 + atom_after.b);
    EXPECT_NE(brightness(bond_before) * 1000 + bond_before.b,
              brightness(bond_after) * 1000 + bond_after.b);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    bond_texture = nullptr;
    element[8] = saved_o;
}

} // namespace
