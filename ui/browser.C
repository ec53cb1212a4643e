// ui/browser.C: the file browser and the orbital and frequency selectors. The browser lists
// `actual_directory` (the process's working directory follows it) and hands the chosen name to
// file_action; names go to the file system only, never to a shell. Every index a list returns
// is checked against the lines it holds.
#include "ui/browser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <GL/freeglut.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/alloc.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/dispatch.h"
#include "io/selectors.h"
#include "platform/mui/mui.h"
#include "platform/places.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/plots.h"

int filewin = 0, orbwin = 0, freqwin = 0;
int winposition[2] = {20, 80}; // the interface window's creation puts it beside that window
char **filelist = nullptr;
int selectedfile = -1;
Mol *molptr = nullptr;
char **orblist = nullptr, **freqlist = nullptr;
int o_nlines = 0, o_choice = -1, f_nlines = 0, f_choice = -1;

enum { BROWSER_UI = 1, ORBITAL_UI = 2, FREQUENCY_UI = 3 };

#define N_FILTER_LABELS 10
#define LIST_SLOTS      22

static muiObject *dir_label, *filter_button, *filter_labels[N_FILTER_LABELS];
static muiObject *file_tl, *file_vs, *file_tb;
static muiObject *orb_tl, *orb_vs, *freq_tl, *freq_vs;
static struct BrowserState {
    Mol *freqmol = nullptr; // molecule whose vibrations are listed
    int listed_ok = 0;      // a directory has been listed
} state;

void reset_browser_state(void) { state = BrowserState(); }

// ---- windows ----

static void make_current_main(void)
{
    if (mainwin > 0)
        glutSetWindow(mainwin);
}

static const char *title_of(const int *window)
{
    return window == &filewin ? "file browser"
                              : (window == &orbwin ? "select orbital" : "select frequency");
}

static void close_window(int *window)
{
    int w = *window;
    *window = 0; // the close callback sees the window as gone
    if (w <= 0)
        return;
    glutSetWindow(w);
    remember_window_place(title_of(window));
    muiForgetWindow(w);
    make_current_main();
    glutDestroyWindow(w);
}

static void browser_cancel(void);
static void orbital_cancel(void);
static void frequency_cancel(void);

// The browser's or a selector's window closed by the window manager: its place kept, its
// widgets forgotten, then cancelled as its "Cancel" would.
static void window_closed(int *window, const char *title, void (*cancel)(void))
{
    if (!*window)
        return;
    remember_window_place(title);
    muiForgetWindow(*window);
    *window = 0;
    cancel();
}

static void browser_closed(void) { window_closed(&filewin, "file browser", browser_cancel); }
static void orbital_closed(void) { window_closed(&orbwin, "select orbital", orbital_cancel); }
static void frequency_closed(void)
{
    window_closed(&freqwin, "select frequency", frequency_cancel);
}

static void open_window(int *window, const char *title, int uilist, void (*closed)(void))
{
    if (*window > 0) {
        glutSetWindow(*window);
        glutShowWindow();
        glutPopWindow();
        glutPostRedisplay();
        return;
    }
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(BROWSER_WIDTH, BROWSER_HEIGHT);
    int x = winposition[0], y = winposition[1];
    place_window(title, BROWSER_WIDTH, BROWSER_HEIGHT, &x, &y);
    glutInitWindowPosition(x, y);
    *window = glutCreateWindow(title);
    muiInit();
    muiAttachUIList(uilist);
    glutCloseFunc(closed);
}

void makefilewin(void) { open_window(&filewin, "file browser", BROWSER_UI, browser_closed); }
void makeorbwin(void) { open_window(&orbwin, "select orbital", ORBITAL_UI, orbital_closed); }
void makefreqwin(void)
{
    open_window(&freqwin, "select frequency", FREQUENCY_UI, frequency_closed);
}

// ---- lines ----

static int count_lines(char **lines)
{
    int n = 0;
    while (lines && lines[n])
        n++;
    return n;
}

