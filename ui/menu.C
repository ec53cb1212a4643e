// ui/menu.C: the main pop-up menu, the short menus and the quick actions. Every entry carries
// its code from core/codes.h; an entry that opens the browser or a dialog leaves its code in
// `action_key` for the dispatcher. Entries that reach other windows go through `menu_hooks`.
#include "ui/menu.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "io/dispatch.h"
#include "io/obabel.h"
#include "io/readers.h"
#include "io/recent.h"
#include "surface/cubes.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/help.h"
#include "ui/mainwin.h"

#include <GL/freeglut.h>

int action_key = 0;
int main_menu_id = 0, truncF_menu_id = 0, truncC_menu_id = 0, truncB_menu_id = 0;
MenuHooks menu_hooks = {};

static const char SEPARATOR_LABEL[] = "--------";

static void set_model(int model);

static void not_available(void) { showinfobox("not available in this version"); }

// ---- dialogs by code ----

struct DialogEntry {
    int code;
    void (*open)(void);
};
static DialogEntry dialogs[32]; // every dialog unit's codes
static int n_dialogs = 0;
static void (*open_dialog_before)(int code) = nullptr;

static void open_added_dialog(int code)
{
    for (int i = 0; i < n_dialogs; i++)
        if (dialogs[i].code == code) {
            dialogs[i].open();
            return;
        }
    if (open_dialog_before)
        open_dialog_before(code);
    else
        not_available();
}

void add_dialog(int code, void (*open)(void))
{
    if (menu_hooks.open_dialog != open_added_dialog) {
        open_dialog_before = menu_hooks.open_dialog;
        menu_hooks.open_dialog = open_added_dialog;
    }
    for (int i = 0; i < n_dialogs; i++)
        if (dialogs[i].code == code) {
            dialogs[i].open = open;
            return;
        }
    assert(n_dialogs < (int)(sizeof dialogs / sizeof dialogs[0]));
    dialogs[n_dialogs++] = {code, open};
}

static void open_dialog(int code)
{
    if (menu_hooks.open_dialog)
        menu_hooks.open_dialog(code);
    else
        not_available();
}

// ---- menu tree ----

struct MenuEntry {
    const char *label;
    int code;
};

static void add_entries(const MenuEntry *entries, int n)
{
    for (int i = 0; i < n; i++)
        glutAddMenuEntry(entries[i].label, entries[i].code);
}

#define ADD_ENTRIES(list) add_entries(list, (int)(sizeof list / sizeof list[0]))

// The Load menu: the file types of io/readers.C that have a label, a separator between groups.
static void add_load_entries(void)
{
    int n = 0;
    const FileType *types = file_types(&n);
    int group = 0;
    for (int i = 0; i < n; i++) {
        if (!types[i].menu_label)
            continue;
        if (group && types[i].menu_group != group)
            glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
        group = types[i].menu_group;
        glutAddMenuEntry(types[i].menu_label, types[i].code);
    }
}

static const MenuEntry geom_entries[] = {
    {"Atom", GEOM_ATOM},
    {"Distance", GEOM_DISTANCE},
    {"Angle", GEOM_ANGLE},
    {"Dihedral", GEOM_DIHEDRAL},
    {"Add dummy", GEOM_ADD_DUMMY},
    {"All distances", GEOM_ALL_DISTANCES},
    {"Remove values", GEOM_REMOVE_VALUES},
    {"Remove dummies", GEOM_REMOVE_DUMMIES},
    {"Match", GEOM_MATCH},
};

static const MenuEntry compute_entries[] = {
    {"Orbital", CALC_ORBITAL},   {"El. density", CALC_DENSITY},
    {"Spin density", CALC_SPIN}, {"Spin on atom", CALC_SPIN_ON_ATOM},
    {"MEP", CALC_MEP},           {"Fast surface", MENU_FAST_SURFACE},
    {"Connolly", MENU_CONNOLLY}, {"Adjust box", MENU_ADJUST_BOX},
};

static const MenuEntry animate_entries[] = {
    {"Frequency", MENU_ANIMATE_FREQUENCY},
    {"Series of coords", MENU_SERIES_OF_COORDS},
};

static const MenuEntry write_entries[] = {
    {"xyz (orig. orient.)", SAVE_XYZ_ORIG}, {"xyz (current orient.)", SAVE_XYZ_CURRENT},
    {"pdb (orig. orient.)", SAVE_PDB_ORIG}, {"pdb (current orient.)", SAVE_PDB_CURRENT},
    {SEPARATOR_LABEL, MENU_SEPARATOR},      {"Surface (sld)", SAVE_SLD},
    {"Surface dot (ms)", SAVE_MS},          {"Surface dot w. value", SAVE_DOTS_WITH_VALUE},
};

