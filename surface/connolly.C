// surface/connolly.C: the run of the outside molecular-surface program. The program is started
// directly (no command processor), with its working directory set in the child, so names with
// blanks or quotes cannot change what runs and Orvalis keeps its own working directory. Its
// files live in a directory of our own under $TMPDIR, never under fixed names in a shared one.
#include "surface/connolly.h"

#include "core/log.h"
#include "core/outside.h"
#include "core/view_hooks.h"
#include "surface/dotfiles.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// The start values of the settings below, written once: the definitions and
// reset_connolly_globals both take them from here.
static constexpr struct ConnollyStart {
    float dot_density = 6.0f;  // dots per square Angstrom
    float probe_radius = 1.4f; // Angstrom
} START;

float dot_density = START.dot_density;
float probe_radius = START.probe_radius;
float radius_increment = 0.0f;
Conflag conflag = {0, 0, 0};

// The scratch directory of the surface program and the files in it; empty until it is made.
static struct ConnollyState {
    char work_dir[ORVALIS_PATH_MAX] = "";
    char param_name[ORVALIS_PATH_MAX] = "";
    char surface_name[ORVALIS_PATH_MAX] = "";
    char ms_name[ORVALIS_PATH_MAX] = "";
} state;

void reset_connolly_globals(void)
{
    dot_density = START.dot_density;
    probe_radius = START.probe_radius;
    radius_increment = 0.0f;
    conflag = {0, 0, 0};
    remove_connolly_files();
    state = ConnollyState();
}

static const ScratchFile connolly_files[] = {
    {state.param_name, sizeof state.param_name, "fort.1"},
    {state.surface_name, sizeof state.surface_name, "SURFACE"},
    {state.ms_name, sizeof state.ms_name, "connolly.ms"}};

const char *connolly_directory(void)
{
    return scratch_dir(state.work_dir, sizeof state.work_dir, "orvalis", connolly_files, 3,
                       remove_connolly_files);
}

void remove_connolly_files(void) { remove_scratch_dir(state.work_dir, connolly_files, 3); }

int connolly_field(float value, char field[11])
{
    if (!std::isfinite(value))
        return 0;
    for (int decimals = 5; decimals >= 0; decimals--) {
        const int n = snprintf(field, 11, "%10.*f", decimals, value);
        if (n == 10)
            return 1;
    }
    return 0;
}

int connolly_params(Mol *mp)
{
    if (!mp || !connolly_directory()) {
        showinfobox("Can't create fort.1");
        return 0;
    }
    if (!(dot_density >= CONNOLLY_MIN_DOT_DENSITY && dot_density <= CONNOLLY_MAX_DOT_DENSITY) ||
        !(probe_radius >= CONNOLLY_MIN_PROBE_RADIUS && probe_radius <= CONNOLLY_MAX_PROBE_RADIUS)) {
        showinfobox("dot density 0.1 to 100,\nprobe radius 0 to 10 A");
        return 0;
    }
    for (const AtoM *a = mp->firstatom; a; a = a->next) {
        char field[11];
        for (int k = 0; k < 3; k++)
            if (!connolly_field(a->coord[k], field)) {
                showinfobox("Coordinates too large\nfor the surface program");
                return 0;
            }
    }
    int types[CONNOLLY_MAX_TYPES];
    int ntypes = 0;
    for (const AtoM *a = mp->firstatom; a; a = a->next) {
        int ord = a->ord;
        if (ord <= 0)
            continue;
        int known = 0;
        for (int i = 0; i < ntypes && !known; i++)
            known = types[i] == ord;
        if (known)
            continue;
        if (ntypes == CONNOLLY_MAX_TYPES) {
            showinfobox("Too many elements for the\nsurface program (at most 30)");
            return 0;
        }
        types[ntypes++] = ord;
    }
    FILE *f = fopen(state.param_name, "w");
    if (!f) {
        char text[ORVALIS_PATH_MAX + 32];
        snprintf(text, sizeof text, "Can't create %s", state.param_name);
        showinfobox(text);
        return 0;
    }
    int buried_flag = conflag.bury;
    int output_flag = conflag.bin | (conflag.lon ? 0 : 2);
    fprintf(f, "%10.5f%10.5f%5d%5d%5d\n", dot_density, probe_radius, buried_flag, output_flag,
            ntypes);
    for (int i = 0; i < ntypes; i++) {
        int ord = types[i] < N_ELEMENTS ? types[i] : 0;
        fprintf(f, "%5d%10.5f\n", types[i], element[ord].rvdw + radius_increment);
    }
    // Fixed fields of ten characters: beyond 1000 A fewer decimals, never a wider field.
    for (const AtoM *a = mp->firstatom; a; a = a->next) {
        char x[11], y[11], z[11];
        connolly_field(a->coord[0], x);
        connolly_field(a->coord[1], y);
        connolly_field(a->coord[2], z);
        fprintf(f, "%s%s%s%5d%5d%5d\n", x, y, z, a->ord, 2, 1);
    }
    int ok = ferror(f) == 0;
    if (fclose(f) != 0)
        ok = 0;
    return ok;
}