// ---- directory listing ----

void pwd(void)
{
    char here[ORVALIS_PATH_MAX];
    if (!getcwd(here, sizeof here)) {
        showinfobox("cannot read the current directory\n(path too long?)");
        return;
    }
    copy_text(actual_directory, sizeof actual_directory, here);
}

// A compressed file is listed with its type: "1abc.cif.gz" under ".cif".
static int has_extension(const char *name, const char *ext)
{
    size_t n = strlen(name), e = strlen(ext);
    if (n > 3 && strcmp(name + n - 3, ".gz") == 0 && strcmp(ext, ".gz") != 0)
        n -= 3;
    return n >= e && strncmp(name + n - e, ext, e) == 0;
}

void ls(void)
{
    DIR *dir = opendir(actual_directory);
    if (!dir) {
        copy_text(actual_directory, sizeof actual_directory, starting_directory);
        dir = opendir(actual_directory);
        if (!dir) {
            logprint("bad directory!");
            return;
        }
    }
    free_lines(filelist);
    int slots = LIST_SLOTS, n = 0;
    filelist = (char **)mem_calloc((size_t)slots + 1, sizeof(char *));
    if (!filelist) {
        showinfobox("Can't allocate string-pointer");
        closedir(dir);
        return;
    }
    if (chdir(actual_directory) != 0)
        logprint("bad directory!");
    int filter = muiGetActive(filter_button) && file_select_pattern && file_select_pattern[0];
    struct dirent *entry;
    while ((entry = readdir(dir)) != nullptr) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        int is_dir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            is_dir = fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (filter && !is_dir) {
            int match = 0;
            for (const char **ext = file_select_pattern; *ext && !match; ext++)
                match = has_extension(name, *ext);
            if (!match)
                continue;
        }
        if (n == slots) {
            char **grown = (char **)mem_realloc(filelist, ((size_t)slots * 2 + 1) * sizeof(char *));
            if (!grown) {
                showinfobox("Can't allocate string-pointer");
                break;
            }
            filelist = grown;
            slots *= 2;
        }
        size_t len = strlen(name);
        char *line = (char *)mem_alloc(len + 2);
        if (!line) {
            showinfobox("Can't allocate string-pointer");
            break;
        }
        memcpy(line, name, len);
        line[len] = is_dir ? SEPARATOR[0] : '\0';
        line[len + 1] = '\0';
        filelist[n++] = line;
    }
    filelist[n] = nullptr;
    closedir(dir);
    qsort(filelist, (size_t)n, sizeof(char *), [](const void *a, const void *b) {
        return strcmp(*(char *const *)a, *(char *const *)b);
    });
    state.listed_ok = 1;
}

// The listing into the widgets: lines, directory label, top of the list, no selection.
static void show_listing(void)
{
    muiSetTLStrings(file_tl, filelist);
    muiSetVSValue(file_vs, 1.0f);
    muiSetTLTop(file_tl, 1.0f);
    muiChangeLabel(dir_label, adjstr(actual_directory));
    if (state.listed_ok)
        selectedfile = 0;
    redisplay_if_open(filewin);
}

int cd(const char *path)
{
    if (!path || chdir(path) != 0) {
        std::string text = std::string("cannot open:\n") + (path ? path : "") + " !";
        showinfobox(text.c_str());
        return -1;
    }
    pwd();
    ls();
    show_listing();
    return 0;
}

// ---- browser callbacks ----

static void browser_cancel(void)
{
    action_key = 0;
    close_window(&filewin);
    set_main_panel_enabled(1);
    release_snapshot_pixels();
}

// Closes the browser and hands `name` to the dispatcher.
static void browser_accept(const std::string &name)
{
    close_window(&filewin);
    file_action(name.c_str());
}

static void enter_directory(std::string name)
{
    while (name.size() > 1 && name.back() == SEPARATOR[0])
        name.pop_back();
    if (cd(name.c_str()) == 0)
        muiClearTBString(file_tb);
}

