// io/dispatch.C: the table of file operations, path building, the overwrite check and the
// timer step that runs a reader or writer on `filename`. Only one operation is pending at a
// time: its code waits in `file_select_key` until a name is chosen, its path in `filename`
// until the timer fires.
#include "io/dispatch.h"

#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/readers.h"
#include "qc/calc.h"
#include "surface/dotfiles.h"
#include "surface/grid.h"

// Readers and writers of units that are optional in a build: their operations run only when
// the unit is linked.
void write_xyz_origorient(char *fname) __attribute__((weak));
void write_xyz_currentorient(char *fname) __attribute__((weak));
void write_pdb_origorient(char *fname) __attribute__((weak));
void write_pdb_currentorient(char *fname) __attribute__((weak));

const char *pdb_ext[] = {".pdb", ".ent", nullptr};
const char *xyz_ext[] = {".xyz", nullptr};
const char *out_ext[] = {".out", ".log", nullptr};
const char *mos_ext[] = {".out", ".mos", nullptr};
const char *ovl_ext[] = {".ovl", nullptr};
const char *molden_ext[] = {".molf", nullptr};
const char *fchk_ext[] = {".fchk", ".fch", ".FChk", nullptr};
const char *gcube_ext[] = {".cube", ".dat", nullptr};
const char *nboorb_ext[] = {".orb", nullptr};
const char *macu_ext[] = {".macu", nullptr};
const char *t21_ext[] = {".t21", nullptr};
const char *t41_ext[] = {".t41", ".ft41", nullptr};
const char *pun_ext[] = {".pun", nullptr};
const char *ms_ext[] = {".ms", nullptr};
const char *sld_ext[] = {".sld", nullptr};
const char *dotval_ext[] = {".dtv", nullptr};
const char *rgb_ext[] = {".rgb", ".bw", nullptr};
const char *tif_ext[] = {".tif", nullptr};
const char *jpeg_ext[] = {".jpg", nullptr};
const char *ppm_ext[] = {".ppm", nullptr};

const char SEPARATOR[2] = "/";
int file_select_key = 0;
const char **file_select_pattern = nullptr;
int imgx = 0, imgy = 0;
int jpeg_qual = 75;
int grid_file_type = 0;

static void no_browser(void) {}
static void no_overwrite(int, const char *) {}
FileDialogHooks file_dialog_hooks = {no_browser, no_overwrite, select_job_priority};

