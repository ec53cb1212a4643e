// qc/calc.C: grid calculations on the calculation box. The lattice holds only one plane in
// memory at a time; node coordinates are accumulated by single-precision addition along each
// axis (x1, x1 + dx, x1 + dx + dx, ...), so every writer and every path of the evaluation sees
// the same points. The .macu writer emits Fortran-style records: the header, then one per plane.
#include "qc/calc.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/alloc.h"
#include "core/box.h"
#include "core/log.h"
#include "core/safewrite.h"
#include "core/view_hooks.h"
#include "qc/adfgrid.h"
#include "qc/esp.h"
#include "qc/evaluate.h"
#include "qc/fastgrid.h"

int child_action_key = 0;
int grid_threads = 0;
int grid_fast = 1;
int grid_quiet = 0;
CalcViewHooks calc_view_hooks = {nullptr, nullptr};
CalcModelHooks calc_model_hooks = {nullptr};

void reset_calc_globals(void)
{
    child_action_key = 0;
    grid_threads = 0;
    grid_fast = 1;
    grid_quiet = 0;
    esp_integrals_only = 0;
    free_esp();
}

// ---- the lattice ----

int define_box(float *extent, int *counts)
{
    const float ext[6] = {box.x1, box.x2, box.y1, box.y2, box.z1, box.z2};
    static const char axis_name[3] = {'x', 'y', 'z'};
    for (int a = 0; a < 3; a++) {
        float width = ext[2 * a + 1] - ext[2 * a];
        if (!std::isfinite(width) || !(width > 0.0f)) {
            char text[120];
            snprintf(text, sizeof text, "bad box: %c2 - %c1 = %g\nmust be greater than 0",
                     axis_name[a], axis_name[a], (double)width);
            showinfobox(text);
            return 0;
        }
    }
    if (!std::isfinite(box.cubesize) || !(box.cubesize > 0.0f)) {
        showinfobox("bad box: the lattice spacing\nmust be greater than 0");
        return 0;
    }
    for (int a = 0; a < 3; a++) {
        float width = ext[2 * a + 1] - ext[2 * a];
        double n = ceil(width / box.cubesize) + 1.0;
        if (n > GRID_MAX_COUNT) {
            char text[120];
            snprintf(text, sizeof text, "too many nodes along %c:\nat most %d; use a wider spacing",
                     axis_name[a], GRID_MAX_COUNT);
            showinfobox(text);
            return 0;
        }
        // A box narrower than one spacing still spans one cell.
        counts[a] = n < GRID_MIN_COUNT ? GRID_MIN_COUNT : (int)n;
    }
    const long long nodes[3] = {counts[0], counts[1], counts[2]};
    if (const char *why = grid_size_refusal(nodes, 0)) {
        char text[200];
        snprintf(text, sizeof text, "%s\nuse a wider spacing", why);
        showinfobox(text);
        return 0;
    }
    for (int i = 0; i < 6; i++)
        extent[i] = ext[i];
    return 1;
}

// Node coordinates along one axis by repeated addition of the spacing.
static void axis_coordinates(float first, float last, int count, float *coord)
{
    float step = (last - first) / (float)(count - 1);
    float value = first;
    for (int i = 0; i < count; i++) {
        coord[i] = value;
        value += step;
    }
}

// ---- evaluation ----

static int is_gaussian(int kind)
{
    return kind == WF_GAUSSIAN || kind == WF_GAMESS || kind == WF_HONDO;
}

int mep_possible(void)
{
    if (!actualmol || !actualmol->charges) {
        showinfobox("no atomic charges: the MEP is zero");
        return 0;
    }
    return 1;
}

int esp_possible(void)
{
    const char *why = nullptr;
    if (!prepare_esp(&why)) {
        showinfobox(why ? why : "no basis set: the exact potential needs a wave function");
        return 0;
    }
    return 1;
}

// The point evaluator of `key` with its density matrix and chi, and the console line the
// density matrix gets; null after the error-stream message.
static Evaluation prepare_plain(int key)
{
    int kind = wavefunction_kind();
    int matrix = is_gaussian(kind) &&
                 (key == CALC_DENSITY || (key == CALC_SPIN && actualmol && actualmol->alphaBeta));
    const char *why = nullptr;
    Evaluation evaluation = prepare_evaluation(key, &why);
    if (!evaluation.point) {
        if (why && strcmp(why, "Can't allocate chi") == 0)
            fprintf(stderr, "can't allocate chi\n");
        else if (why && strcmp(why, "Can't generate the density matrix!") == 0)
            fprintf(stderr, "Can't generate the density matrix!\n");
        else
            fprintf(stderr, "can't evaluate: %s\n", why ? why : "unknown case");
        return evaluation;
    }
    if (matrix && !grid_quiet) {
        printf("density matrix generated...\n");
        fflush(stdout);
    }
    return evaluation;
}

