// tools/render/render.C: orvalis-render, the off-screen renderer behind `orvalis-cli render`.
// It reads a file as orvalis does, optionally computes an orbital on the calculation box and
// extracts its two isosurfaces, and draws the scene with the program's own drawing code into
// an OSMesa buffer, written as a PNG file. It needs no display: it links OSMesa in place of
// libGL and never starts GLUT.
#include <GL/osmesa.h>

#include <GL/gl.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "core/box.h"
#include "core/element.h"
#include "core/orvalis.h"
#include "core/outside.h"
#include "core/transform.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "io/images.h"
#include "io/readers.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "render/scene.h"
#include "render/window.h"
#include "surface/cubes.h"
#include "surface/grid.h"

// The main window's globals, for a window that is the off-screen buffer.
int xsize = 400, ysize = 300;
int xorig = 0, yorig = 0;
int mainwin = 0;
float fogstart = -0.5f, fogend = 1.51f;
unsigned int output_width = 0, output_height = 0;
// The mouse's state, which the drawing reads: nobody drags here.
int picking_mode = 0;
short rapidmove = 0;
int clipplane_moving = 0;

static const char usage_text[] =
    "usage: orvalis-cli render TYPE-OPTION FILE --model wire|sticks|ball|spacefill --size W H\n"
    "       [--orbital N --cutoff V] [--quality high|medium|low] [--positions] --out FILE.png\n"
    "--positions prints every atom's pixel (x, y from the bottom left) and element number\n";

static int usage_error(const char *text)
{
    fprintf(stderr, "orvalis-cli render: %s\n%s", text, usage_text);
    return 2;
}

static int fail(const char *text)
{
    fprintf(stderr, "orvalis-cli render: %s\n", text);
    return 1;
}

static int parse_long(const char *text, long *value)
{
    char *end;
    errno = 0;
    *value = strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0;
}

