// io/readers.C: the table of file types and the lookups over it. A row is all a new file type
// needs besides its reader unit, its fuzz target and its tests: the Load menu, the dispatcher,
// the command lines of orvalis and orvalis-cli and their help texts take it from here.
#include "io/readers.h"

#include <cstring>

#include "core/codes.h"
#include "io/adf.h"
#include "io/cif.h"
#include "io/dispatch.h"
#include "io/fchk.h"
#include "io/gamess.h"
#include "io/gaussian.h"
#include "io/gcubecoor.h"
#include "io/hondo.h"
#include "io/molden.h"
#include "io/nbo.h"
#include "io/obabel.h"
#include "io/ovl.h"
#include "io/pdb.h"
#include "io/semiempirical.h"
#include "io/xyz.h"

// ORDER LOAD MENU: the rows stand in menu order, those without a menu entry last. Fields (see
// FileType): code, menu group, menu label, options {names, XYZ columns, help line},
// extensions, log line, reader, what it builds, fuzz target.
static const FileType types[] = {
    {LOAD_XYZ,
     MENU_STRUCTURES,
     "xyz",
     {{"-xyz, -sxyz", 0, "xyz coordinate file (symbol x y z)"},
      {"-dxyz", 1, "xyz coordinate file (ordinal x y z)"},
      {"-xyzs", 2, "xyz coordinate file (x y z symbol)"},
      {"-xyzd", 3, "xyz coordinate file (x y z ordinal)"}},
     xyz_ext,
     "Loading XYZ",
     read_xyz,
     NEW_MOLECULE,
     "fuzz_read_xyz"},
    {LOAD_MULTI_XYZ,
     MENU_STRUCTURES,
     "multiple structure xyz",
     {{"-mxyz", -1, "xyz coordinate file containing multiple structures"}},
     xyz_ext,
     "Loading multiple XYZ",
     readmultixyz,
     NEW_MOLECULE,
     "fuzz_readmultixyz"},
    {LOAD_PDB,
     MENU_STRUCTURES,
     "pdb",
     {{"-pdb", -1, "PDF file"}},
     pdb_ext,
     "Loading PDB",
     read_pdb,
     NEW_MOLECULE,
     "fuzz_pdb"},
    {LOAD_MULTI_PDB,
     MENU_STRUCTURES,
     "multiple structure pdb",
     {{"-mpdb", -1, "multiple structure PDB file"}},
     pdb_ext,
     "Loading multiple PDB",
     readmultipdb,
     NEW_MOLECULE,
     "fuzz_multipdb"},
    {LOAD_GAUSSIAN,
     MENU_GAUSSIAN,
     "gaussian log",
     {{"-gau", -1, "gaussian log file"}},
     out_ext,
     "Loading GAUSSIAN LOG",
     read_gauss,
     NEW_MOLECULE,
     "fuzz_gaussian"},
    {LOAD_GCUBE_COORDS,
     MENU_GAUSSIAN,
     "gaussian cube",
     {{"-gcb", -1, "gaussian cube file (reads coordinates only at start up)"}},
     gcube_ext,
     "Loading GAUSSIAN CUBE",
     read_gcubecoor,
     NEW_MOLECULE,
     "fuzz_gcubecoor"},
    {LOAD_FCHK,
     MENU_GAUSSIAN,
     "fchk",
     {{"-fchk", -1, "gaussian formatted checkpoint file"}},
     fchk_ext,
     "Loading GAUSSIAN FCHK",
     read_fchk,
     NEW_MOLECULE,
     "fuzz_fchk"},
    {LOAD_NBO, 2, "nbo orb", {}, nboorb_ext, "Loading nbo orbitals", read_nbo, 0, "fuzz_nbo"},
    {LOAD_GAMESS,
     MENU_AB_INITIO,
     "gamess (us) log",
     {{"-gam", -1, "gamess log file"}},
     out_ext,
     "Loading GAMESS US LOG",
     read_gamess,
     NEW_MOLECULE,
     "fuzz_gamess"},
    {LOAD_HONDO,
     MENU_AB_INITIO,
     "hondo",
     {{"-hon", -1, "hondo log file"}},
     out_ext,
     "Loading HONDO LOG",
     read_hondo,
     NEW_MOLECULE,
     "fuzz_hondo"},
    {LOAD_ADF,
     MENU_AB_INITIO,
     "adf",
     {{"-adf", -1, "adf log file"}},
     out_ext,
     "Loading ADF LOG",
     read_adf,
     NEW_MOLECULE,
     "fuzz_adf"},
    {LOAD_MOS,
     MENU_SEMIEMPIRICAL,
     "mos",
     {{"-mos", -1, "mos log file"}},
     mos_ext,
     "Loading MOS",
     read_mos,
     NEW_MOLECULE,
     "fuzz_mos"},
    {LOAD_PRDDO,
     MENU_SEMIEMPIRICAL,
     "prddo",
     {{"-prd", -1, "prddo log file"}},
     out_ext,
     "Loading PRDDO",
     read_prddo,
     NEW_MOLECULE,
     "fuzz_prddo"},
    {LOAD_ZINDO,
     MENU_SEMIEMPIRICAL,
     "zindo",
     {{"-zin", -1, "zindo log file"}},
     out_ext,
     "Loading ZINDO",
     read_zindo,
     NEW_MOLECULE,
     "fuzz_zindo"},
    {LOAD_MOLDEN,
     MENU_MOLDEN,
     "molden format",
     {{"-mld", -1, "molden file"}},
     molden_ext,
     "Loading MOLDEN FILE",
     read_molden,
     NEW_MOLECULE,
     "fuzz_read_molden"},
    {LOAD_MOLDEN_FREQ,
     MENU_MOLDEN,
     "molden freq format",
     {{"-mldf", -1, "molden frequency file"}},
     molden_ext,
     "Loading MOLDEN FREQ FILE",
     read_molden_freq,
     NEW_MOLECULE,
     "fuzz_read_molden_freq"},
    {LOAD_MOLDEN_GEOM,
     MENU_MOLDEN,
     "molden geom format",
     {{"-mldg", -1, "molden geometry file"}},
     molden_ext,
     "Loading MOLDEN GEOM FILE",
     read_molden_geom,
     NEW_MOLECULE,
     "fuzz_read_molden_geom"},
    {LOAD_OVL,
     MENU_OWN_FORMAT,
     "ovl",
     {{"-ovl", -1, "orvalis format file"}},
     ovl_ext,
     "Loading OVL",
     read_ovl,
     NEW_MOLECULE,
     "fuzz_ovl"},
    // Structure formats added later stand last, so the entries above keep their places.
    {LOAD_CIF,
     MENU_MORE_STRUCTURES,
     "mmcif",
     {{"-cif", -1, "mmCIF (PDBx) file, its models as steps"}},
     cif_ext,
     "Loading mmCIF",
     read_cif,
     NEW_MOLECULE,
     "fuzz_cif"},
    // The browser's list is filled from Open Babel when the entry is chosen (ui/menu.C).
    {LOAD_OBABEL,
     MENU_MORE_STRUCTURES,
     OBABEL_MENU_LABEL,
     {{"-obabel", -1, OBABEL_OPTION_HELP}},
     obabel_ext,
     "Loading (Open Babel)",
     read_obabel,
     NEW_MOLECULE,
     nullptr},
    // The HONDO log asks for its punch file, the ADF log for its TAPE21 (only its name is
    // kept: nothing to fuzz).
    {LOAD_HONDO_PUNCH,
     NOT_IN_MENU,
     nullptr,
     {},
     pun_ext,
     "Loading HONDO PUNCH",
     read_hondo_punch,
     NEW_MOLECULE,
     "fuzz_hondo_punch"},
    {SELECT_T21, 0, nullptr, {}, t21_ext, "Selecting T21", select_t21_file, 1, nullptr},
};