static void filter_cb(muiObject *, enum muiCons event)
{
    if (event == MUI_BUTTON_PRESS)
        cd(".");
}

static void file_slider_cb(muiObject *, enum muiCons event)
{
    if (event == MUI_SLIDER_RETURN || event == MUI_SLIDER_THUMB || event == MUI_SLIDER_SCROLLUP ||
        event == MUI_SLIDER_SCROLLDOWN) {
        muiSetTLTop(file_tl, muiGetVSVal(file_vs));
        glutPostRedisplay();
    }
}

static void file_list_cb(muiObject *, enum muiCons event)
{
    int item = muiGetTLSelectedItem(file_tl);
    if (item < 0 || item >= count_lines(filelist))
        return;
    selectedfile = item;
    std::string name = filelist[item];
    if (event == MUI_TEXTLIST_RETURN) {
        muiSetTBString(file_tb, name.c_str());
    } else if (event == MUI_TEXTLIST_RETURN_CONFIRM) {
        if (name.back() == SEPARATOR[0]) {
            enter_directory(name);
        } else {
            muiSetTBString(file_tb, name.c_str());
            browser_accept(name);
        }
    }
}

static int is_enterable_directory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, X_OK) == 0;
}

static void accept_cb(muiObject *, enum muiCons event)
{
    if (event != MUI_BUTTON_PRESS || selectedfile == -1)
        return;
    std::string text = muiGetTBString(file_tb);
    if (text.empty())
        return;
    // A directory, with or without its trailing separator, is opened in the browser.
    if (text.back() == SEPARATOR[0] || is_enterable_directory(text.c_str()))
        enter_directory(text);
    else
        browser_accept(text);
}

static void textbox_cb(muiObject *, enum muiCons event)
{
    if (event != MUI_TEXTBOX_RETURN)
        return;
    std::string text = muiGetTBString(file_tb);
    if (text.empty())
        return;
    if (is_enterable_directory(text.c_str())) {
        if (cd(text.c_str()) == 0)
            muiClearTBString(file_tb);
        return;
    }
    size_t cut = text.rfind(SEPARATOR[0]);
    if (cut == std::string::npos) {
        browser_accept(text);
        return;
    }
    std::string file = text.substr(cut + 1);
    std::string dir;
    if (text[0] == SEPARATOR[0])
        dir = cut == 0 ? std::string(SEPARATOR) : text.substr(0, cut);
    else
        dir = std::string(actual_directory) + SEPARATOR + text.substr(0, cut);
    if (file.empty()) {
        showinfobox(("cannot open:\n" + text + " !").c_str());
        return;
    }
    if (dir.size() >= sizeof actual_directory) {
        showinfobox("File path too long !");
        return;
    }
    copy_text(actual_directory, sizeof actual_directory, dir.c_str());
    browser_accept(file);
}

static muiObject *button(int uilist, int xmin, int xmax, int ymin, int ymax, const char *text,
                         muiCallback callback)
{
    muiObject *b = muiNewButton(xmin, xmax, ymin, ymax);
    muiLoadButton(b, text);
    muiSetCallback(b, callback);
    muiAddToUIList(uilist, b);
    return b;
}

// The buttons that run one action when pressed (of the file browser and the selectors), as
// their widgets are made at start-up.
static const int MAX_PRESS_BUTTONS = 8;
static struct {
    muiObject *button;
    void (*action)(void);
} press_buttons[MAX_PRESS_BUTTONS];
static int n_press_buttons = 0;

static void press_cb(muiObject *obj, enum muiCons event)
{
    if (event != MUI_BUTTON_PRESS)
        return;
    for (int i = 0; i < n_press_buttons; i++)
        if (press_buttons[i].button == obj) {
            press_buttons[i].action();
            return;
        }
}