static const MenuEntry snap_entries[] = {
    {"RGB", SNAPSHOT_RGB},
    {"TIFF", SNAPSHOT_TIFF},
    {"TIFF LZW compressed", SNAPSHOT_TIFF_LZW},
    {"TIFF Packbits", SNAPSHOT_TIFF_PACKBITS},
    {"JPEG", SNAPSHOT_JPEG},
    {"PNG", SNAPSHOT_PNG},
};

void attach_menu(int menu_id)
{
    int current = glutGetWindow();
    if (mainwin > 0)
        glutSetWindow(mainwin);
    glutSetMenu(menu_id);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
    if (current > 0)
        glutSetWindow(current);
}

// ---- recent files ----

static int recent_menu_id = 0;
static std::vector<RecentFile> recent_list;

// The entries of the recent-files submenu, from the stored list; "(none)" when it is empty.
static void fill_recent_menu(void)
{
    if (!recent_menu_id)
        return;
    const int current = glutGetMenu();
    glutSetMenu(recent_menu_id);
    for (int n = glutGet(GLUT_MENU_NUM_ITEMS); n > 0; n--)
        glutRemoveMenuItem(n);
    recent_list = recent_files();
    if (recent_list.empty())
        glutAddMenuEntry("(none)", MENU_SEPARATOR);
    for (size_t i = 0; i < recent_list.size(); i++) {
        const std::string &path = recent_list[i].path;
        const std::string label =
            path.substr(path.rfind('/') + 1) + "  (" + recent_list[i].option + ")";
        glutAddMenuEntry(label.c_str(), MENU_RECENT_FILE + (int)i);
    }
    if (current > 0)
        glutSetMenu(current);
}

// Reads a recent file as its command-line option would.
static void recent_menu(int code)
{
    const int i = code - MENU_RECENT_FILE;
    if (code == MENU_SEPARATOR || i < 0 || i >= (int)recent_list.size()) {
        post_redisplay();
        return;
    }
    int format = -1;
    const int load = recent_file_code(recent_list[(size_t)i], &format);
    if (!load || recent_list[(size_t)i].path.size() >= sizeof filename) {
        post_redisplay();
        return;
    }
    if (format >= 0)
        xyzformat = format;
    snprintf(filename, sizeof filename, "%s", recent_list[(size_t)i].path.c_str());
    logprint("");
    log_printf("reading %s", recent_list[(size_t)i].option.c_str());
    update_logs();
    timer_cb(load);
}