// Sorted by code. Grid reads take their extension list from the surface panel.
static const FileOperation operations[] = {
    {GRID_LOAD, OP_READ, nullptr, "Loading density file"},
    {GRID_ADD, OP_READ, nullptr, "Loading density file"},
    {GRID_SUBTRACT, OP_READ, nullptr, "Loading density file"},
    {LOAD_MS, OP_READ, ms_ext, "Loading MS"},
    {LOAD_SLD, OP_READ, sld_ext, "Loading SLD"},
    {SAVE_SLD, OP_WRITE, sld_ext, "Saving SLD"},
    {SAVE_MS, OP_WRITE, ms_ext, "Saving MS"},
    {LOAD_GAUSSIAN, OP_READ, out_ext, "Loading GAUSSIAN LOG"},
    {CALC_ORBITAL, OP_GRID, macu_ext, nullptr},
    {CALC_DENSITY, OP_GRID, macu_ext, nullptr},
    {CALC_SPIN, OP_GRID, macu_ext, nullptr},
    {CALC_MEP, OP_GRID, macu_ext, nullptr},
    {LOAD_OVL, OP_READ, ovl_ext, "Loading OVL"},
    {LOAD_ADF, OP_READ, out_ext, "Loading ADF LOG"},
    {LOAD_TEXTURE, OP_READ, rgb_ext, "Loading texture"},
    {LOAD_HONDO, OP_READ, out_ext, "Loading HONDO LOG"},
    {LOAD_MOS, OP_READ, mos_ext, "Loading MOS"},
    {LOAD_ZINDO, OP_READ, out_ext, "Loading ZINDO"},
    {LOAD_PDB, OP_READ, pdb_ext, "Loading PDB"},
    {LOAD_GCUBE_COORDS, OP_READ, gcube_ext, "Loading GAUSSIAN CUBE"},
    {SAVE_PDB_ORIG, OP_WRITE, pdb_ext, "Saving PDB (orig. orient.)"},
    {SAVE_PDB_CURRENT, OP_WRITE, pdb_ext, "Saving PDB (current orient.)"},
    {SNAPSHOT_RGB, OP_WRITE, rgb_ext, "Saving RGB"},
    {SNAPSHOT_TIFF, OP_WRITE, tif_ext, "Saving TIFF"},
    {SNAPSHOT_TIFF_LZW, OP_WRITE, tif_ext, "Saving TIFF LZW"},
    {SNAPSHOT_TIFF_PACKBITS, OP_WRITE, tif_ext, "Saving TIFF packbits"},
    {LOAD_MULTI_PDB, OP_READ, pdb_ext, "Loading multiple PDB"},
    {LOAD_XYZ, OP_READ, xyz_ext, "Loading XYZ"},
    {SAVE_XYZ_ORIG, OP_WRITE, xyz_ext, "Saving XYZ (orig. orient.)"},
    {SAVE_XYZ_CURRENT, OP_WRITE, xyz_ext, "Saving XYZ (current orient.)"},
    {LOAD_GAMESS, OP_READ, out_ext, "Loading GAMESS US LOG"},
    {LOAD_HONDO_PUNCH, OP_READ, pun_ext, "Loading HONDO PUNCH"},
    {SELECT_T21, OP_READ, t21_ext, "Selecting T21"},
    {LOAD_PRDDO, OP_READ, out_ext, "Loading PRDDO"},
    {LOAD_MULTI_XYZ, OP_READ, xyz_ext, "Loading multiple XYZ"},
    {LOAD_NBO, OP_READ, nboorb_ext, "Loading nbo orbitals"},
    {RENDER_RGB, OP_RENDER, rgb_ext, "Rendering image"},
    {RENDER_FREQ_RGB, OP_SERIES, rgb_ext, "Rendering freq images"},
    {RENDER_STRUCT_RGB, OP_SERIES, rgb_ext, "Rendering structure images"},
    {RENDER_TIFF, OP_RENDER, tif_ext, "Rendering image"},
    {RENDER_FREQ_TIFF, OP_SERIES, tif_ext, "Rendering freq images"},
    {RENDER_STRUCT_TIFF, OP_SERIES, tif_ext, "Rendering structure images"},
    {RENDER_TIFF_LZW, OP_RENDER, tif_ext, "Rendering image"},
    {RENDER_FREQ_TIFF_LZW, OP_SERIES, tif_ext, "Rendering freq images"},
    {RENDER_STRUCT_TIFF_LZW, OP_SERIES, tif_ext, "Rendering structure images"},
    {RENDER_TIFF_PACKBITS, OP_RENDER, tif_ext, "Rendering image"},
    {RENDER_FREQ_TIFF_PACKBITS, OP_SERIES, tif_ext, "Rendering freq images"},
    {RENDER_STRUCT_TIFF_PACKBITS, OP_SERIES, tif_ext, "Rendering structure images"},
    {RENDER_PPM, OP_RENDER, ppm_ext, "Rendering image"},
    {RENDER_FREQ_PPM, OP_SERIES, ppm_ext, "Rendering freq images"},
    {RENDER_STRUCT_PPM, OP_SERIES, ppm_ext, "Rendering structure images"},
    {SNAPSHOT_JPEG, OP_WRITE, jpeg_ext, "Saving JPEG"},
    {RENDER_JPEG, OP_RENDER, jpeg_ext, "Rendering image"},
    {RENDER_FREQ_JPEG, OP_SERIES, jpeg_ext, "Rendering freq images"},
    {RENDER_STRUCT_JPEG, OP_SERIES, jpeg_ext, "Rendering structure images"},
    {LOAD_MOLDEN, OP_READ, molden_ext, "Loading MOLDEN FILE"},
    {LOAD_MOLDEN_FREQ, OP_READ, molden_ext, "Loading MOLDEN FREQ FILE"},
    {LOAD_MOLDEN_GEOM, OP_READ, molden_ext, "Loading MOLDEN GEOM FILE"},
    {LOAD_DOTS_WITH_VALUE, OP_READ, dotval_ext, "Loading dots with values"},
    {SAVE_DOTS_WITH_VALUE, OP_WRITE, dotval_ext, "Saving dots with value"},
    {LOAD_FCHK, OP_READ, fchk_ext, "Loading GAUSSIAN FCHK"},
};