int evaluate_grid(const float *extent, const int *counts, int key, int order, const GridSink *sink)
{
    Mol *mol = actualmol;
    if (!mol)
        return 0;
    const int n[3] = {counts[0], counts[1], counts[2]};
    for (int a = 0; a < 3; a++)
        if (n[a] < GRID_MIN_COUNT || n[a] > GRID_MAX_COUNT) {
            fprintf(stderr, "bad lattice %d x %d x %d\n", n[0], n[1], n[2]);
            return 0;
        }
    const long long nodes[3] = {n[0], n[1], n[2]};
    if (const char *why = grid_size_refusal(nodes, 0)) {
        fprintf(stderr, "bad lattice %d x %d x %d: %s\n", n[0], n[1], n[2], why);
        return 0;
    }
    // fast, middle and slow axes of the walk
    const int fast = order == GRID_Z_FASTEST ? 2 : 0, slow = order == GRID_Z_FASTEST ? 0 : 2;
    const int nfast = n[fast], nmid = n[1], nslow = n[slow];
    float ***slice = (float ***)alloc_3D(nfast, nmid, 0, sizeof(float));
    float *coord = (float *)mem_alloc(sizeof(float) * (size_t)(n[0] + n[1] + n[2]));
    if (!slice || !coord) {
        fprintf(stderr, "can't allocate slice\n");
        exit(-1);
    }
    float *axis[3] = {coord, coord + n[0], coord + n[0] + n[1]};
    for (int a = 0; a < 3; a++)
        axis_coordinates(extent[2 * a], extent[2 * a + 1], n[a], axis[a]);
    float *plane = ((float **)slice)[0];

    Evaluation evaluation = prepare_plain(key);
    PointEvaluator evaluate = evaluation.point;
    int ok = evaluate && (!sink->begin || sink->begin(sink->user));
    if (ok && key == CALC_ESP) {
        ok = esp_grid_run(axis[fast], nfast, axis[1], nmid, axis[slow], nslow, order, grid_threads,
                          sink);
    } else if (ok && grid_fast && fastgrid_applies(evaluation)) {
        ok = fastgrid_run(evaluation, key, axis[fast], nfast, axis[1], nmid, axis[slow], nslow,
                          order, grid_threads, sink);
    } else if (ok) {
        for (int k = 0; k < nslow && ok; k++) {
            for (int j = 0; j < nmid; j++) {
                float *row = plane + (size_t)j * nfast;
                float y = axis[1][j];
                if (order == GRID_Z_FASTEST)
                    for (int i = 0; i < nfast; i++)
                        row[i] = (float)evaluate(axis[0][k], y, axis[2][i]);
                else
                    for (int i = 0; i < nfast; i++)
                        row[i] = (float)evaluate(axis[0][i], y, axis[2][k]);
            }
            ok = sink->plane(sink->user, k, plane);
            grid_progress(k, nslow);
        }
    }
    free_array3d(slice, 0);
    mem_free(coord);
    free_density();
    free_chi();
    free_esp();
    return ok;
}

void grid_progress(int k, int nplanes)
{
    if (grid_quiet)
        return;
    putchar('.');
    if (k == nplanes - 1)
        putchar('\n');
    fflush(stdout);
    char note[32];
    snprintf(note, sizeof note, "calculating %d%%", (int)((k + 1) * 100L / nplanes));
    green_note(note);
}

// ---- the .macu writer ----

struct MacuWriter {
    SafeFile *out;
    FILE *fp;
    int32_t plane_bytes;
    const float *extent;
    const int *counts;
};

static int macu_begin(void *user)
{
    MacuWriter *w = (MacuWriter *)user;
    int32_t word = MACU_MAGIC;
    int32_t n[3] = {w->counts[0], w->counts[1], w->counts[2]};
    int ok = fwrite(&word, 4, 1, w->fp) == 1 && fwrite(w->extent, 4, 6, w->fp) == 6 &&
             fwrite(n, 4, 3, w->fp) == 3 && fwrite(&word, 4, 1, w->fp) == 1;
    if (!ok)
        safe_fail(w->out, errno);
    return ok;
}

