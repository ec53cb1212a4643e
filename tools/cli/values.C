// tools/cli/values.C: orvalis-cli values: the value of an orbital, the electron density, the
// spin density or the electrostatic potential at points read from standard input ("x y z" in
// Angstrom, one point a line), one value in atomic units a line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/orvalis.h"
#include "qc/esp.h"
#include "qc/evaluate.h"
#include "tools/cli/cli.h"

static int usage_error(const char *text) { return cli_usage_error("values", text); }

static int fail(const char *text) { return cli_fail("values", text); }

static int evaluate_points(PointEvaluator evaluate)
{
    char line[1024];
    long number = 0;
    while (fgets(line, sizeof line, stdin)) {
        number++;
        if (!strchr(line, '\n') && !feof(stdin)) {
            fprintf(stderr, "orvalis-cli values: line %ld of the points is too long\n", number);
            return 1;
        }
        float x, y, z;
        char rest;
        int n = sscanf(line, "%f %f %f %c", &x, &y, &z, &rest);
        if (n == EOF || (n <= 0 && strspn(line, " \t\r\n") == strlen(line)))
            continue; // an empty line
        if (n != 3) {
            fprintf(stderr, "orvalis-cli values: line %ld is not a point \"x y z\"\n", number);
            return 1;
        }
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
            fprintf(stderr, "orvalis-cli values: line %ld is not a finite point\n", number);
            return 1;
        }
        printf("%.10g\n", evaluate(x, y, z));
    }
    return 0;
}

int cli_values(int argc, char **argv)
{
    if (argc < 2)
        return usage_error("a file type and a file are needed");
    const char *option = argv[0], *path = argv[1];
    const char *what = nullptr, *orbital_text = nullptr, *source = nullptr;
    int beta = 0;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "--what") == 0 && i + 1 < argc) {
            what = argv[++i];
            if (strcmp(what, "orbital") == 0) {
                if (i + 1 >= argc)
                    return usage_error("--what orbital needs the orbital number");
                orbital_text = argv[++i];
            }
        } else if (strcmp(argv[i], "--beta") == 0) {
            beta = 1;
        } else if (strcmp(argv[i], "--datasource") == 0 && i + 1 < argc) {
            source = argv[++i];
        } else {
            fprintf(stderr, "orvalis-cli values: unknown argument %s\n", argv[i]);
            cli_usage();
            return 2;
        }
    }
    int key;
    if (int status = cli_calculation("values", what, beta, source, &key))
        return status;

    long number = 0;
    int status = cli_load_for("values", option, path, key, orbital_text, beta, &number);
    if (status)
        return status;
    if (key == CALC_MEP && !actualmol->charges)
        return fail("no atomic charges: the MEP is zero");
    const char *why = nullptr;
    PointEvaluator evaluate = prepare_evaluator(key, &why);
    if (!evaluate)
        return fail(why ? why : "these values cannot be computed for this file");
    status = evaluate_points(evaluate);
    free_chi();
    free_density();
    free_esp();
    return status;
}
