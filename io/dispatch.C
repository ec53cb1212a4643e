// io/dispatch.C: the table of file operations, path building, the overwrite check and the
// timer step that runs a reader or writer on `filename`. Only one operation is pending at a
// time: its code waits in `file_select_key` until a name is chosen, its path in `filename`
// until the timer fires.
#include "io/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "core/alloc.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/readers.h"
#include "io/recent.h"
#include "io/writers.h"
#include "qc/calc.h"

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
const char *png_ext[] = {".png", nullptr};
const char *ppm_ext[] = {".ppm", nullptr};
const char *cif_ext[] = {".cif", ".mmcif", nullptr};

const char SEPARATOR[2] = "/";
int file_select_key = 0;
const char **file_select_pattern = nullptr;
int imgx = 0, imgy = 0;
int jpeg_qual = 75;
int grid_file_type = 0;

static void no_browser(void) {}
static void no_overwrite(int, const char *) {}
FileDialogHooks file_dialog_hooks = {no_browser, no_overwrite, select_job_priority};
ModelFileHooks model_file_hooks = {nullptr};

// The operations that are no file type of io/readers.C, sorted by code. Grid reads take their
// extension list from the surface panel.
static const FileOperation other_operations[] = {
    {GRID_LOAD, OP_READ, nullptr, "Loading density file"},
    {GRID_ADD, OP_READ, nullptr, "Loading density file"},
    {GRID_SUBTRACT, OP_READ, nullptr, "Loading density file"},
    {LOAD_MS, OP_READ, ms_ext, "Loading MS"},
    {LOAD_SLD, OP_READ, sld_ext, "Loading SLD"},
    {SAVE_SLD, OP_WRITE, sld_ext, "Saving SLD"},
    {SAVE_MS, OP_WRITE, ms_ext, "Saving MS"},
    {CALC_ORBITAL, OP_GRID, macu_ext, nullptr},
    {CALC_DENSITY, OP_GRID, macu_ext, nullptr},
    {CALC_SPIN, OP_GRID, macu_ext, nullptr},
    {CALC_MEP, OP_GRID, macu_ext, nullptr},
    {CALC_ESP, OP_GRID, macu_ext, nullptr},
    {LOAD_TEXTURE, OP_READ, rgb_ext, "Loading texture"},
    {SAVE_PDB_ORIG, OP_WRITE, pdb_ext, "Saving PDB (orig. orient.)"},
    {SAVE_PDB_CURRENT, OP_WRITE, pdb_ext, "Saving PDB (current orient.)"},
    {SNAPSHOT_RGB, OP_WRITE, rgb_ext, "Saving RGB"},
    {SNAPSHOT_TIFF, OP_WRITE, tif_ext, "Saving TIFF"},
    {SNAPSHOT_TIFF_LZW, OP_WRITE, tif_ext, "Saving TIFF LZW"},
    {SNAPSHOT_TIFF_PACKBITS, OP_WRITE, tif_ext, "Saving TIFF packbits"},
    {SAVE_XYZ_ORIG, OP_WRITE, xyz_ext, "Saving XYZ (orig. orient.)"},
    {SAVE_XYZ_CURRENT, OP_WRITE, xyz_ext, "Saving XYZ (current orient.)"},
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
    {LOAD_DOTS_WITH_VALUE, OP_READ, dotval_ext, "Loading dots with values"},
    {SAVE_DOTS_WITH_VALUE, OP_WRITE, dotval_ext, "Saving dots with value"},
    {SNAPSHOT_PNG, OP_WRITE, png_ext, "Saving PNG"},
    {RENDER_PNG, OP_RENDER, png_ext, "Rendering image"},
    {RENDER_FREQ_PNG, OP_SERIES, png_ext, "Rendering freq images"},
    {RENDER_STRUCT_PNG, OP_SERIES, png_ext, "Rendering structure images"},
};

// Both tables merged by code on first use, and each operation's handler. Built once and kept for
// the run (not a record: no test of failing allocations may reach it).
static std::vector<FileOperation> operations;
static std::vector<FileOperationHandler> handlers;

static void build_operations(void)
{
    if (!operations.empty())
        return;
    operations.assign(std::begin(other_operations), std::end(other_operations));
    int n = 0;
    const FileType *types = file_types(&n);
    for (int i = 0; i < n; i++)
        operations.push_back({types[i].code, OP_READ, types[i].ext, types[i].message});
    std::sort(operations.begin(), operations.end(),
              [](const FileOperation &a, const FileOperation &b) { return a.code < b.code; });
    handlers.assign(operations.size(), nullptr);
}

static int operation_index(int code)
{
    build_operations();
    for (size_t i = 0; i < operations.size(); i++)
        if (operations[i].code == code)
            return (int)i;
    return -1;
}

const FileOperation *find_file_operation(int code)
{
    int i = operation_index(code);
    return i < 0 ? nullptr : &operations[i];
}

const FileOperation *file_operations(int *count)
{
    build_operations();
    if (count)
        *count = (int)operations.size();
    return operations.data();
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
    handlers.assign(handlers.size(), nullptr);
}

int is_molecule_reader(int code)
{
    const FileType *t = find_file_type(code);
    return t && t->molecule;
}

int file_exists(const char *path)
{
    // stat, not an open: opening a pipe would wait for a writer.
    struct stat st;
    return path && stat(path, &st) == 0;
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

// The writers of io/, each called with a copy of the path.
static const PathOperation writer_operations[] = {
    {SAVE_XYZ_ORIG, write_xyz_origorient},
    {SAVE_XYZ_CURRENT, write_xyz_currentorient},
    {SAVE_PDB_ORIG, write_pdb_origorient},
    {SAVE_PDB_CURRENT, write_pdb_currentorient},
};

int run_path_operation(const PathOperation *table, int count, int code, const char *path)
{
    for (int i = 0; i < count; i++)
        if (table[i].code == code) {
            char name[sizeof filename];
            copy_text(name, sizeof name, path);
            table[i].run(name);
            return 1;
        }
    return 0;
}

// The writers of io/, then the grid and surface files of the layer above. 0 when this version
// has none for `code`.
static int run_model_operation(int code, const char *path)
{
    const int writers = (int)(sizeof writer_operations / sizeof writer_operations[0]);
    if (run_path_operation(writer_operations, writers, code, path))
        return 1;
    return model_file_hooks.run ? model_file_hooks.run(code, path) : 0;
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
    } else if (find_file_type(code)) {
        const Mol *before = actualmol;
        const int format = xyzformat;
        ran = run_molecule_reader(code, filename);
        if (actualmol && actualmol != before && remember_recent_file(code, format, filename))
            view_hooks.recent_files_changed();
        // A trajectory file opens ready to play; an optimisation's steps lead to its result,
        // which stays shown.
        if ((code == LOAD_MULTI_XYZ || code == LOAD_MULTI_PDB || code == LOAD_CIF ||
             code == LOAD_OBABEL) &&
            actualmol && actualmol != before && dynamics.molecule == actualmol &&
            dynamics.ntotalsteps > 1)
            view_hooks.trajectory_read();
    } else if (i >= 0) {
        ran = run_model_operation(code, filename);
    }
    if (!ran)
        showinfobox("not available in this version");
    else if (is_molecule_reader(code))
        update_interf_wread();
    post_redisplay();
}