// A button of `uilist` that runs `action` when pressed.
static muiObject *press_button(int uilist, int xmin, int xmax, int ymin, int ymax, const char *text,
                               void (*action)(void))
{
    muiObject *b = button(uilist, xmin, xmax, ymin, ymax, text, press_cb);
    if (n_press_buttons < MAX_PRESS_BUTTONS)
        press_buttons[n_press_buttons++] = {b, action};
    return b;
}

static void list_with_slider(int uilist, muiObject **tl, muiObject **vs, muiCallback list_cb,
                             muiCallback slider_cb)
{
    *tl = muiNewTextList(120, 80, 370, LIST_SLOTS);
    muiSetCallback(*tl, list_cb);
    muiAddToUIList(uilist, *tl);
    int ymax = 0;
    muiGetObjectSize(*tl, nullptr, nullptr, nullptr, &ymax);
    *vs = muiNewVSlider(372, 80, ymax, 0, 10);
    muiSetVSValue(*vs, 1.0f);
    muiSetVSArrowDelta(*vs, 5);
    muiSetCallback(*vs, slider_cb);
    muiAddToUIList(uilist, *vs);
}

// A selector: its title and column header at the top, the list with its slider, "Accept" and
// "Cancel" below.
static void selector_gui(int uilist, const char *title, int header_x, const char *header,
                         muiObject **tl, muiObject **vs, muiCallback list_cb, muiCallback slider_cb,
                         void (*accept)(void), void (*cancel)(void))
{
    muiNewUIList(uilist);
    muiAddToUIList(uilist, muiNewBoldLabel(10, 475, title));
    muiAddToUIList(uilist, muiNewLabel(header_x, 475, header));
    list_with_slider(uilist, tl, vs, list_cb, slider_cb);
    press_button(uilist, 130, 230, 9, 34, "Accept", accept);
    press_button(uilist, 250, 350, 9, 34, "Cancel", cancel);
}

// The lines of a selector into its list, shown from the top.
static void show_lines(muiObject *tl, muiObject *vs, char **lines)
{
    muiSetTLStrings(tl, lines);
    muiSetVSValue(vs, 1.0f);
    muiSetTLTop(tl, 1.0f);
}

void show_file_browser(void)
{
    const char **pattern = file_select_pattern;
    int n = 0;
    for (int i = 0; i < N_FILTER_LABELS; i++) {
        const char *ext = pattern && n == i && pattern[i] ? pattern[i] : "";
        if (*ext)
            n++;
        muiChangeLabel(filter_labels[i], ext);
    }
    muiSetTBString(file_tb, pattern && pattern[0] ? pattern[0] : "");
    ls();
    show_listing();
    makefilewin();
}

static void enable_main_panel(void) { set_main_panel_enabled(1); }

// The dispatcher found the output file: the question goes on with the operation's code.
static void ask_overwrite(int code, const char *path)
{
    action_key = code;
    select_overwrite_file(path);
}

