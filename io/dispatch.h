// io/dispatch.h: the file-operation dispatcher: an operation code and a chosen file name
// become a path in `filename` and one reader or writer run, scheduled on a one-shot timer.
// The windows it needs (browser, overwrite question, job priority) are reached through
// `file_dialog_hooks`, which ui/ fills in at start-up.
#pragma once

// ---- extension lists: null-terminated; the first entry is the browser's initial filter ----
extern const char *pdb_ext[];
extern const char *xyz_ext[];
extern const char *out_ext[];
extern const char *mos_ext[];
extern const char *ovl_ext[];
extern const char *molden_ext[];
extern const char *fchk_ext[];
extern const char *gcube_ext[];
extern const char *nboorb_ext[];
extern const char *macu_ext[];
extern const char *t21_ext[];
extern const char *t41_ext[];
extern const char *pun_ext[];
extern const char *ms_ext[];
extern const char *sld_ext[];
extern const char *dotval_ext[];
extern const char *rgb_ext[];
extern const char *tif_ext[];
extern const char *jpeg_ext[];
extern const char *png_ext[];
extern const char *ppm_ext[];
extern const char *cif_ext[];

extern const char SEPARATOR[2];          // the directory separator "/"
extern int file_select_key;              // operation given to the browser; 0 when none
extern const char **file_select_pattern; // its extension list, or null
extern int imgx, imgy;                   // size of the captured snapshot image
extern int jpeg_qual;                    // JPEG quality (75)
extern int grid_file_type; // grid reads: 0 macu, 1 Gaussian cube, 2 ADF TAPE41 (surface panel)

// What an operation does with its file.
enum FileOperationKind {
    OP_READ = 1,   // read, log and schedule at once
    OP_WRITE = 2,  // ask before replacing an existing file
    OP_GRID = 3,   // grid computation: ask before replacing, then the job-priority step
    OP_RENDER = 4, // one rendered image: ask before replacing, schedule after 500 ms
    OP_SERIES = 5, // a series of rendered images: schedule after 500 ms
};

struct FileOperation {
    int code;
    int kind;            // FileOperationKind
    const char **ext;    // extension list, null where the caller chooses it
    const char *message; // log line when scheduled, null for none
};

// The table row of `code`, or null for a code that is no file operation.
const FileOperation *find_file_operation(int code);
// Every row of the table, `*count` set to their number.
const FileOperation *file_operations(int *count);

// The view side's part of a file operation; headless, the browser and the question do nothing
// and the job step is select_job_priority (qc/calc.h).
struct FileDialogHooks {
    void (*show_browser)(void);                        // list and show the file browser
    void (*ask_overwrite)(int code, const char *path); // "File exists! Overwrite it?"
    void (*job_priority)(void);                        // start the grid computation
};
extern FileDialogHooks file_dialog_hooks;

// The file operations of the layer above the readers: the grid files and the surface files of
// surface/, which fills it at start-up (install_surface_hooks, surface/fileops.h). `run` runs
// the operation `code` on `path` and returns 1, or 0 when it has none for `code`; a null `run`
// has none ("not available in this version").
struct ModelFileHooks {
    int (*run)(int code, const char *path);
};
extern ModelFileHooks model_file_hooks;

// One row of a table of operations that take a file name (the model side's writers and surface
// files): `run` gets a copy of the path it may change.
struct PathOperation {
    int code;
    void (*run)(char *path);
};
// Runs the row of `code` in `table` (`count` rows) on a copy of `path`; 0 when there is none.
int run_path_operation(const PathOperation *table, int count, int code, const char *path);

// A handler that runs an operation the view side owns (snapshots, renderings, textures) or a
// writer outside io/; it gets the code and `filename`.
typedef void (*FileOperationHandler)(int code, const char *path);
void set_file_operation_handler(int code, FileOperationHandler handler);

// Opens the file browser for `code` with the extension list `extensions`.
void file_select(int code, const char **extensions);
// The browser's accepted name (relative to `actual_directory`, or absolute): build the path
// into `filename` and dispatch by `file_select_key`.
void file_action(const char *name);
// The overwrite question was answered "yes": log and schedule the write, or start the grid
// computation.
void confirm_file_operation(int code);
// Log "" and the operation's message, redraw the log and start the timer for `code`.
void schedule_file_operation(int code);
// Runs the operation `code` on `filename` (the GLUT timer callback; the command line calls it
// directly).
void timer_cb(int code);
// Refresh the panels that show data of the molecule just read.
void update_interf_wread(void);
// Whether `code` reads a molecule (the panels that show molecule data are refreshed after it).
int is_molecule_reader(int code);
// 1 when something exists under `path` (a file to confirm overwriting), else 0.
int file_exists(const char *path);
// `directory` for a 51-character label: longer ones become "....." and their last 47
// characters. Points to a static buffer.
const char *adjstr(const char *directory);
// Joins `directory` and `name` into `out` with one separator between them; an absolute
// `name` stands alone. 0 when the result does not fit `size`.
int build_path(char *out, unsigned long size, const char *directory, const char *name);
void reset_dispatch_globals(void);