void make_main_menu(void)
{
    key_commands = {set_model, Tgl_fullscreen, Tgl_manip_all, Tgl_depth, Tgl_idle, help_window};
    recent_menu_id = glutCreateMenu(recent_menu);
    fill_recent_menu();
    view_hooks.recent_files_changed = fill_recent_menu;
    int load_id = glutCreateMenu(load_menu);
    add_load_entries();
    glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
    glutAddSubMenu("recent files", recent_menu_id);
    // Tests only (ORVALIS_GLUI_GEOMETRY set): where the entry stands, counted from 0.
    if (getenv("ORVALIS_GLUI_GEOMETRY"))
        printf("menu-entry: Load|recent files|%d\n", glutGet(GLUT_MENU_NUM_ITEMS) - 1);
    int geom_id = glutCreateMenu(geom_menu);
    ADD_ENTRIES(geom_entries);
    int compute_id = glutCreateMenu(compute_menu);
    ADD_ENTRIES(compute_entries);
    int animate_id = glutCreateMenu(animate_menu);
    ADD_ENTRIES(animate_entries);
    int write_id = glutCreateMenu(write_menu);
    ADD_ENTRIES(write_entries);
    int snap_id = glutCreateMenu(snap_menu);
    ADD_ENTRIES(snap_entries);

    main_menu_id = glutCreateMenu(main_menu);
    glutAddSubMenu("Load", load_id);
    glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
    glutAddSubMenu("Geometry", geom_id);
    glutAddMenuEntry("Dipole moment", MENU_DIPOLE);
    glutAddMenuEntry("Labels", MENU_LABELS);
    glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
    glutAddSubMenu("Compute", compute_id);
    glutAddMenuEntry("Surface", MENU_SURFACE);
    glutAddMenuEntry("Frequency", MENU_FREQUENCY);
    glutAddSubMenu("Animate", animate_id);
    glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
    glutAddMenuEntry("Color", MENU_COLOR);
    glutAddMenuEntry("Texture", MENU_TEXTURE);
    glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
    glutAddSubMenu("Write", write_id);
    glutAddSubMenu("Snapshot", snap_id);
    glutAddMenuEntry("Render", MENU_RENDER);
    glutAddMenuEntry("Pop maininterface", MENU_POP_INTERFACE);
    glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
    glutAddMenuEntry("Done picking", MENU_DONE_PICKING);
    glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
    glutAddMenuEntry("Warranty", MENU_WARRANTY);
    glutAddMenuEntry(SEPARATOR_LABEL, MENU_SEPARATOR);
    glutAddMenuEntry("Quit", MENU_QUIT);

    truncF_menu_id = glutCreateMenu(truncF_menu);
    glutAddMenuEntry("Frequency", MENU_ANIMATE_FREQUENCY);
    glutAddMenuEntry("Pop maininterface", MENU_POP_INTERFACE);
    truncC_menu_id = glutCreateMenu(truncC_menu);
    glutAddMenuEntry("Series of coords", MENU_SERIES_OF_COORDS);
    glutAddMenuEntry("Pop maininterface", MENU_POP_INTERFACE);
    truncB_menu_id = glutCreateMenu(truncB_menu);
    glutAddMenuEntry("Adjust box", MENU_ADJUST_BOX);
    glutAddSubMenu("Compute", compute_id);
    glutAddMenuEntry("Pop maininterface", MENU_POP_INTERFACE);

    attach_menu(main_menu_id);
}

// ---- callbacks ----

static void pop_interface(void)
{
    if (menu_hooks.pop_interface)
        menu_hooks.pop_interface();
    else
        not_available();
}

static void print_warranty(void)
{
    printf("\nOrvalis comes with ABSOLUTELY NO WARRANTY. It is distributed in the hope\n"
           "that it will be useful, but without any warranty; without even the implied\n"
           "warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. The entire\n"
           "risk as to the quality and performance of the program is with you.\n\n");
    fflush(stdout);
}

void main_menu(int code)
{
    switch (code) {
        case MENU_DIPOLE:
        case MENU_LABELS:
        case MENU_SURFACE:
        case MENU_FREQUENCY:
        case MENU_COLOR:
        case MENU_TEXTURE:
        case MENU_RENDER:
            open_dialog(code);
            break;
        case MENU_POP_INTERFACE:
            pop_interface();
            break;
        case MENU_DONE_PICKING:
            if (actualmol) {
                if (menu_hooks.end_picking)
                    menu_hooks.end_picking();
                else
                    picking_mode = 0;
            }
            break;
        case MENU_WARRANTY:
            print_warranty();
            break;
        case MENU_QUIT:
            Quit();
            break;
        default: // separators
            break;
    }
    post_redisplay();
}

void load_menu(int code)
{
    if (code == LOAD_XYZ) {
        action_key = code;
        xyzformat_interf();
    } else if (code == LOAD_OBABEL) {
        if (have_obabel())
            file_select(code, obabel_extensions());
        else
            showinfobox(OBABEL_MISSING);
    } else if (const FileOperation *op = find_file_operation(code)) {
        file_select(code, op->ext);
    }
    post_redisplay();
}

static int count_molecules(void)
{
    int n = 0;
    for (Mol *m = firstmol; m; m = m->next)
        n++;
    return n;
}

void geom_menu(int code)
{
    if (code == MENU_SEPARATOR) {
        post_redisplay();
        return;
    }
    if (!actualmol) {
        logprint("No molecule loaded");
        update_logs();
        post_redisplay();
        return;
    }
    const char *picking = nullptr;
    switch (code) {
        case GEOM_ATOM:
            picking = "Show atomic data";
            break;
        case GEOM_DISTANCE:
            picking = "Measure distances";
            break;
        case GEOM_ANGLE:
            picking = "Measure angles";
            break;
        case GEOM_DIHEDRAL:
            picking = "Measure dihedral angles";
            break;
        case GEOM_ADD_DUMMY:
            picking = "Add dummy atom";
            break;
        case GEOM_MATCH:
            if (count_molecules() < 2) {
                showinfobox("need two molecules to make a match!");
                break;
            }
            picking = "Match two molecules";
            break;
        case GEOM_ALL_DISTANCES:
            logprint("Measure all distances");
            if (menu_hooks.measure_all_distances)
                menu_hooks.measure_all_distances();
            else
                not_available();
            break;
        case GEOM_REMOVE_VALUES:
            logprint("Remove all values");
            remove_values();
            break;
        case GEOM_REMOVE_DUMMIES:
            if (menu_hooks.remove_dummies)
                menu_hooks.remove_dummies();
            else
                not_available();
            logprint("Remove dummy atoms");
            break;
    }
    if (picking) {
        logprint(picking);
        if (menu_hooks.start_picking)
            menu_hooks.start_picking(code);
        else
            not_available();
    }
    update_interface_flags();
    update_logs();
    post_redisplay();
}