void makebrowsergui(void)
{
    muiNewUIList(BROWSER_UI);
    muiAddToUIList(BROWSER_UI, muiNewBoldLabel(10, 475, "Directory:"));
    dir_label = muiNewLabel(80, 475, "./");
    muiAddToUIList(BROWSER_UI, dir_label);
    muiAddToUIList(BROWSER_UI, muiNewBoldLabel(10, 430, "Set directory:"));
    press_button(BROWSER_UI, 10, 100, 390, 415, "Up", [] { cd(".."); });
    press_button(BROWSER_UI, 10, 100, 355, 380, "Original", [] { cd(starting_directory); });
    filter_button = muiNewTinyRadioButton(10, 320);
    muiLoadButton(filter_button, "Filter:");
    muiSetActive(filter_button, 1);
    muiSetCallback(filter_button, filter_cb);
    muiAddToUIList(BROWSER_UI, filter_button);
    for (int i = 0; i < N_FILTER_LABELS; i++) {
        filter_labels[i] = muiNewLabel(30, 305 - 15 * i, "");
        muiAddToUIList(BROWSER_UI, filter_labels[i]);
    }
    list_with_slider(BROWSER_UI, &file_tl, &file_vs, file_list_cb, file_slider_cb);
    file_tb = muiNewTextbox(120, 370, 390);
    muiSetCallback(file_tb, textbox_cb);
    muiAddToUIList(BROWSER_UI, file_tb);
    muiAddToUIList(BROWSER_UI, muiNewBoldLabel(10, 50, "Open File/Path:"));
    button(BROWSER_UI, 130, 230, 9, 34, "Accept", accept_cb);
    press_button(BROWSER_UI, 250, 350, 9, 34, "Cancel", browser_cancel);

    file_dialog_hooks.show_browser = show_file_browser;
    file_dialog_hooks.ask_overwrite = ask_overwrite;
    if (!calc_view_hooks.action_key)
        calc_view_hooks.action_key = &action_key;
    if (!calc_view_hooks.enable_main_panel)
        calc_view_hooks.enable_main_panel = enable_main_panel;
    if (!starting_directory[0]) {
        char here[ORVALIS_PATH_MAX];
        if (getcwd(here, sizeof here))
            copy_text(starting_directory, sizeof starting_directory, here);
    }
    if (!actual_directory[0])
        copy_text(actual_directory, sizeof actual_directory, starting_directory);
    cd(actual_directory);
}

// ---- orbital selector ----

static int mol_in_list(const Mol *mol)
{
    for (Mol *m = firstmol; m; m = m->next)
        if (m == mol)
            return 1;
    return 0;
}

static void release_orbital_lines(void)
{
    free_lines(orblist);
    orblist = nullptr;
    o_nlines = 0;
    o_choice = -1;
    muiSetTLStrings(orb_tl, nullptr);
}

static void orbital_cancel(void)
{
    action_key = 0;
    close_levels_window();
    close_window(&orbwin);
    set_main_panel_enabled(1);
    release_orbital_lines();
}

static void orbital_accept(void)
{
    if (o_choice < 0 || o_choice >= o_nlines)
        return;
    Mol *mol = molptr;
    int beta = 0;
    int index = mol_in_list(mol) ? orbital_of_line(mol, o_choice, &beta) : -1;
    close_levels_window();
    close_window(&orbwin);
    release_orbital_lines();
    if (index < 0) {
        action_key = 0;
        set_main_panel_enabled(1);
        return;
    }
    molOrb = beta ? &mol->betaOrbital[index] : &mol->alphaOrbital[index];
    logprint("");
    if (mol->alphaBeta && mol->betaOrbital)
        log_printf("you selected orbital %d %s", index + mol->firstOrbital,
                   beta ? "beta" : "alpha");
    else
        log_printf("you selected orbital %d", index + mol->firstOrbital);
    update_logs();
    action_key = CALC_ORBITAL;
    file_select(CALC_ORBITAL, macu_ext);
}

int orbital_selector_choice(int *index, int *beta)
{
    *index = -1;
    *beta = 0;
    if (orbwin <= 0 || o_choice < 0 || !mol_in_list(molptr))
        return 0;
    *index = orbital_of_line(molptr, o_choice, beta);
    return *index >= 0;
}

void orbital_selector_choose(int index, int beta, int accept)
{
    if (orbwin <= 0 || !mol_in_list(molptr) || index < 0 || index >= molptr->nMolecularOrbitals)
        return;
    const int spins = molptr->alphaBeta && molptr->betaOrbital ? 2 : 1;
    const int line = index * spins + (spins == 2 && beta ? 1 : 0);
    if (line >= o_nlines)
        return;
    o_choice = line;
    muiSetTLSelectedItem(orb_tl, line);
    redisplay_if_open(orbwin);
    log_printf("level of orbital %d%s chosen", index + molptr->firstOrbital,
               spins == 2 ? (beta ? " beta" : " alpha") : "");
    update_logs();
    if (accept)
        orbital_accept();
}

