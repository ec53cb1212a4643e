// tools/cli/main.C: orvalis-cli, the headless front end: what Orvalis reads from a file, and
// values and grids computed from it, on any machine without a display.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/codes.h"
#include "core/element.h"
#include "core/orvalis.h"
#include "interact/state.h"
#include "io/readers.h"
#include "qc/evaluate.h"
#include "qc/fastgrid.h"
#include "tools/cli/cli.h"

void cli_usage(void)
{
    fprintf(stderr,
            "usage: orvalis-cli info TYPE-OPTION FILE\n"
            "       orvalis-cli values TYPE-OPTION FILE --what orbital N|density|spin|mep|esp"
            " [--beta] [--datasource coefficients|matrix]  (points on standard input)\n"
            "       orvalis-cli grid TYPE-OPTION FILE --what ... [--box X1 X2 Y1 Y2 Z1 Z2]"
            " [--spacing S | --points NX NY NZ] [--threads N] --out FILE\n"
            "       orvalis-cli iso GRIDFILE --cutoff V [--both-signs] [--threads N]\n"
            "       orvalis-cli surface TYPE-OPTION FILE [--probe R] [--density D]"
            " [--out FILE.ms] [--radii FILE]\n"
            "       orvalis-cli render TYPE-OPTION FILE --model wire|sticks|ball|spacefill"
            " --size W H [--orbital N --cutoff V] [--quality high|medium|low]"
            " --out FILE.png\n"
            "TYPE-OPTION is a file-type option of orvalis, such as -xyz or -gau:\n");
    print_file_type_help(stderr);
}

int cli_usage_error(const char *command, const char *text)
{
    fprintf(stderr, "orvalis-cli %s: %s\n", command, text);
    cli_usage();
    return 2;
}

int cli_fail(const char *command, const char *text)
{
    fprintf(stderr, "orvalis-cli %s: %s\n", command, text);
    return 1;
}

int cli_parse_long(const char *text, long *value)
{
    char *end;
    errno = 0;
    *value = strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0;
}

int cli_calculation(const char *command, const char *what, int beta, const char *source, int *key)
{
    if (!what)
        return cli_usage_error(command, "--what is needed");
    if (strcmp(what, "orbital") == 0)
        *key = CALC_ORBITAL;
    else if (strcmp(what, "density") == 0)
        *key = CALC_DENSITY;
    else if (strcmp(what, "spin") == 0)
        *key = CALC_SPIN;
    else if (strcmp(what, "mep") == 0)
        *key = CALC_MEP;
    else if (strcmp(what, "esp") == 0)
        *key = CALC_ESP;
    else
        return cli_usage_error(command, "--what takes orbital N, density, spin, mep or esp");
    if (beta && *key != CALC_ORBITAL)
        return cli_usage_error(command, "--beta applies to orbitals only");
    if (!source || strcmp(source, "coefficients") == 0)
        datasource = DS_COEFFICIENTS;
    else if (strcmp(source, "matrix") == 0)
        datasource = DS_DENSITY_MATRIX;
    else
        return cli_usage_error(command, "--datasource takes coefficients or matrix");
    return 0;
}

int cli_load(const char *option, const char *path)
{
    const int status = read_file_for_option("orvalis-cli", option, path);
    if (status == 2)
        cli_usage();
    return status;
}

// Standard output buffers what a command prints: a full disk or a closed pipe shows only when
// it is flushed, and a command whose output was lost has failed.
static int finish_output(int status)
{
    errno = 0;
    const int flush_failed = fflush(stdout) != 0;
    if (flush_failed || ferror(stdout)) {
        const int error = flush_failed && errno ? errno : EIO;
        fprintf(stderr, "orvalis-cli: can't write the standard output: %s\n", strerror(error));
        return status ? status : 1;
    }
    return status;
}

int cli_load_for(const char *command, const char *option, const char *path, int key,
                 const char *orbital_text, int beta, long *number)
{
    int status = cli_load(option, path);
    if (status)
        return status;
    Mol *mol = actualmol;
    // the exact potential says itself what it misses (prepare_esp)
    if (key != CALC_MEP && key != CALC_ESP &&
        (mol->nBasisFunctions <= 0 || !mol->alphaOrbital || mol->nMolecularOrbitals <= 0))
        return cli_fail(command, "the file gives no basis set and orbitals");
    if (key != CALC_ORBITAL)
        return 0;
    if (!cli_parse_long(orbital_text, number))
        return cli_fail(command, "the orbital number is not a whole number");
    long index = *number - mol->firstOrbital;
    if (index < 0 || index >= mol->nMolecularOrbitals) {
        fprintf(stderr, "orvalis-cli %s: orbital %ld is not held; the file has %d to %d\n", command,
                *number, mol->firstOrbital, mol->firstOrbital + mol->nMolecularOrbitals - 1);
        return 1;
    }
    if (beta && !mol->betaOrbital)
        return cli_fail(command, "the file has no beta orbitals");
    molOrb = beta ? &mol->betaOrbital[index] : &mol->alphaOrbital[index];
    return 0;
}

// OpenBLAS takes its kernels as it loads, before main, from OPENBLAS_CORETYPE or from its own
// look at the CPU. Where that look is known to fall short (fastgrid_blas_coretype), a grid of a
// density, whose time goes into matrix products, runs again as a new process with the variable
// set (a few milliseconds); a setting of the user's own is kept.
static void choose_blas_kernels(int argc, char **argv)
{
#ifdef __linux__
    if (argc < 2 || strcmp(argv[1], "grid") != 0 || getenv("OPENBLAS_CORETYPE"))
        return;
    const char *what = nullptr;
    for (int i = 2; i + 1 < argc; i++)
        if (strcmp(argv[i], "--what") == 0)
            what = argv[i + 1];
    if (!what || (strcmp(what, "density") != 0 && strcmp(what, "spin") != 0))
        return;
    const char *core = fastgrid_blas_coretype();
    if (!core || setenv("OPENBLAS_CORETYPE", core, 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    unsetenv("OPENBLAS_CORETYPE"); // not run again: the kernels already loaded do the work
#else
    (void)argc;
    (void)argv;
#endif
}

int main(int argc, char **argv)
{
    choose_blas_kernels(argc, argv);
    reset_model_state();
    if (argc < 2) {
        cli_usage();
        return 2;
    }
    char tried[4096];
    if (!load_element_table(tried, sizeof tried)) {
        fprintf(stderr, " Can't open %s\n", tried);
        return 1;
    }
    static const struct {
        const char *name;
        int (*run)(int argc, char **argv);
    } commands[] = {{"info", cli_info}, {"values", cli_values},   {"grid", cli_grid},
                    {"iso", cli_iso},   {"surface", cli_surface}, {"render", cli_render}};
    for (const auto &c : commands)
        if (strcmp(argv[1], c.name) == 0)
            return finish_output(c.run(argc - 2, argv + 2));
    cli_usage();
    return 2;
}
