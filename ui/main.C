// ui/main.C: start-up: the element table, the command line, the main window, the widgets of
// the browser and the interface window, the file named on the command line, then the GLUT loop.
// The command line is read from its last word to its first, so a file-type option stands
// before its file name and the leftmost of several options wins.
#include "ui/mainwin.h"

#include "core/element.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/version.h"
#include "interact/manipulate.h"
#include "io/dispatch.h"
#include "io/readers.h"
#include "platform/glui/glui.h"
#include "render/scene.h"
#include "ui/animation_dialogs.h"
#include "ui/annotation_dialogs.h"
#include "ui/browser.h"
#include "ui/color_editor.h"
#include "ui/dialogs.h"
#include "ui/frame_probe.h"
#include "ui/help.h"
#include "ui/interface.h"
#include "ui/menu.h"
#include "ui/picking.h"
#include "ui/render_dialog.h"
#include "ui/settings.h"
#include "ui/state.h"
#include "ui/surface_panel.h"
#include "ui/texture_editor.h"
#include "ui/triangulate.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int xsize = 736, ysize = 736;
int xorig = 0, yorig = 0;
int mainwin = 0;
float fogstart = -0.5f, fogend = 1.51f;
unsigned int output_width = 0, output_height = 0;

static const char *const glut_options[] = {"-display", "-geometry", "-iconic", "-indirect",
                                           "-direct",  "-gldebug",  "-sync"};

static const char try_help[] = "Try `orvalis -help' for more information.\n";

static int is_glut_option(const char *arg)
{
    for (const char *o : glut_options)
        if (strcmp(arg, o) == 0)
            return 1;
    return 0;
}

// Closing the main window or the interface window from the window manager ends the program.
static void main_window_closed(void) { exit(0); }

void glutwin(int *pargc, char **argv)
{
    glutInit(pargc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    xsize = ysize = 736;
    glutInitWindowSize(xsize, ysize);
    glutInitWindowPosition(xorig, yorig);
    mainwin = glutCreateWindow("orvalis main window");
    glutDisplayFunc(drawit);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(spec_keyboard);
    glutCloseFunc(main_window_closed);
    glutIdleFunc(nullptr);
    make_main_menu();
    init_GL();
}

static void glui_set_idle(void (*idle)(void)) { GLUI_Master.set_glutIdleFunc(idle); }

// Tests only: ORVALIS_AUTOEXIT_MS=N ends the program N ms after the event loop starts.
static void autoexit(int) { exit(0); }

static void arm_autoexit(void)
{
    const char *ms = getenv("ORVALIS_AUTOEXIT_MS");
    if (!ms || !*ms)
        return;
    char *end = nullptr;
    long n = strtol(ms, &end, 10);
    if (*end || n < 0)
        return;
    glutTimerFunc((unsigned int)n, autoexit, 0);
}

static void print_banner(void)
{
    printf("\n");
    printf(" ORVALIS %s (%s)\n", ORVALIS_VERSION, ORVALIS_DATE);
    printf(" Interactive 3D-Graphics for Molecular Sciences\n");
    printf(" This program comes with ABSOLUTELY NO WARRANTY.\n\n");
}

int main(int argc, char **argv)
{
    reset_program_state();
    read_table();

    int original_argc = argc;
    const char *argfname1 = nullptr;
    int load_action = 0;
    for (int i = argc - 1; i > 0; --i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            if (argfname1) {
                printf("orvalis: can only read one input file from the command line!\n");
                printf("%s", try_help);
                return 1;
            }
            argfname1 = arg;
            continue;
        }
        if (is_glut_option(arg))
            continue;
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-help") == 0 || strcmp(arg, "-h") == 0) {
            print_help(stdout);
            return 0;
        }
        if (strcmp(arg, "-version") == 0) {
            printf("ORVALIS, Version %s, Date: %s\n", ORVALIS_VERSION, ORVALIS_DATE);
            return 0;
        }
        if (!argfname1) {
            printf("orvalis: no file name spezified!\n%s", try_help);
            return 1;
        }
        int format = -1;
        int code = load_code_for_option(arg, &format);
        if (!code) {
            printf("orvalis: invalid option: %s\n%s", arg, try_help);
            return 1;
        }
        if (strlen(argfname1) >= sizeof filename) {
            printf("orvalis: file name too long (%zu characters, at most %zu)!\n%s",
                   strlen(argfname1), sizeof filename - 1, try_help);
            return 1;
        }
        load_action = code;
        if (format >= 0)
            xyzformat = format;
        snprintf(filename, sizeof filename, "%s", argfname1);
    }
    if (argfname1 && !load_action) {
        printf("orvalis: file type not specified!\n%s", try_help);
        return 1;
    }
    fflush(stdout);

    argc = original_argc;
    glutwin(&argc, argv);
    install_view_hooks();
    install_dialog_hooks();
    install_surface_panel();
    install_settings_dialogs();
    install_picking_hooks();
    install_triangulate_hooks();
    install_annotation_dialogs();
    install_image_output();
    install_animation();
    install_textures();
    install_color_editor();
    glui_idle_setter = glui_set_idle;
    makebrowsergui();
    makeorbgui();
    makefreqgui();
    maininterf();
    glutSetWindow(maininterfwin);
    glutCloseFunc(main_window_closed);

    logprint("Welcome to ORVALIS!");
    log_printf("Version %s", ORVALIS_VERSION);
    logprint("");
    logprint("Your right mouse button");
    logprint("is your menu!");

    if (load_action) {
        glutSetWindow(mainwin);
        timer_cb(load_action);
    }

    print_banner();
    glutSetWindow(mainwin);
    printf("OpenGL Version: %s\n", (const char *)glGetString(GL_VERSION));
    fflush(stdout);
    for (int i = 0; i < 100 && glGetError() != GL_NO_ERROR; ++i) {
    }
    run_frame_probe_if_asked();
    arm_autoexit();
    glutMainLoop();
    return 0;
}
