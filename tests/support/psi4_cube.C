// tests/support/psi4_cube.C: psi4's cube files and Cartesian coefficients for the reference tests.
#include "tests/support/psi4_cube.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool read_psi4_cube(const std::string &path, Psi4Cube *cube)
{
    FILE *fp = fopen(path.c_str(), "r");
    if (!fp)
        return false;
    char line[512];
    bool ok = fgets(line, sizeof line, fp) && fgets(line, sizeof line, fp);
    // Header lines are read whole: cubegen ends the origin line with a value count.
    int natoms = 0;
    ok = ok && fgets(line, sizeof line, fp) &&
         sscanf(line, "%d %lf %lf %lf", &natoms, &cube->origin[0], &cube->origin[1],
                &cube->origin[2]) == 4;
    for (int i = 0; ok && i < 3; i++)
        ok = fgets(line, sizeof line, fp) &&
             sscanf(line, "%d %lf %lf %lf", &cube->n[i], &cube->axis[i][0], &cube->axis[i][1],
                    &cube->axis[i][2]) == 4;
    for (int i = 0; ok && i < abs(natoms); i++) {
        double skip[5];
        ok = fscanf(fp, "%lf %lf %lf %lf %lf", &skip[0], &skip[1], &skip[2], &skip[3], &skip[4]) ==
             5;
    }
    // A negative atom count announces a line of orbital numbers (their count first).
    int norbitals = 0, number;
    if (ok && natoms < 0)
        ok = fscanf(fp, "%d", &norbitals) == 1 && norbitals >= 0;
    for (int i = 0; ok && i < norbitals; i++)
        ok = fscanf(fp, "%d", &number) == 1;
    size_t total = ok ? (size_t)cube->n[0] * cube->n[1] * cube->n[2] : 0;
    double v;
    while (ok && cube->values.size() < total && fscanf(fp, "%lf", &v) == 1)
        cube->values.push_back(v);
    fclose(fp);
    return ok && total > 0 && cube->values.size() == total;
}

int psi4_reading_recognised(const Mol *mol)
{
    int cartesian = 0;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        for (const Shell *s = a->firstshell; s; s = s->next)
            cartesian |= s->n_base == 6 || s->n_base == 10 || s->n_base == 15 || s->n_base == 21;
    const char *expected = cartesian ? "components normalised like x^l" : "standard";
    return strcmp(mol->norm_convention, expected) == 0;
}
