// qc/adfgrid.C: the densf input for a grid of an ADF molecule, and the run of densf on it. The
// input and the utility's files live in a directory of our own under $TMPDIR, never under fixed
// names in a shared one; the utility is started directly (no command processor) with its
// working directory set in the child and the input as its standard input, so no name from a
// file or a setting can change what runs. The grid block is in bohr whatever the UNITS block.
#include "qc/adfgrid.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/log.h"
#include "core/orvalis.h"
#include "core/outside.h"
#include "core/safewrite.h"
#include "core/units.h"
#include "core/view_hooks.h"
#include "qc/evaluate.h"

char tape21file[256];

// The scratch directory of the grid utility and the files in it; empty until it is made.
static struct AdfGridState {
    char work_dir[ORVALIS_PATH_MAX] = "";
    char input_name[ORVALIS_PATH_MAX] = "";
    char tape21_name[ORVALIS_PATH_MAX] = ""; // link to the selected TAPE21 file
    char tape41_name[ORVALIS_PATH_MAX] = ""; // the utility's grid
    char output_name[ORVALIS_PATH_MAX] = ""; // the utility's printed output
    char result_name[ORVALIS_PATH_MAX] = "";
} state;

static const size_t MAX_KEYWORD = 32;

const char *adf_input_path(void) { return state.input_name; }
const char *adf_result_path(void) { return state.result_name; }

static const ScratchFile adf_files[] = {{state.input_name, sizeof state.input_name, "input"},
                                        {state.tape21_name, sizeof state.tape21_name, "TAPE21"},
                                        {state.tape41_name, sizeof state.tape41_name, "TAPE41"},
                                        {state.output_name, sizeof state.output_name, "densf.out"}};

void remove_adf_files(void)
{
    if (!state.work_dir[0])
        return;
    remove_scratch_dir(state.work_dir, adf_files, 4);
    state.input_name[0] = '\0';
}

void reset_adfgrid_state(void)
{
    remove_adf_files();
    state = AdfGridState();
}

// Made once per run of Orvalis, readable by the user only; null when it cannot be made.
static const char *adf_directory(void)
{
    return scratch_dir(state.work_dir, sizeof state.work_dir, "orvalis-adf", adf_files, 4,
                       remove_adf_files);
}

// The keyword of the alpha spin: the first word of ORVALIS_ADF_ALPHA_KEY, else "ALPHA". Only
// printable characters are taken, so the setting cannot add lines to the input.
static void alpha_keyword(char *out, size_t size)
{
    const char *key = getenv("ORVALIS_ADF_ALPHA_KEY");
    size_t n = 0;
    for (; key && n + 1 < size && isgraph((unsigned char)key[n]); n++)
        out[n] = key[n];
    out[n] = '\0';
    if (n == 0)
        snprintf(out, size, "%s", "ALPHA");
}

// What densf is to compute; 0 for a calculation it cannot do.
static int task_text(int key, char *out, size_t size)
{
    switch (key) {
        case CALC_DENSITY:
        case CALC_SPIN:
            snprintf(out, size, "DENSITY scf");
            return 1;
        case CALC_MEP:
            snprintf(out, size, "POTENTIAL coul scf");
            return 1;
        case CALC_ORBITAL: {
            if (!molOrb || !molOrb->type[0])
                return 0;
            char alpha[MAX_KEYWORD];
            alpha_keyword(alpha, sizeof alpha);
            snprintf(out, size, "ORBITALS SCF\n%s\n%s %d\nEND",
                     molOrb->flag == WF_ADF_BETA ? "BETA" : alpha, molOrb->type, molOrb->number);
            return 1;
        }
        default:
            return 0;
    }
}

static int write_input(const float *extent, const int *counts, const char *task)
{
    FILE *f = fopen(state.input_name, "w");
    if (!f) {
        fprintf(stderr, "can't open input file for densf %s\n", state.input_name);
        return 0;
    }
    if (!getenv("ORVALIS_ADF2x"))
        fprintf(f, "UNITS\nLENGTH Bohr\nEND\n");
    const float b = ANGSTROM_TO_BOHR_F;
    fprintf(f,
            "GRID\n%f, %f, %f\n%d, %d, %d\n1.0, 0.0, 0.0, %f\n0.0, 1.0, 0.0, %f\n"
            "0.0, 0.0, 1.0, %f\nEND\n%s\nEND INPUT\n",
            extent[0] * b, extent[2] * b, extent[4] * b, counts[0], counts[1], counts[2],
            (extent[1] - extent[0]) * b, (extent[3] - extent[2]) * b, (extent[5] - extent[4]) * b,
            task);
    int ok = ferror(f) == 0;
    if (fclose(f) != 0)
        ok = 0;
    if (!ok)
        fprintf(stderr, "can't write input file for densf %s\n", state.input_name);
    return ok;
}

// A copy of `from` replaces `to` only when all of it was written.
static int copy_file(const char *from, const char *to)
{
    FILE *in = fopen(from, "rb");
    if (!in)
        return 0;
    SafeFile out;
    if (!safe_open(&out, to, "wb")) {
        fclose(in);
        return 0;
    }
    char buffer[8192];
    size_t n;
    int ok = 1;
    while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = fwrite(buffer, 1, n, out.fp) == n;
    if (ferror(in))
        ok = 0;
    fclose(in);
    if (!ok) {
        safe_abandon(&out);
        return 0;
    }
    return safe_close(&out);
}

// Runs densf on the selected TAPE21 file; its grid replaces `file` only once it is complete.
// 1 when the grid was saved there.
static int run_densf(const char *program, const char *file)
{
    char tape21[PATH_MAX];
    if (!tape21file[0] || !realpath(tape21file, tape21)) {
        logprint("no tape21 file selected:");
        logprint("   densf not run");
        return 0;
    }
    unlink(state.tape21_name);
    unlink(state.tape41_name);
    if (symlink(tape21, state.tape21_name) != 0) {
        fprintf(stderr, "can't link %s to %s\n", state.tape21_name, tape21);
        return 0;
    }
    logprint("running densf");
    update_logs();
    int ran = run_outside_program(program, state.work_dir, state.input_name, state.output_name);
    unlink(state.tape21_name);
    if (!ran || access(state.tape41_name, R_OK) != 0) {
        logprint("densf made no grid; see");
        log_long(state.output_name);
        return 0;
    }
    if (!copy_file(state.tape41_name, file)) {
        logprint("can't save the densf grid");
        return 0;
    }
    unlink(state.tape41_name);
    snprintf(state.result_name, sizeof state.result_name, "%s", file);
    logprint("densf grid saved in");
    log_long(state.result_name);
    return 1;
}

int executeAdfUtilities(const char *file, const float *extent, const int *counts, int key)
{
    state.result_name[0] = '\0';
    char task[160];
    if (!task_text(key, task, sizeof task)) {
        showinfobox("densf can't compute this\nfor an ADF molecule");
        return 0;
    }
    if (!adf_directory()) {
        fprintf(stderr, "can't open input file for densf %s\n", "(no temporary directory)");
        return 0;
    }
    if (!write_input(extent, counts, task))
        return 0;
    logprint("");
    logprint("the input has been saved in");
    log_long(state.input_name);
    // The utility is looked for before anything is done to the grid file the user chose: the
    // file stays as it is unless a new grid replaces it whole.
    int saved = 0;
    char program[ORVALIS_PATH_MAX];
    if (file) {
        if (!outside_program_path(program, sizeof program, "densf") || access(program, X_OK) != 0)
            logprint("run densf on it");
        else
            saved = run_densf(program, file);
    }
    update_logs();
    return saved;
}
