// ui/interface.C: the interface window (current molecule, scrolling log), the green note and
// the information box, and the hooks that let the rest of the program reach them.
// The window's y grows downwards; the log ring itself lives in core/log.C.
#include "ui/interface.h"

#include "render/models.h"
#include "render/scene.h"
#include "render/text.h"

#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "platform/glui/glui.h"
#include "platform/places.h"
#include "ui/browser.h"
#include "ui/mainpanel.h"
#include "ui/mainwin.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>
#include <cstring>
#include <string>

int maininterfwin = 0;
GLUI *infoglui = nullptr;
GLUI_Control *infotext[5];
int topbar[2] = {520, 540};
int bottombar[2] = {625, 645};
int oy = 0;
char active_mol_nbr[12];
char active_mol_name[30];

// The width the window was made with: it never gets narrower, even when the main window grows
// past the space the two windows were laid out for.
static int created_width = 0;

static int interface_width(void)
{
    int w = 968 - xorig - xsize;
    return w > created_width ? w : created_width;
}

void logstring(int x, int y, const char *text)
{
    glRasterPos2i(x, y);
    // The window is laid out for 12-point Helvetica, 15 pixels a line: DejaVu Sans, which is
    // wider, at 11 pixels takes about the same room.
    if (text_draw(11, text))
        return;
    for (const char *c = text; *c; ++c)
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, *c);
}

// Number and shown file name of the current molecule.
static void active_molecule_header(void)
{
    int nbr = mol_index(actualmol);
    snprintf(active_mol_nbr, sizeof active_mol_nbr, "%2d", nbr);
    if (!actualmol) {
        snprintf(active_mol_name, sizeof active_mol_name, "empty");
        return;
    }
    if (!actualmol->filename) {
        snprintf(active_mol_name, sizeof active_mol_name, "file name unknown!");
        return;
    }
    const char *base = actualmol->filename;
    for (const char *c = actualmol->filename; *c; ++c)
        if (*c == '\\' || *c == '/')
            base = c + 1;
    if (strlen(base) < 30)
        snprintf(active_mol_name, sizeof active_mol_name, "%s", base);
    else
        snprintf(active_mol_name, sizeof active_mol_name, "%.26s...", base);
}

