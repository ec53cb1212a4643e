// tests/gui/infobox_probe.C: the program's information box on its own, for
// test_infobox_lines.sh. `infobox_probe TEXT MS` installs the program's message hooks, shows
// TEXT in the box and prints the texts of the box's lines as the widget layer holds them:
//   line N: TEXT      for the five lines the box fills (infotext)
//   static: TEXT      for every static text of the box, top to bottom
// It prints "closed" and ends when the box is closed ("ok"), or ends after MS milliseconds.
#include "core/view_hooks.h"
#include "platform/glui/glui.h"
#include "ui/interface.h"

#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The main window's globals, defined by the program's main.
int xsize = 736, ysize = 736, xorig = 0, yorig = 0, mainwin = 0;
float fogstart = -0.5f, fogend = 1.51f;
unsigned int output_width = 0, output_height = 0;

static void report_box(void)
{
    for (int i = 0; i < 5; ++i)
        printf("line %d: %s\n", i + 1, infotext[i] ? infotext[i]->get_text() : "(none)");
    std::vector<GLUI_Control *> controls;
    infoglui->all_controls(&controls);
    for (GLUI_Control *c : controls)
        if (c->kind == GLUI_KIND_STATICTEXT)
            printf("static: %s\n", c->get_text());
    fflush(stdout);
}

static void report_closed(void)
{
    printf("closed\n");
    fflush(stdout);
}

static void watch_box(int)
{
    if (!infoglui) {
        report_closed();
        exit(0);
    }
    glutTimerFunc(100, watch_box, 0);
}

static void end(int) { exit(0); }

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: infobox_probe TEXT MILLISECONDS\n");
        return 2;
    }
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    install_view_hooks();
    showinfobox(argv[1]);
    if (!infoglui) {
        fprintf(stderr, "no information box\n");
        return 1;
    }
    report_box();
    glutTimerFunc(100, watch_box, 0);
    glutTimerFunc((unsigned int)atoi(argv[2]), end, 0);
    glutMainLoop();
    // The event loop returns once the box, the only window, is gone.
    if (!infoglui)
        report_closed();
    return 0;
}
