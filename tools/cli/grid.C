// tools/cli/grid.C: orvalis-cli grid: an orbital, the electron density, the spin density or the
// electrostatic potential on the lattice of the calculation box, written as a .macu file or,
// for a name ending in ".cube", as a Gaussian cube file (bohr, z fastest, six values a line and
// a line break after each z row, as Gaussian writes them).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/box.h"
#include "core/element.h"
#include "core/orvalis.h"
#include "core/safewrite.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "qc/fastgrid.h"
#include "surface/grid.h"
#include "tools/cli/cli.h"

static int usage_error(const char *text) { return cli_usage_error("grid", text); }

static int parse_long(const char *text, long *value) { return cli_parse_long(text, value); }

static int parse_float(const char *text, float *value)
{
    char *end;
    errno = 0;
    *value = strtof(text, &end);
    return end != text && *end == '\0' && errno == 0;
}

static int ends_with(const char *text, const char *tail)
{
    size_t a = strlen(text), b = strlen(tail);
    return a >= b && strcmp(text + a - b, tail) == 0;
}

// ---- the cube writer ----

struct CubeWriter {
    SafeFile *out;
    FILE *fp;
    const float *extent;
    const int *counts;
    const char *title;
    char *text; // cube_rows_bytes of one plane
};

static int cube_begin(void *user)
{
    CubeWriter *w = (CubeWriter *)user;
    if (!write_cube_header(w->fp, w->title, w->extent, w->counts, actualmol)) {
        safe_fail(w->out, errno);
        return 0;
    }
    return 1;
}

// One x plane: ny rows of nz values, formatted into one buffer and written at once.
static int cube_plane(void *user, int, const float *values)
{
    CubeWriter *w = (CubeWriter *)user;
    size_t bytes = format_cube_rows(values, w->counts[1], w->counts[2], w->text);
    if (fwrite(w->text, 1, bytes, w->fp) != bytes) {
        safe_fail(w->out, errno);
        return 0;
    }
    return 1;
}

static int write_cube(const char *out, const float *extent, const int *counts, int key,
                      const char *title)
{
    if (key == CALC_MEP && !mep_possible())
        return 0;
    if (key == CALC_ESP && !esp_possible())
        return 0;
    char *text = (char *)mem_alloc(cube_rows_bytes(counts[1], counts[2]));
    if (!text) {
        fprintf(stderr, "can't allocate slice\n");
        return 0;
    }
    // A temporary file beside the target, renamed over it once complete.
    SafeFile file;
    if (!safe_open(&file, out, "w")) {
        fprintf(stderr, "orvalis-cli grid: can't open %s: %s\n", file.target, strerror(file.error));
        mem_free(text);
        return 0;
    }
    CubeWriter writer = {&file, file.fp, extent, counts, title, text};
    GridSink sink = {cube_begin, cube_plane, &writer};
    int ok = evaluate_grid(extent, counts, key, GRID_Z_FASTEST, &sink);
    mem_free(text);
    if (!ok) {
        const int error = file.error;
        safe_abandon(&file);
        if (error)
            fprintf(stderr, "orvalis-cli grid: can't write %s: %s\n", file.target, strerror(error));
        return 0;
    }
    if (!safe_close(&file)) {
        fprintf(stderr, "orvalis-cli grid: can't write %s: %s\n", file.target,
                strerror(file.error));
        return 0;
    }
    return 1;
}

// ---- the command ----

int cli_grid(int argc, char **argv)
{
    if (argc < 2)
        return usage_error("a file type and a file are needed");
    const char *option = argv[0], *path = argv[1];
    const char *what = nullptr, *orbital_text = nullptr, *source = nullptr, *out = nullptr;
    int beta = 0, have_box = 0, have_spacing = 0, have_points = 0;
    float box_values[6] = {0}, spacing = 0.0f;
    long points[3] = {0, 0, 0}, threads = 0;
    for (int i = 2; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--what") == 0 && i + 1 < argc) {
            what = argv[++i];
            if (strcmp(what, "orbital") == 0) {
                if (i + 1 >= argc)
                    return usage_error("--what orbital needs the orbital number");
                orbital_text = argv[++i];
            }
        } else if (strcmp(arg, "--beta") == 0) {
            beta = 1;
        } else if (strcmp(arg, "--datasource") == 0 && i + 1 < argc) {
            source = argv[++i];
        } else if (strcmp(arg, "--box") == 0 && i + 6 < argc) {
            for (int a = 0; a < 6; a++)
                if (!parse_float(argv[++i], &box_values[a]))
                    return usage_error("--box takes six numbers X1 X2 Y1 Y2 Z1 Z2 (Angstrom)");
            have_box = 1;
        } else if (strcmp(arg, "--spacing") == 0 && i + 1 < argc) {
            if (!parse_float(argv[++i], &spacing) || !(spacing > 0.0f))
                return usage_error("--spacing takes a positive number (Angstrom)");
            have_spacing = 1;
        } else if (strcmp(arg, "--points") == 0 && i + 3 < argc) {
            for (int a = 0; a < 3; a++)
                if (!parse_long(argv[++i], &points[a]) || points[a] < GRID_MIN_COUNT ||
                    points[a] > GRID_MAX_COUNT)
                    return usage_error("--points takes three node counts from 2 to 32767");
            have_points = 1;
        } else if (strcmp(arg, "--threads") == 0 && i + 1 < argc) {
            if (!parse_long(argv[++i], &threads) || threads < 1 || threads > 1024)
                return usage_error("--threads takes a count from 1 to 1024");
        } else if (strcmp(arg, "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            fprintf(stderr, "orvalis-cli grid: unknown argument %s\n", arg);
            cli_usage();
            return 2;
        }
    }
    if (!what)
        return usage_error("--what is needed");
    if (!out)
        return usage_error("--out is needed");
    if (have_spacing && have_points)
        return usage_error("--spacing and --points exclude each other");
    int key;
    if (int status = cli_calculation("grid", what, beta, source, &key))
        return status;
    grid_threads = (int)threads;

    long number = 0;
    int status = cli_load_for("grid", option, path, key, orbital_text, beta, &number);
    if (status)
        return status;
    char title[120];
    snprintf(title, sizeof title, "%s", what);
    if (key == CALC_ORBITAL)
        snprintf(title, sizeof title, "%s orbital %ld", beta ? "beta" : "alpha", number);
    // The box bond perception fitted, unless given.
    if (have_box)
        set_box_extent(&box, box_values);
    if (have_spacing)
        box.cubesize = spacing;
    float extent[6];
    int counts[3];
    if (!define_box(extent, counts))
        return 1;
    if (have_points)
        for (int a = 0; a < 3; a++)
            counts[a] = (int)points[a];
    int ok = ends_with(out, ".cube") ? write_cube(out, extent, counts, key, title)
                                     : process_calc(out, extent, counts, key);
    return ok ? 0 : 1;
}