// The window's whole picture into the current draw buffer.
static void draw_interface_contents(void)
{
    active_molecule_header();
    glClear(GL_COLOR_BUFFER_BIT);

    glColor3f(0.0f, 0.0f, 0.6f);
    logstring(10, 455, "actual molecule");
    glColor3f(0.0f, 0.0f, 0.0f);
    logstring(15, 475, "No.");
    logstring(15, 490, active_mol_nbr);
    logstring(60, 475, "file name");
    logstring(60, 490, active_mol_name);

    glColor3f(0.0f, 0.3f, 0.0f);
    if (picking_mode)
        logstring(150, 455, "picking mode");
    if (bit.tgl_idle)
        logstring(170, 475, "GLUI Idle");

    // Engraved separator.
    int w = glutGet(GLUT_WINDOW_WIDTH);
    float x0 = 0.05f * (float)w, x1 = 0.95f * (float)w;
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    glColor3f(0.5f, 0.5f, 0.5f);
    glVertex2f(x0, 504.5f);
    glVertex2f(x1, 504.5f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex2f(x0, 505.5f);
    glVertex2f(x1, 505.5f);
    glEnd();

    glColor3f(0.6f, 0.0f, 0.0f);
    logstring(10, 520, "log info");
    glColor3f(0.0f, 0.0f, 0.0f);
    int line = log_first_shown();
    for (int i = 0; i < logsize; ++i) {
        logstring(15, 535 + 15 * i, logstack[line]);
        line = (line + 1) % LOG_LINES;
    }
}

void draw_maininterf(void)
{
    draw_interface_contents();
    glutSwapBuffers();
}

void reshape_maininterf(int w, int h)
{
    int want_w = interface_width();
    if (w != want_w || h != ysize) {
        glutReshapeWindow(want_w, ysize);
        w = want_w;
        h = ysize;
    }
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, (double)w, (double)h, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void scroll_back(void)
{
    if (logscroll > logsize - LOG_LINES)
        logscroll--;
}

static void scroll_forward(void)
{
    if (logscroll < 0)
        logscroll++;
}

static void set_zone_cursor(int y)
{
    if (y > topbar[0] && y < topbar[1])
        glutSetCursor(GLUT_CURSOR_TOP_SIDE);
    else if (y > bottombar[0] && y < bottombar[1])
        glutSetCursor(GLUT_CURSOR_BOTTOM_SIDE);
    else if (y > topbar[1] && y < bottombar[0])
        glutSetCursor(GLUT_CURSOR_UP_DOWN);
    else
        glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
}

void mouse_maininterf(int, int state, int, int y)
{
    if (state != GLUT_DOWN)
        return;
    if (y > bottombar[0] && y < bottombar[1]) {
        scroll_back();
        glutPostRedisplay();
    } else if (y > topbar[0] && y < topbar[1]) {
        scroll_forward();
        glutPostRedisplay();
    } else if (y > topbar[1] && y < bottombar[0]) {
        oy = y;
    }
}

void motion_maininterf(int, int y)
{
    set_zone_cursor(y);
    if (y <= topbar[1] || y >= bottombar[0])
        return;
    if (y > oy)
        scroll_back();
    else if (y < oy)
        scroll_forward();
    oy = y;
    glutPostRedisplay();
}

void passivemotion_maininterf(int, int y) { set_zone_cursor(y); }

void dummy_gluiMouseFunc(int, int, int, int) {}
void dummy_gluiKeyboardFunc(unsigned char, int, int) {}
void dummy_gluiSpecialFunc(int, int, int) {}

int create_editor_window(const char *title, int width, int height, unsigned int mode,
                         void (*display)(void), void (*reshape)(int, int))
{
    glutInitDisplayMode(mode);
    glutInitWindowSize(width, height);
    int x = winposition[0], y = winposition[1];
    place_window(title, width, height, &x, &y);
    glutInitWindowPosition(x, y);
    const int window = glutCreateWindow(title);
    glutDisplayFunc(display);
    GLUI_Master.set_glutReshapeFunc(reshape);
    GLUI_Master.set_glutMouseFunc(dummy_gluiMouseFunc);
    GLUI_Master.set_glutKeyboardFunc(dummy_gluiKeyboardFunc);
    GLUI_Master.set_glutSpecialFunc(dummy_gluiSpecialFunc);
    return window;
}

void maininterf(void)
{
    created_width = 968 - xorig - xsize;
    if (created_width <= 0)
        created_width = 232;
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(interface_width(), ysize);
    glutInitWindowPosition(xorig + xsize + 24, yorig);
    // Dialogs open right of this window, clear of the molecule.
    winposition[0] = xorig + xsize + 24 + interface_width() + 8;
    winposition[1] = yorig + 30;
    maininterfwin = glutCreateWindow("main interface");
    glClearColor(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f);
    glutDisplayFunc(draw_maininterf);
    GLUI_Master.set_glutReshapeFunc(reshape_maininterf);
    GLUI_Master.set_glutMouseFunc(mouse_maininterf);
    glutMotionFunc(motion_maininterf);
    glutPassiveMotionFunc(passivemotion_maininterf);
    GLUI_Master.set_glutKeyboardFunc(dummy_gluiKeyboardFunc);
    GLUI_Master.set_glutSpecialFunc(dummy_gluiSpecialFunc);
    glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
    makemainglui();
}

// ---- message hooks ----

static void hide_infobox_window(void)
{
    if (!infoglui)
        return;
    infoglui->close();
    infoglui = nullptr;
    for (GLUI_Control *&t : infotext)
        t = nullptr;
}

static void infobox_ok(int)
{
    hide_infobox_window();
    if (mainwin)
        glutSetWindow(mainwin);
}

static void show_infobox_window(const char *text)
{
    hide_infobox_window();
    std::string pieces[5];
    const char *p = text;
    for (int i = 0; i < 5 && p; ++i) {
        const char *nl = strchr(p, '\n');
        pieces[i].assign(p, nl ? (size_t)(nl - p) : strlen(p));
        p = nl ? nl + 1 : nullptr;
    }
    // Under the main window: clear of the molecule and of this window's notes and log.
    infoglui = GLUI_Master.create_glui("info", 0, xorig + 20, yorig + ysize + 30);
    infoglui->set_close_callback(infobox_ok, 0);
    GLUI_Panel *frame = infoglui->add_panel("       I N F O !");
    GLUI_Panel *lines = infoglui->add_panel_to_panel(frame, "");
    infoglui->add_statictext_to_panel(lines, "");
    for (int i = 0; i < 5; ++i)
        infotext[i] = infoglui->add_statictext_to_panel(lines, pieces[i].c_str());
    infoglui->add_statictext_to_panel(lines, "");
    infoglui->add_button_to_panel(frame, "ok", 0, infobox_ok);
}

static void green_note_window(const char *text)
{
    if (!maininterfwin)
        return;
    glutSetWindow(maininterfwin);
    glDrawBuffer(GL_FRONT);
    // The front buffer is painted whole before the note: where it is emulated (Mesa's software
    // renderers) it does not hold the shown picture after a swap, and flushing the note alone
    // would black out the window and bring back the notes drawn since the last swap.
    draw_interface_contents();
    glColor3f(0.0f, 0.3f, 0.0f);
    logstring(140, 455, text);
    glFlush();
    glDrawBuffer(GL_BACK);
    if (mainwin)
        glutSetWindow(mainwin);
}

static void update_logs_window(void)
{
    if (maininterfwin)
        glutPostWindowRedisplay(maininterfwin);
}

static void post_main_redisplay(void)
{
    if (mainwin)
        glutPostWindowRedisplay(mainwin);
}

static void start_glut_timer(unsigned int msecs, void (*callback)(int), int value)
{
    glutTimerFunc(msecs, callback, value);
}

static void reset_main_view(void)
{
    if (!mainwin)
        return;
    int current = glutGetWindow();
    glutSetWindow(mainwin);
    load_view_base();
    scale_line(xsize, ysize); // line widths follow a fitted scale
    if (current && current != mainwin)
        glutSetWindow(current);
}

void install_view_hooks(void)
{
    view_hooks.showinfobox = show_infobox_window;
    view_hooks.hideinfobox = hide_infobox_window;
    view_hooks.green_note = green_note_window;
    view_hooks.update_logs = update_logs_window;
    view_hooks.post_redisplay = post_main_redisplay;
    view_hooks.start_timer = start_glut_timer;
    view_hooks.reset_view = reset_main_view;
}