static int macu_plane(void *user, int, const float *values)
{
    MacuWriter *w = (MacuWriter *)user;
    size_t count = (size_t)w->counts[0] * w->counts[1];
    int ok = fwrite(&w->plane_bytes, 4, 1, w->fp) == 1 &&
             fwrite(values, sizeof(float), count, w->fp) == count &&
             fwrite(&w->plane_bytes, 4, 1, w->fp) == 1 && fflush(w->fp) == 0;
    if (!ok)
        safe_fail(w->out, errno);
    return ok;
}

// ADF orbitals carry no coefficients: their grids come from the program's own utility.
static int on_adf_road(const Mol *mol)
{
    const int kind = wavefunction_kind();
    return (kind == WF_ADF_ALPHA || kind == WF_ADF_BETA) && mol->alphaOrbital &&
           !mol->alphaOrbital[0].coefficient;
}

static int open_macu(SafeFile *out, const char *file)
{
    if (safe_open(out, file, "wb"))
        return 1;
    fprintf(stderr, "can't open .macu file %s: %s\n", out->target, strerror(out->error));
    return 0;
}

// The file renamed over the target when every plane was written, else abandoned; a failure
// names the file and the reason.
static int finish_macu(SafeFile *out, int ok)
{
    if (!ok) {
        const int error = out->error;
        safe_abandon(out);
        if (error)
            fprintf(stderr, "can't write the .macu file %s: %s\n", out->target, strerror(error));
        return 0;
    }
    if (!safe_close(out)) {
        fprintf(stderr, "can't write the .macu file %s: %s\n", out->target, strerror(out->error));
        return 0;
    }
    return 1;
}

int process_calc(const char *file, const float *extent, const int *counts, int key)
{
    Mol *mol = actualmol;
    if (!mol)
        return 0;
    if (on_adf_road(mol)) {
        executeAdfUtilities(file, extent, counts, key);
        return 1;
    }
    if (key == CALC_MEP && !mep_possible())
        return 0;
    if (key == CALC_ESP && !esp_possible())
        return 0;
    long long bytes = 4LL * counts[0] * counts[1];
    if (bytes > INT32_MAX) {
        fprintf(stderr, "can't allocate slice\n");
        return 0;
    }
    // A temporary file beside the target, renamed over it once complete: a failed write
    // leaves the grid file that was there.
    SafeFile out;
    if (!open_macu(&out, file))
        return 0;
    MacuWriter writer = {&out, out.fp, (int32_t)bytes, extent, counts};
    GridSink sink = {macu_begin, macu_plane, &writer};
    int ok = evaluate_grid(extent, counts, key, GRID_X_FASTEST, &sink);
    return finish_macu(&out, ok);
}

int write_macu_values(const char *file, const float *extent, const int *counts, const float *values)
{
    const long long bytes = 4LL * counts[0] * counts[1];
    if (bytes > INT32_MAX)
        return 0;
    // Through a temporary file beside the target, as the grid jobs write theirs.
    SafeFile out;
    if (!open_macu(&out, file))
        return 0;
    MacuWriter writer = {&out, out.fp, (int32_t)bytes, extent, counts};
    int ok = macu_begin(&writer);
    for (int k = 0; ok && k < counts[2]; k++)
        ok = macu_plane(&writer, k, values + (size_t)k * counts[0] * counts[1]);
    return finish_macu(&out, ok);
}

void calcdens(int key)
{
    child_action_key = calc_view_hooks.action_key ? *calc_view_hooks.action_key : key;
    float extent[6];
    int counts[3];
    if (!define_box(extent, counts))
        return;
    green_note("calculating");
    int ok = process_calc(filename, extent, counts, key);
    // The utility's grid (or the file that was there when it did not run) is no .macu file:
    // the surface panel loads the TAPE41 dump.
    if (actualmol && on_adf_road(actualmol))
        return;
    // A failed write left the file that was there: it is not this calculation's grid.
    if (!ok && (key == CALC_MEP || key == CALC_ESP || access(filename, F_OK) == 0))
        return;
    if (key == CALC_ESP) {
        logprint("");
        logprint("ESP: 3D-grid generation done");
        update_logs();
    } else if (key != CALC_MEP) {
        if (calc_model_hooks.grid_written)
            calc_model_hooks.grid_written(filename);
    } else if (ok) {
        logprint("");
        logprint("MEP: 3D-grid generation done");
        update_logs();
    }
}

void select_job_priority(void)
{
    if (calc_view_hooks.enable_main_panel)
        calc_view_hooks.enable_main_panel();
    int key = calc_view_hooks.action_key ? *calc_view_hooks.action_key : 0;
    calcdens(key);
    if (calc_view_hooks.action_key)
        *calc_view_hooks.action_key = 0;
}