static int has_orbitals(const Mol *mol)
{
    return mol && mol->alphaOrbital && mol->nMolecularOrbitals > 0;
}

// Whether the basis the orbitals are written in was read: an output whose basis listing is
// missing (a semi-empirical GAMESS run prints none) still gives orbitals, which would evaluate
// to zero everywhere. ADF orbitals are evaluated outside, so they need none here.
static int has_basis(const Mol *mol)
{
    const int kind = mol->alphaOrbital[0].flag;
    const int gaussian = kind == WF_GAUSSIAN || kind == WF_GAMESS || kind == WF_HONDO;
    const int slater = kind == WF_SLATER || kind == WF_PRDDO || kind == WF_MOS || kind == WF_ZINDO;
    if (!gaussian && !slater)
        return 1;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        if (gaussian ? a->firstshell != nullptr : a->firstslater != nullptr)
            return 1;
    return 0;
}

const char *compute_precondition(int code, const Mol *mol)
{
    if (!mol)
        return "No molecule loaded";
    switch (code) {
        case CALC_ORBITAL:
        case CALC_DENSITY:
        case CALC_SPIN:
        case CALC_SPIN_ON_ATOM:
        case CALC_MEP:
            if (!has_orbitals(mol))
                return "Load an output-file first";
            if (!has_basis(mol))
                return "No basis set for the orbitals";
            if ((code == CALC_SPIN || code == CALC_SPIN_ON_ATOM) && !mol->betaDensity &&
                !(mol->alphaBeta && mol->betaOrbital) && mol->nAlpha == mol->nBeta)
                return "No spin density";
            return nullptr;
        default:
            return nullptr;
    }
}

void compute_menu(int code)
{
    if (code == MENU_SEPARATOR) {
        post_redisplay();
        return;
    }
    if (const char *why = compute_precondition(code, actualmol)) {
        logprint(why);
        update_logs();
        post_redisplay();
        return;
    }
    switch (code) {
        case CALC_ORBITAL:
            action_key = code;
            select_mo(actualmol);
            break;
        case CALC_DENSITY:
        case CALC_SPIN:
        case CALC_SPIN_ON_ATOM:
        case CALC_MEP:
            action_key = code;
            open_dialog(code);
            break;
        case MENU_FAST_SURFACE:
            if (menu_hooks.fast_surface)
                menu_hooks.fast_surface();
            else
                fast_surf();
            update_logs();
            break;
        case MENU_CONNOLLY:
        case MENU_ADJUST_BOX:
            open_dialog(code);
            break;
    }
    post_redisplay();
}

void animate_menu(int code)
{
    if (!actualmol) {
        logprint("No molecule loaded");
        update_logs();
    } else if (code == MENU_ANIMATE_FREQUENCY || code == MENU_SERIES_OF_COORDS) {
        open_dialog(code);
    }
    post_redisplay();
}

void write_menu(int code)
{
    if (const FileOperation *op = find_file_operation(code)) {
        action_key = code;
        file_select(code, op->ext);
    }
    post_redisplay();
}

void snap_menu(int code)
{
    const FileOperation *op = find_file_operation(code);
    if (!op) {
        post_redisplay();
        return;
    }
    // The picture is taken before the browser covers the window.
    if (menu_hooks.snapshot)
        menu_hooks.snapshot();
    imgx = xsize;
    imgy = ysize;
    action_key = code;
    file_select(code, op->ext);
    post_redisplay();
}

// The short menus: the dialog that replaced the main menu (`own`), or the control panel.
static void short_menu(int code, int own)
{
    if (code == own)
        open_dialog(code);
    else if (code == MENU_POP_INTERFACE)
        pop_interface();
    post_redisplay();
}