static int parse_float(const char *text, float *value)
{
    char *end;
    errno = 0;
    *value = strtof(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(*value);
}

static int index_of(const char *text, const char *const *names, int n)
{
    for (int i = 0; i < n; i++)
        if (strcmp(text, names[i]) == 0)
            return i;
    return -1;
}

// Information-box texts are the reasons of failures: they go to the error stream.
static void show_message(const char *text) { fprintf(stderr, "orvalis-cli render: %s\n", text); }

// The orbital on the default calculation box, through a grid file in a scratch directory,
// and its isosurfaces at +cutoff and -cutoff.
static int orbital_surfaces(long number, float level)
{
    Mol *mol = actualmol;
    if (mol->nBasisFunctions <= 0 || !mol->alphaOrbital || mol->nMolecularOrbitals <= 0)
        return fail("the file gives no basis set and orbitals");
    const long index = number - mol->firstOrbital;
    if (index < 0 || index >= mol->nMolecularOrbitals) {
        fprintf(stderr, "orvalis-cli render: orbital %ld is not held; the file has %d to %d\n",
                number, mol->firstOrbital, mol->firstOrbital + mol->nMolecularOrbitals - 1);
        return 1;
    }
    molOrb = &mol->alphaOrbital[index];
    float extent[6];
    int counts[3];
    if (!define_box(extent, counts))
        return 1;
    char dir[4096], grid[4096];
    if (!make_scratch_dir(dir, sizeof dir, "orvalis-render") ||
        !join_path(grid, sizeof grid, dir, "orbital.macu"))
        return fail("can't make a scratch directory");
    int ok = process_calc(grid, extent, counts, CALC_ORBITAL) && readmacu(grid, GRID_LOAD);
    unlink(grid);
    rmdir(dir);
    if (!ok)
        return fail("the orbital grid could not be computed");
    cutoff = mol->cutoff = level;
    bit.both_signs = 1;
    bit.addsurf = 1;
    if (!cubes())
        return 1;
    return 0;
}

int main(int argc, char **argv)
{
    view_hooks.showinfobox = show_message;
    if (argc < 3)
        return usage_error("a file type and a file are needed");
    const char *option = argv[1], *path = argv[2], *out = nullptr;
    const char *const models[] = {"wire", "sticks", "ball", "spacefill"};
    const char *const qualities[] = {"high", "medium", "low"};
    int model = 2, have_orbital = 0, have_cutoff = 0, level_of_quality = 0, positions = 0;
    long width = 0, height = 0, orbital = 0;
    float level = 0.0f;
    for (int i = 3; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--model") == 0 && i + 1 < argc) {
            if ((model = index_of(argv[++i], models, 4)) < 0)
                return usage_error("--model takes wire, sticks, ball or spacefill");
        } else if (strcmp(arg, "--size") == 0 && i + 2 < argc) {
            if (!parse_long(argv[i + 1], &width) || !parse_long(argv[i + 2], &height) ||
                width < 16 || height < 16 || width > 8192 || height > 8192)
                return usage_error("--size takes a width and a height from 16 to 8192 pixels");
            i += 2;
        } else if (strcmp(arg, "--orbital") == 0 && i + 1 < argc) {
            if (!parse_long(argv[++i], &orbital))
                return usage_error("--orbital takes the orbital's number");
            have_orbital = 1;
        } else if (strcmp(arg, "--cutoff") == 0 && i + 1 < argc) {
            if (!parse_float(argv[++i], &level) || !(level > 0.0f))
                return usage_error("--cutoff takes a positive number");
            have_cutoff = 1;
        } else if (strcmp(arg, "--quality") == 0 && i + 1 < argc) {
            if ((level_of_quality = index_of(argv[++i], qualities, 3)) < 0)
                return usage_error("--quality takes high, medium or low");
        } else if (strcmp(arg, "--positions") == 0) {
            positions = 1;
        } else if (strcmp(arg, "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            fprintf(stderr, "orvalis-cli render: unknown argument %s\n%s", arg, usage_text);
            return 2;
        }
    }
    if (!width)
        return usage_error("--size is needed");
    if (!out)
        return usage_error("--out is needed");
    if (!png_file_name(out))
        return usage_error("--out names a .png file");
    if (have_orbital != have_cutoff)
        return usage_error("--orbital and --cutoff go together");

    char tried[4096];
    if (!load_element_table(tried, sizeof tried)) {
        fprintf(stderr, "orvalis-cli render: can't open %s\n", tried);
        return 1;
    }
    quality = level_of_quality;
    if (int status = read_file_for_option("orvalis-cli render", option, path))
        return status;
    choose_model(model);
    if (have_orbital)
        if (int status = orbital_surfaces(orbital, level))
            return status;

    const int w = (int)width, h = (int)height;
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
    if (!context)
        return fail("can't create an OSMesa context");
    std::vector<unsigned char> buffer((size_t)w * (size_t)h * 4);
    if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, w, h)) {
        OSMesaDestroyContext(context);
        return fail("can't make the OSMesa context current");
    }
    // The picture's shape, and the view fitted to it as the window's is.
    view_aspect = (float)w / (float)h;
    fit_view();
    xsize = w;
    ysize = h;
    init_GL();
    reshape(w, h);
    draw_frame();
    glFinish();
    // OSMesa's rows start at the bottom, as `pixels` wants them.
    std::vector<unsigned char> rgb((size_t)w * (size_t)h * 3);
    for (size_t i = 0, n = (size_t)w * (size_t)h; i < n; i++)
        memcpy(&rgb[i * 3], &buffer[i * 4], 3);
    OSMesaDestroyContext(context);
    if (!write_png(out, rgb.data(), w, h))
        return 1;
    if (positions)
        for (const AtoM *atom = actualmol->firstatom; atom; atom = atom->next) {
            float eye[3], win[2];
            drawn_position(actualmol, atom->coord, eye);
            project_to_window(eye, bit.persp, w, h, win);
            printf("atom %d %d %.1f %.1f\n", atom->name, atom->ord, win[0], win[1]);
        }
    printf("%s: %dx%d written\n", out, w, h);
    return 0;
}