static void orb_list_cb(muiObject *, enum muiCons event)
{
    int item = muiGetTLSelectedItem(orb_tl);
    if (item < 0 || item >= o_nlines)
        return;
    o_choice = item;
    redraw_levels_window();
    if (event == MUI_TEXTLIST_RETURN_CONFIRM)
        orbital_accept();
}

static void orb_slider_cb(muiObject *, enum muiCons)
{
    muiSetTLTop(orb_tl, muiGetVSVal(orb_vs));
    glutPostRedisplay();
}

void makeorbgui(void)
{
    selector_gui(ORBITAL_UI, "Select Orbital:", 140, "MO       Eigenvalue      Occupation", &orb_tl,
                 &orb_vs, orb_list_cb, orb_slider_cb, orbital_accept, orbital_cancel);
}

void select_mo(Mol *mol)
{
    release_orbital_lines();
    molptr = mol;
    orblist = orbital_lines(mol, &o_nlines);
    if (!orblist)
        return;
    show_lines(orb_tl, orb_vs, orblist);
    makeorbwin();
    open_levels_window(mol);
    set_main_panel_enabled(0);
}

// ---- frequency selector ----

static void release_frequency_lines(void)
{
    free_lines(freqlist);
    freqlist = nullptr;
    f_nlines = 0;
    f_choice = -1;
    muiSetTLStrings(freq_tl, nullptr);
}

static void frequency_cancel(void)
{
    action_key = 0;
    if (state.freqmol && mol_in_list(state.freqmol))
        state.freqmol->freq_arrow = nullptr;
    actualvib = nullptr;
    set_freq_dialog_text("no frequency selected");
    close_window(&freqwin);
    release_frequency_lines();
    state.freqmol = nullptr;
    post_redisplay();
}

static void frequency_accept(void)
{
    if (f_choice < 0 || f_choice >= f_nlines)
        return;
    Mol *mol = state.freqmol;
    int choice = mol_in_list(mol) ? vibration_of_line(mol, f_choice) : -1;
    close_window(&freqwin);
    release_frequency_lines();
    state.freqmol = nullptr;
    if (choice >= 0)
        choose_vibration(mol, choice);
}

void choose_vibration(Mol *mol, int choice)
{
    if (!mol_in_list(mol) || !mol->vibration || choice < 0 || choice >= mol->n_frequencies)
        return;
    Vibration *vib = &mol->vibration[choice];
    mol->freq_arrow = vib;
    actualvib = vib;
    char text[64];
    snprintf(text, sizeof text, "%5.0f/cm %.5s", vib->frequency, vib->type);
    set_freq_dialog_text(text);
    logprint("");
    log_printf("freq %3d %5.0f/cm selected", choice + 1, vib->frequency);
    update_logs();
    redraw_spectrum_window();
    post_redisplay();
}

static void freq_list_cb(muiObject *, enum muiCons event)
{
    int item = muiGetTLSelectedItem(freq_tl);
    if (item < 0 || item >= f_nlines)
        return;
    f_choice = item;
    if (event == MUI_TEXTLIST_RETURN_CONFIRM)
        frequency_accept();
}

static void freq_slider_cb(muiObject *, enum muiCons)
{
    muiSetTLTop(freq_tl, muiGetVSVal(freq_vs));
    glutPostRedisplay();
}

void makefreqgui(void)
{
    selector_gui(FREQUENCY_UI, "Select Frequency:", 147, "No        1/cm        Symmetry", &freq_tl,
                 &freq_vs, freq_list_cb, freq_slider_cb, frequency_accept, frequency_cancel);
}

void select_vib(void)
{
    release_frequency_lines();
    state.freqmol = actualmol;
    freqlist = frequency_lines(state.freqmol, &f_nlines);
    if (!freqlist) {
        state.freqmol = nullptr;
        return;
    }
    show_lines(freq_tl, freq_vs, freqlist);
    makefreqwin();
}