static const int n_types = (int)(sizeof types / sizeof types[0]);

const FileType *file_types(int *count)
{
    if (count)
        *count = n_types;
    return types;
}

const FileType *find_file_type(int code)
{
    for (const FileType &t : types)
        if (t.code == code)
            return &t;
    return nullptr;
}

int run_molecule_reader(int code, const char *path)
{
    const FileType *t = find_file_type(code);
    if (!t)
        return 0;
    t->read(path);
    return 1;
}

// Whether `option` is one of the ", "-separated `names`.
static int names_option(const char *names, const char *option)
{
    size_t n = strlen(option);
    for (const char *p = names; p;) {
        const char *end = strstr(p, ", ");
        size_t len = end ? (size_t)(end - p) : strlen(p);
        if (len == n && strncmp(p, option, n) == 0)
            return 1;
        p = end ? end + 2 : nullptr;
    }
    return 0;
}

int load_code_for_option(const char *option, int *xyz_format)
{
    for (const FileType &t : types)
        for (const FileTypeOption &o : t.options)
            if (o.names && names_option(o.names, option)) {
                if (xyz_format)
                    *xyz_format = o.xyz_format;
                return t.code;
            }
    return 0;
}

int read_file_for_option(const char *program, const char *option, const char *path)
{
    int format = -1;
    const int code = load_code_for_option(option, &format);
    if (!code) {
        fprintf(stderr, "%s: unknown file type %s\n", program, option);
        return 2;
    }
    if (strlen(path) >= sizeof filename) {
        fprintf(stderr, "%s: file name too long (%d characters at most)\n", program,
                (int)sizeof filename - 1);
        return 1;
    }
    if (format >= 0)
        xyzformat = format;
    snprintf(filename, sizeof filename, "%s", path);
    if (!run_molecule_reader(code, filename)) {
        fprintf(stderr, "%s: %s files are not readable in this version\n", program, option);
        return 1;
    }
    return actualmol ? 0 : 1;
}

void print_file_type_help(FILE *out)
{
    for (const FileType &t : types)
        for (const FileTypeOption &o : t.options)
            if (o.names)
                fprintf(out, "  %-14s%s\n", o.names, o.help);
}
