// io/readers.C: the load codes of the command line and the reader behind each code.
// ORDER FILE TYPES: the option table below and the switch in run_molecule_reader.
#include "io/readers.h"

#include <cstring>

#include "core/codes.h"
#include "io/fchk.h"
#include "io/gaussian.h"
#include "io/molden.h"
#include "io/xyz.h"

// Readers of units that are optional in a build: a case runs only when the unit is linked.
void read_pdb(const char *path) __attribute__((weak));
void readmultipdb(const char *path) __attribute__((weak));
void read_gamess(const char *path) __attribute__((weak));
void read_gcubecoor(const char *path) __attribute__((weak));
void read_nbo(const char *path) __attribute__((weak));
void read_hondo(const char *path) __attribute__((weak));
void read_hondo_punch(const char *path) __attribute__((weak));
void read_adf(const char *path) __attribute__((weak));
void select_t21_file(const char *path) __attribute__((weak));
void read_ovl(const char *path) __attribute__((weak));
void read_mos(const char *path) __attribute__((weak));
void read_zindo(const char *path) __attribute__((weak));
void read_prddo(const char *path) __attribute__((weak));

#define RUN_OPTIONAL(reader, path)                                                                 \
    do {                                                                                           \
        if (!(reader))                                                                             \
            return 0;                                                                              \
        reader(path);                                                                              \
        return 1;                                                                                  \
    } while (0)

struct OptionCode {
    const char *option;
    int code;
    int xyz_format; // -1: unchanged
};

static const OptionCode option_codes[] = {
    {"-xyz", LOAD_XYZ, 0},           {"-sxyz", LOAD_XYZ, 0},        {"-dxyz", LOAD_XYZ, 1},
    {"-xyzs", LOAD_XYZ, 2},          {"-xyzd", LOAD_XYZ, 3},        {"-mxyz", LOAD_MULTI_XYZ, -1},
    {"-pdb", LOAD_PDB, -1},          {"-mpdb", LOAD_MULTI_PDB, -1}, {"-gau", LOAD_GAUSSIAN, -1},
    {"-gcb", LOAD_GCUBE_COORDS, -1}, {"-gam", LOAD_GAMESS, -1},     {"-hon", LOAD_HONDO, -1},
    {"-adf", LOAD_ADF, -1},          {"-mos", LOAD_MOS, -1},        {"-prd", LOAD_PRDDO, -1},
    {"-zin", LOAD_ZINDO, -1},        {"-mld", LOAD_MOLDEN, -1},     {"-mldf", LOAD_MOLDEN_FREQ, -1},
    {"-mldg", LOAD_MOLDEN_GEOM, -1}, {"-ovl", LOAD_OVL, -1},        {"-fchk", LOAD_FCHK, -1},
};

int load_code_for_option(const char *option, int *xyz_format)
{
    for (const OptionCode &o : option_codes)
        if (strcmp(option, o.option) == 0) {
            if (xyz_format)
                *xyz_format = o.xyz_format;
            return o.code;
        }
    return 0;
}

int run_molecule_reader(int code, const char *path)
{
    switch (code) {
        // Each reader adds its case here.
        case LOAD_XYZ:
            read_xyz(path);
            return 1;
        case LOAD_MULTI_XYZ:
            readmultixyz(path);
            return 1;
        case LOAD_GAUSSIAN:
            read_gauss(path);
            return 1;
        case LOAD_MOLDEN:
            read_molden(path);
            return 1;
        case LOAD_MOLDEN_FREQ:
            read_molden_freq(path);
            return 1;
        case LOAD_MOLDEN_GEOM:
            read_molden_geom(path);
            return 1;
        case LOAD_FCHK:
            read_fchk(path);
            return 1;
        case LOAD_PDB:
            RUN_OPTIONAL(read_pdb, path);
        case LOAD_MULTI_PDB:
            RUN_OPTIONAL(readmultipdb, path);
        case LOAD_GAMESS:
            RUN_OPTIONAL(read_gamess, path);
        case LOAD_GCUBE_COORDS:
            RUN_OPTIONAL(read_gcubecoor, path);
        case LOAD_NBO:
            RUN_OPTIONAL(read_nbo, path);
        case LOAD_HONDO:
            RUN_OPTIONAL(read_hondo, path);
        case LOAD_HONDO_PUNCH:
            RUN_OPTIONAL(read_hondo_punch, path);
        case LOAD_ADF:
            RUN_OPTIONAL(read_adf, path);
        case SELECT_T21:
            RUN_OPTIONAL(select_t21_file, path);
        case LOAD_OVL:
            RUN_OPTIONAL(read_ovl, path);
        case LOAD_MOS:
            RUN_OPTIONAL(read_mos, path);
        case LOAD_ZINDO:
            RUN_OPTIONAL(read_zindo, path);
        case LOAD_PRDDO:
            RUN_OPTIONAL(read_prddo, path);
        default:
            return 0;
    }
}