static const int n_operations = (int)(sizeof operations / sizeof operations[0]);
static FileOperationHandler handlers[sizeof operations / sizeof operations[0]];

static int operation_index(int code)
{
    for (int i = 0; i < n_operations; i++)
        if (operations[i].code == code)
            return i;
    return -1;
}

const FileOperation *find_file_operation(int code)
{
    int i = operation_index(code);
    return i < 0 ? nullptr : &operations[i];
}

const FileOperation *file_operations(int *count)
{
    if (count)
        *count = n_operations;
    return operations;
}

void set_file_operation_handler(int code, FileOperationHandler handler)
{
    int i = operation_index(code);
    if (i >= 0)
        handlers[i] = handler;
}

void reset_dispatch_globals(void)
{
    file_select_key = 0;
    file_select_pattern = nullptr;
    imgx = imgy = 0;
    jpeg_qual = 75;
    grid_file_type = 0;
    file_dialog_hooks = {no_browser, no_overwrite, select_job_priority};
    for (FileOperationHandler &h : handlers)
        h = nullptr;
}

int is_molecule_reader(int code)
{
    switch (code) {
        case LOAD_GAUSSIAN:
        case LOAD_OVL:
        case LOAD_ADF:
        case LOAD_HONDO:
        case LOAD_MOS:
        case LOAD_ZINDO:
        case LOAD_PDB:
        case LOAD_GCUBE_COORDS:
        case LOAD_MULTI_PDB:
        case LOAD_XYZ:
        case LOAD_GAMESS:
        case LOAD_HONDO_PUNCH:
        case SELECT_T21:
        case LOAD_PRDDO:
        case LOAD_MULTI_XYZ:
        case LOAD_MOLDEN:
        case LOAD_MOLDEN_FREQ:
        case LOAD_MOLDEN_GEOM:
        case LOAD_FCHK:
            return 1;
        default:
            return 0;
    }
}

int file_exists(const char *path)
{
    FILE *fp = path ? fopen(path, "r") : nullptr;
    if (!fp)
        return 0;
    fclose(fp);
    return 1;
}

const char *adjstr(const char *directory)
{
    static char shown[64];
    size_t n = directory ? strlen(directory) : 0;
    if (n <= 51)
        return copy_text(shown, sizeof shown, directory ? directory : "");
    snprintf(shown, sizeof shown, ".....%s", directory + n - 47);
    return shown;
}

static int is_separator(char c) { return c == '/' || c == '\\'; }