void truncF_menu(int code) { short_menu(code, MENU_ANIMATE_FREQUENCY); }
void truncC_menu(int code) { short_menu(code, MENU_SERIES_OF_COORDS); }
void truncB_menu(int code) { short_menu(code, MENU_ADJUST_BOX); }

// ---- quick actions ----

static void set_model(int model)
{
    choose_model(model);
    if (menu_hooks.set_model_radio)
        menu_hooks.set_model_radio(model);
    post_redisplay();
}

void Set_wire(void) { set_model(0); }
void Set_stick(void) { set_model(1); }
void Set_ball_and_stick(void) { set_model(2); }
void Set_spacefill(void) { set_model(3); }

// Whether the main window fills the screen, and where it was before. Window state: it goes
// with the window and is never reset.
static struct FullScreen {
    int full = 0;
    int x = 0, y = 0, w = 0, h = 0;
} fullscreen;

void Tgl_fullscreen(void)
{
    FullScreen &f = fullscreen;
    int current = glutGetWindow();
    if (mainwin > 0)
        glutSetWindow(mainwin);
    if (!f.full) {
        f.x = glutGet(GLUT_WINDOW_X);
        f.y = glutGet(GLUT_WINDOW_Y);
        f.w = glutGet(GLUT_WINDOW_WIDTH);
        f.h = glutGet(GLUT_WINDOW_HEIGHT);
        glutPopWindow();
        glutFullScreen();
    } else {
        glutReshapeWindow(f.w, f.h);
        glutPositionWindow(f.x, f.y);
    }
    f.full = !f.full;
    if (current > 0)
        glutSetWindow(current);
}

void Tgl_depth(void) { bit.depthcue = !bit.depthcue; }

void Tgl_manip_all(void)
{
    if (bit.manip_all) {
        reset_globals();
        bit.manip_all = 0;
    } else {
        bit.manip_all = 1;
    }
}

// The one idle function that is due: animation, else the spin, else none.
static void (*due_idle(void))(void)
{
    if (menu_hooks.animation_idle)
        if (void (*f)(void) = menu_hooks.animation_idle())
            return f;
    return spinning ? idle_spin : nullptr;
}

void Set_glui_idle(void)
{
    if (glui_idle_setter)
        glui_idle_setter(due_idle());
    else
        glutIdleFunc(due_idle());
}

void Set_glut_idle(void)
{
    if (glui_idle_setter)
        glui_idle_setter(nullptr);
    glutIdleFunc(due_idle());
}

void Tgl_idle(void)
{
    bit.tgl_idle = !bit.tgl_idle;
    if (bit.tgl_idle)
        Set_glui_idle();
    else
        Set_glut_idle();
    update_logs();
}

// Copies one drawing flag of `bit` to the current surface; when it was switched on, the flags
// that exclude it are cleared in `bit` and on the surface.
static void surface_flag(int Bit::*flag, int Surface::*own, std::initializer_list<int Bit::*> bits,
                         std::initializer_list<int Surface::*> owns)
{
    if (actualsurf)
        actualsurf->*own = bit.*flag;
    if (bit.*flag) {
        for (int Bit::*b : bits)
            bit.*b = 0;
        if (actualsurf)
            for (int Surface::*s : owns)
                actualsurf->*s = 0;
    }
    post_redisplay();
}

void Set_surf_transp(void)
{
    surface_flag(&Bit::surf_transp, &Surface::surf_transp, {&Bit::dot_surf, &Bit::chickenwire},
                 {&Surface::dot_surf, &Surface::chickenwire});
}

void Set_chickenwire(void)
{
    surface_flag(&Bit::chickenwire, &Surface::chickenwire,
                 {&Bit::flatshade, &Bit::dot_surf, &Bit::surf_transp},
                 {&Surface::flatshade, &Surface::dot_surf, &Surface::surf_transp});
}

void Set_dot_surface(void)
{
    surface_flag(&Bit::dot_surf, &Surface::dot_surf,
                 {&Bit::flatshade, &Bit::chickenwire, &Bit::surf_transp},
                 {&Surface::flatshade, &Surface::chickenwire, &Surface::surf_transp});
}

void Set_flatshade(void)
{
    surface_flag(&Bit::flatshade, &Surface::flatshade, {&Bit::dot_surf, &Bit::chickenwire},
                 {&Surface::dot_surf, &Surface::chickenwire});
}

void Quit(void) { open_dialog(MENU_QUIT); }
