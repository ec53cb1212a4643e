// tests/gui/glui_probe.C: a window of every control of the widget kit, and a window with a
// subwindow on its top and bottom, for test_widgets.sh to click on. Each callback prints its
// id and the control's value; the window sizes and the free viewport are printed once laid out.
#include "platform/glui/glui.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

static int check_live = 0, radio_live = 0, spin_live = 3, list_live = 1;
static float float_live = 0.5f, rot_live[16], trans_live = 0.0f;
static char text_live[8] = "abc";
static GLUI *probe, *top, *bottom;
static int parent_window;

static void cb(int id)
{
    GLUI_Control *c = probe->control_by_id(id);
    printf("cb %d int %d float %.3f text %s check %d radio %d spin %d\n", id,
           c ? c->get_int_val() : 0, c ? c->get_float_val() : 0.0f, c ? c->get_text() : "",
           check_live, radio_live, spin_live);
    fflush(stdout);
}

static void sub_cb(int id)
{
    printf("sub %d\n", id);
    fflush(stdout);
}

static void parent_display(void)
{
    glClearColor(0.0f, 0.0f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

static void report(int)
{
    int x, y, w, h;
    glutSetWindow(parent_window);
    GLUI_Master.get_viewport_area(&x, &y, &w, &h);
    printf("viewport %d %d %d %d\n", x, y, w, h);
    fflush(stdout);
}

static void end(int) { exit(0); }

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);

    probe = GLUI_Master.create_glui("probe", 0, 0, 0);
    probe->add_checkbox("check", &check_live, 1, cb);
    probe->add_button("press", 2, cb);
    GLUI_RadioGroup *g = probe->add_radiogroup(&radio_live, 3, cb);
    probe->add_radiobutton_to_group(g, "first");
    probe->add_radiobutton_to_group(g, "second");
    probe->add_radiobutton_to_group(g, "third");
    GLUI_Spinner *s = probe->add_spinner("spin", GLUI_SPINNER_INT, &spin_live, 4, cb);
    s->set_int_limits(0, 5);
    probe->add_column(1);
    GLUI_Panel *p = probe->add_panel("panel");
    probe->add_statictext_to_panel(p, "static text");
    probe->add_spinner_to_panel(p, "float", GLUI_SPINNER_FLOAT, &float_live, 5, cb);
    probe->add_edittext_to_panel(p, "text", GLUI_EDITTEXT_TEXT, text_live, 6, cb);
    GLUI_Listbox *l = probe->add_listbox_to_panel(p, "list", &list_live, 7, cb);
    l->add_item(1, "one");
    l->add_item(2, "two");
    probe->add_separator_to_panel(p);
    probe->add_rotation_to_panel(p, "rotation", rot_live, 8, cb);
    probe->add_column_to_panel(p, 0);
    probe->add_translation_to_panel(p, "move", GLUI_TRANSLATION_Z, &trans_live, 9, cb);
    GLUI_Button *off = probe->add_button_to_panel(p, "disabled", 10, cb);
    off->disable();

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(300, 300);
    glutInitWindowPosition(600, 0);
    parent_window = glutCreateWindow("parent");
    glutDisplayFunc(parent_display);
    GLUI_Master.set_glutReshapeFunc(nullptr);
    top = GLUI_Master.create_glui_subwindow(parent_window, GLUI_SUBWINDOW_TOP);
    top->add_button("top button", 20, sub_cb);
    bottom = GLUI_Master.create_glui_subwindow(parent_window, GLUI_SUBWINDOW_BOTTOM);
    bottom->add_statictext("bottom");
    bottom->add_button("bottom button", 21, sub_cb);

    glutTimerFunc(1500, report, 0);
    const char *ms = getenv("ORVALIS_AUTOEXIT_MS");
    glutTimerFunc(ms ? (unsigned)atoi(ms) : 20000u, end, 0);
    glutMainLoop();
    return 0;
}