int build_path(char *out, unsigned long size, const char *directory, const char *name)
{
    if (!out || size == 0)
        return 0;
    out[0] = '\0';
    if (!name)
        return 0;
    size_t dn = directory ? strlen(directory) : 0;
    int n;
    if (name[0] == '/' || dn == 0)
        n = snprintf(out, size, "%s", name);
    else if (is_separator(directory[dn - 1]))
        n = snprintf(out, size, "%s%s", directory, name);
    else
        n = snprintf(out, size, "%s%s%s", directory, SEPARATOR, name);
    if (n < 0 || (unsigned long)n >= size) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

void file_select(int code, const char **extensions)
{
    file_select_key = code;
    file_select_pattern = extensions;
    file_dialog_hooks.show_browser();
}

// Renderings wait until the dialogs have left the screen before the window is read back.
static unsigned int timer_delay(const FileOperation *op)
{
    return op->kind == OP_RENDER || op->kind == OP_SERIES ? 500 : 1;
}

void schedule_file_operation(int code)
{
    const FileOperation *op = find_file_operation(code);
    if (!op)
        return;
    if (op->message) {
        logprint("");
        logprint(op->message);
        update_logs();
    }
    start_timer(timer_delay(op), timer_cb, code);
}

void confirm_file_operation(int code)
{
    const FileOperation *op = find_file_operation(code);
    if (!op)
        return;
    if (op->kind == OP_GRID)
        file_dialog_hooks.job_priority();
    else if (op->kind == OP_WRITE || op->kind == OP_RENDER)
        schedule_file_operation(code);
}

void file_action(const char *name)
{
    int code = file_select_key;
    file_select_key = 0;
    const FileOperation *op = find_file_operation(code);
    if (!op) {
        printf("unknown case\n");
        return;
    }
    char path[ORVALIS_PATH_MAX];
    if (!name || !*name) {
        showinfobox("No file name given !");
        return;
    }
    if (!build_path(path, sizeof path, actual_directory, name) || strlen(path) >= sizeof filename) {
        char text[128];
        snprintf(text, sizeof text, "File path too long:\n%d characters at most !",
                 (int)sizeof filename - 1);
        showinfobox(text);
        return;
    }
    copy_text(filename, sizeof filename, path);
    switch (op->kind) {
        case OP_READ:
        case OP_SERIES:
            schedule_file_operation(code);
            break;
        case OP_WRITE:
        case OP_RENDER:
            if (file_exists(filename))
                file_dialog_hooks.ask_overwrite(code, filename);
            else
                schedule_file_operation(code);
            break;
        case OP_GRID:
            if (file_exists(filename))
                file_dialog_hooks.ask_overwrite(code, filename);
            else
                file_dialog_hooks.job_priority();
            break;
    }
}

void update_interf_wread(void) { refresh_panels(); }

// Writers and grid reads of the model side; each adds its case here. 0 when this version
// has none for `code`.
static int run_model_operation(int code, const char *path)
{
    char name[sizeof filename];
    copy_text(name, sizeof name, path);
    void (*optional)(char *) = nullptr;
    switch (code) {
        case LOAD_NBO: // new orbitals for the current molecule, not a molecule of its own
            return run_molecule_reader(code, path);
        case GRID_LOAD:
        case GRID_ADD:
        case GRID_SUBTRACT:
            if (grid_file_type == 1)
                read_gcube(path, code);
            else if (grid_file_type == 2)
                read_t41(path, code, t41cont);
            else
                readmacu(path, code);
            return 1;
        case LOAD_MS:
            optional = read_dots;
            break;
        case LOAD_SLD:
            optional = read_sld;
            break;
        case LOAD_DOTS_WITH_VALUE:
            optional = read_dots_with_val;
            break;
        case SAVE_SLD:
            optional = write_sld;
            break;
        case SAVE_MS:
            optional = write_ms;
            break;
        case SAVE_DOTS_WITH_VALUE:
            optional = write_dots_with_value;
            break;
        case SAVE_XYZ_ORIG:
            optional = write_xyz_origorient;
            break;
        case SAVE_XYZ_CURRENT:
            optional = write_xyz_currentorient;
            break;
        case SAVE_PDB_ORIG:
            optional = write_pdb_origorient;
            break;
        case SAVE_PDB_CURRENT:
            optional = write_pdb_currentorient;
            break;
        default:
            return 0;
    }
    if (!optional)
        return 0;
    optional(name);
    return 1;
}

void timer_cb(int code)
{
    green_note("reading/writing");
    int i = operation_index(code);
    int ran = 0;
    if (code == GRID_LOAD || code == GRID_ADD || code == GRID_SUBTRACT) {
        static const char *kinds[] = {" it is a macu file", " it is a gaussian cube file",
                                      " it is a adf tape41 file"};
        if (grid_file_type >= 0 && grid_file_type <= 2)
            logprint(kinds[grid_file_type]);
    }
    if (i >= 0 && handlers[i]) {
        handlers[i](code, filename);
        ran = 1;
    } else if (is_molecule_reader(code)) {
        ran = run_molecule_reader(code, filename);
    } else if (i >= 0) {
        ran = run_model_operation(code, filename);
    }
    if (!ran)
        showinfobox("not available in this version");
    else if (is_molecule_reader(code))
        update_interf_wread();
    post_redisplay();
}