int to_molcad_format(void)
{
    FILE *in = state.work_dir[0] ? fopen(state.surface_name, "r") : nullptr;
    if (!in) {
        fprintf(stderr, "Can't open SURFACE for reading\n");
        return 0;
    }
    FILE *out = fopen(state.ms_name, "w");
    if (!out) {
        fprintf(stderr, "Can't open SURFACE1 for writing\n");
        fclose(in);
        return 0;
    }
    char line[120];
    while (fgets(line, sizeof line, in)) {
        size_t len = strlen(line);
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            // The rest of an over-long line is not a line of its own.
            int c;
            while ((c = fgetc(in)) != EOF && c != '\n') {
            }
        }
        int n1 = 0, n2 = 0, n3 = 0, flag = 0, bury = 0;
        float x = 0, y = 0, z = 0, area = 0, nx = 0, ny = 0, nz = 0;
        int got = sscanf(line, "%d%d%d%d%f%f%f%f%f%f%f%d", &n1, &n2, &n3, &flag, &x, &y, &z, &area,
                         &nx, &ny, &nz, &bury);
        if (got < 7)
            continue; // no position: not a dot
        fprintf(out, "pff%5d   H%9.3f%9.3f%9.3f%3s", n1, x, y, z, flag == 1 ? "SC" : "SR");
        if (got == 12)
            fprintf(out, "%7.3f%7.3f%7.3f%7.3f\n", area, nx, ny, nz);
        else
            fprintf(out, "\n");
    }
    fclose(in);
    fclose(out);
    unlink(state.surface_name);
    unlink(state.param_name);
    return 1;
}

void default_read_dots(void) { read_dots(state.ms_name); }

void connolly(void)
{
    Mol *mol = actualmol;
    if (!mol) {
        logprint("load a molecule first");
        update_logs();
        return;
    }
    if (!connolly_params(mol))
        return;
    green_note("calculating");
    FILE *f = fopen(state.ms_name, "w");
    if (!f) {
        char text[ORVALIS_PATH_MAX + 32];
        snprintf(text, sizeof text, "Can't create %s", state.ms_name);
        showinfobox(text);
        return;
    }
    fclose(f);
    char path[ORVALIS_PATH_MAX];
    if (!outside_program_path(path, sizeof path, "ms")) {
        showinfobox("Path of the surface program\nis too long");
        return;
    }
    if (access(path, X_OK) != 0) {
        char text[ORVALIS_PATH_MAX + 32];
        snprintf(text, sizeof text, "Can't run %s", path);
        showinfobox(text);
        return;
    }
    struct stat st;
    if (stat(state.work_dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "can't change dir to %s directory\n", state.work_dir);
        return;
    }
    logprint("");
    logprint("generating connolly surface");
    update_logs();
    printf("%s\n", path);
    if (!run_outside_program(path, state.work_dir, nullptr, nullptr)) {
        // Whatever it wrote is not a surface to trust: the molecule keeps the surfaces it has.
        char text[64];
        snprintf(text, sizeof text, "the surface program failed (exit %d)",
                 outside_program_status());
        showinfobox(text);
        post_redisplay();
        return;
    }
    to_molcad_format();
    default_read_dots();
    post_redisplay();
}
