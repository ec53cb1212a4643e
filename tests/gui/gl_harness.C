// tests/gui/gl_harness.C: the GL test window and its read-back, shared by the in-process GL tests.
#include "tests/gui/gl_harness.h"

#include "core/alloc.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/view_math.h"
#include "render/materials.h"
#include "render/scene.h"
#include "surface/cubes.h"
#include "surface/surflist.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <GL/freeglut.h>
#include <GL/gl.h>

// The main window's globals, defined by the program's main.
int xsize = 736, ysize = 736, xorig = 0, yorig = 0, mainwin = 0;
float fogstart = -0.5f, fogend = 1.51f;
unsigned int output_width = 0, output_height = 0;

namespace
{

void no_display(void) {}

class GlEnvironment : public ::testing::Environment
{
  public:
    explicit GlEnvironment(const char *program) : program_(program) {}
    void SetUp() override
    {
        int argc = 1;
        char *argv[] = {&program_[0], nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(GL_TEST_SIZE, GL_TEST_SIZE);
        glutInitWindowPosition(0, 0);
        mainwin = glutCreateWindow("orvalis main window");
        glutDisplayFunc(no_display);
        for (int i = 0; i < 5; i++)
            glutMainLoopEvent();
        init_GL();
    }

  private:
    std::string program_;
};

std::string out_dir(void)
{
    const char *dir = getenv("ORVALIS_GUI_OUT");
    return dir && *dir ? dir : ".";
}

} // namespace

::testing::Environment *gl_test_environment(const char *program)
{
    return new GlEnvironment(program);
}

std::vector<unsigned char> read_frame(void)
{
    draw_frame();
    glFinish();
    glReadBuffer(GL_BACK);
    std::vector<unsigned char> rgb((size_t)GL_TEST_SIZE * GL_TEST_SIZE * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GL_TEST_SIZE, GL_TEST_SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

Pixel probe(float x, float y)
{
    draw_frame();
    glFinish();
    glReadBuffer(GL_BACK);
    unsigned char rgb[3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels((int)lroundf(x), (int)lroundf(y), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

void window_of(const float p[3], float win[2])
{
    float eye[3];
    drawn_position(firstmol, p, eye);
    project_to_window(eye, bit.persp, xsize, ysize, win);
}

void save_screenshot(const std::string &name)
{
    std::vector<unsigned char> rgb = read_frame();
    std::string dir = out_dir();
    if (system(("mkdir -p '" + dir + "'").c_str()) != 0)
        return;
    std::string ppm = dir + "/" + name + ".ppm";
    FILE *fp = fopen(ppm.c_str(), "wb");
    if (!fp)
        return;
    fprintf(fp, "P6\n%d %d\n255\n", GL_TEST_SIZE, GL_TEST_SIZE);
    for (int row = GL_TEST_SIZE - 1; row >= 0; row--)
        fwrite(&rgb[(size_t)row * GL_TEST_SIZE * 3], 1, (size_t)GL_TEST_SIZE * 3, fp);
    fclose(fp);
    std::string png = dir + "/" + name + ".png";
    if (system(("convert '" + ppm + "' '" + png + "' 2>/dev/null").c_str()) == 0)
        remove(ppm.c_str());
}

void plain_model_view(void)
{
    view_hooks.reset_view = load_view_base;
    backcolor1 = backcolor2 = 0;
    quality = 0;
    fogstart = -0.5f;
    fogend = 1.51f;
    reshape(GL_TEST_SIZE, GL_TEST_SIZE);
}

void plain_surface_view(void)
{
    surface_view_hooks.surface_mat_base = surface_mat_base;
    view_hooks.reset_view = load_view_base;
    backcolor1 = backcolor2 = 0;
    quality = 0;
    bit.texture = 0;
    reshape(GL_TEST_SIZE, GL_TEST_SIZE);
}

Mol *spherical_grid(void)
{
    Mol *mol = add_mol("sphere.macu");
    const int n = SPHERE_GRID_NODES;
    float ***g = (float ***)alloc_3D(n, n, n, sizeof(float));
    EXPECT_NE(g, nullptr);
    if (!g)
        return mol;
    const float h = 4.0f / (float)(n - 1);
    mol->box = Box{-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f, h, (short)n, (short)n, (short)n, 0};
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++) {
                const float x = -2.0f + (float)i * h, y = -2.0f + (float)j * h,
                            z = -2.0f + (float)k * h;
                g[k][j][i] = SPHERE_PEAK - (x * x + y * y + z * z);
            }
    mol->cube_value = g;
    mol->got_macufile = 1;
    mol->cubemin = cubemin = SPHERE_PEAK - 12.0f;
    mol->cubemax = cubemax = SPHERE_PEAK;
    mol->plane_ix = mol->plane_iy = mol->plane_iz = n / 2;
    reset();
    sfac = SPHERE_VIEW_SCALE;
    return mol;
}

Surface *sphere_surface(void)
{
    Mol *mol = spherical_grid();
    if (!mol->cube_value)
        return nullptr;
    cutoff = SPHERE_PEAK - SPHERE_RADIUS * SPHERE_RADIUS;
    bit.addsurf = 1;
    bit.both_signs = 0;
    EXPECT_EQ(cubes(), 1);
    EXPECT_NE(actualsurf, nullptr);
    return actualsurf;
}
