// platform/mui/mui.C: the browser's widget layer. Widgets live for the whole run in UI lists;
// a GLUT window shows one list and routes its display, mouse and key events here. Texts are
// drawn byte by byte with GLUT bitmap fonts and cut at their widget's right edge; a text list
// only points to the caller's lines and never selects a line it does not have.
#include "platform/mui/mui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "core/alloc.h"

#define MUI_MAX_OBJECTS 64 // per UI list
#define MUI_MAX_WINDOWS 16
#define TL_LINE_HEIGHT  14
#define TB_HEIGHT       25
#define VS_WIDTH        20
#define DOUBLE_CLICK_MS 400

struct muiObject {
    int type;
    int uilist;
    int xmin, ymin, xmax, ymax;
    int active;  // radio button state
    int enabled; // takes events
    int pressed; // button held down
    char label[MUI_LABEL_CAPACITY];
    muiCallback callback;
    // text list
    char **lines;
    int count, nlines, top, selected;
    int last_item, last_click_ms;
    // slider
    float value;
    int arrow_delta, shalf, dragging;
    // text box
    char *text;
    int cursor;
};

struct UIList {
    int used;
    muiObject *objects[MUI_MAX_OBJECTS];
    int nobjects;
    muiObject *focus; // text box receiving keys
};

struct WindowList {
    int window, uilist;
};

static UIList uilists[MUI_MAX_UILISTS];
static WindowList windows[MUI_MAX_WINDOWS];
static int active_uilist = 0;
static muiObject *held = nullptr; // widget under a pressed button

static void *const font = GLUT_BITMAP_HELVETICA_12;

// ---- lists and windows ----

int muiNewUIList(int id)
{
    if (id <= 0 || id >= MUI_MAX_UILISTS)
        return 0;
    uilists[id].used = 1;
    return id;
}

void muiAddToUIList(int id, muiObject *obj)
{
    if (id <= 0 || id >= MUI_MAX_UILISTS || !obj)
        return;
    UIList *l = &uilists[id];
    if (l->nobjects >= MUI_MAX_OBJECTS)
        return;
    l->used = 1;
    l->objects[l->nobjects++] = obj;
    obj->uilist = id;
    if (obj->type == MUI_TEXTBOX && !l->focus)
        l->focus = obj;
}

int muiGetUIList(muiObject *obj) { return obj ? obj->uilist : 0; }

static int list_of_window(int window)
{
    for (const WindowList &w : windows)
        if (w.window == window)
            return w.uilist;
    return 0;
}

void muiAttachUIList(int id)
{
    int window = glutGetWindow();
    if (window <= 0)
        return;
    WindowList *slot = nullptr;
    for (WindowList &w : windows)
        if (w.window == window)
            slot = &w;
    for (WindowList &w : windows)
        if (!slot && w.window == 0)
            slot = &w;
    if (!slot)
        return;
    slot->window = window;
    slot->uilist = id;
    active_uilist = id;
}

void muiSetActiveUIList(int id) { active_uilist = id; }

static void mui_reshape(int w, int h) { glViewport(0, 0, w, h); }
static void mui_motion(int x, int y);

void muiForgetWindow(int window)
{
    for (WindowList &w : windows)
        if (w.window == window)
            w = {0, 0};
    held = nullptr;
}

void muiInit(void)
{
    glutDisplayFunc(mui_display);
    glutReshapeFunc(mui_reshape);
    glutMouseFunc(mui_mouse);
    glutMotionFunc(mui_motion);
    glutKeyboardFunc(mui_keyboard);
    glutSpecialFunc(mui_special);
}

// ---- widgets ----

static muiObject *new_object(int type, int xmin, int ymin, int xmax, int ymax)
{
    muiObject *obj = (muiObject *)mem_calloc(1, sizeof(muiObject));
    if (!obj) {
        fprintf(stderr, "can't allocate a widget\n");
        exit(-1);
    }
    obj->type = type;
    obj->xmin = xmin;
    obj->ymin = ymin;
    obj->xmax = xmax;
    obj->ymax = ymax;
    obj->enabled = 1;
    obj->selected = -1;
    obj->last_item = -1;
    return obj;
}

muiObject *muiNewLabel(int x, int y, const char *text)
{
    muiObject *obj = new_object(MUI_LABEL, x, y, x, y + 12);
    muiChangeLabel(obj, text);
    return obj;
}

muiObject *muiNewBoldLabel(int x, int y, const char *text)
{
    muiObject *obj = muiNewLabel(x, y, text);
    obj->type = MUI_BOLDLABEL;
    return obj;
}

void muiChangeLabel(muiObject *obj, const char *text)
{
    if (obj)
        copy_text(obj->label, sizeof obj->label, text ? text : "");
    if (glutGetWindow() > 0 && obj && list_of_window(glutGetWindow()) == obj->uilist)
        glutPostRedisplay();
}

const char *muiGetLabel(muiObject *obj) { return obj ? obj->label : ""; }

muiObject *muiNewButton(int xmin, int xmax, int ymin, int ymax)
{
    return new_object(MUI_BUTTON, xmin, ymin, xmax, ymax);
}

void muiLoadButton(muiObject *obj, const char *text)
{
    if (obj)
        copy_text(obj->label, sizeof obj->label, text ? text : "");
}

void muiSetCallback(muiObject *obj, muiCallback callback)
{
    if (obj)
        obj->callback = callback;
}

muiObject *muiNewTinyRadioButton(int x, int y)
{
    return new_object(MUI_TINYRADIOBUTTON, x, y, x + 12, y + 12);
}

void muiSetActive(muiObject *obj, int on)
{
    if (obj)
        obj->active = on ? 1 : 0;
}

int muiGetActive(muiObject *obj) { return obj ? obj->active : 0; }

void muiSetEnable(muiObject *obj, int on)
{
    if (obj)
        obj->enabled = on ? 1 : 0;
}

muiObject *muiNewTextList(int xmin, int ymin, int xmax, int nlines)
{
    if (nlines < 1)
        nlines = 1;
    muiObject *obj = new_object(MUI_TEXTLIST, xmin, ymin, xmax, ymin + nlines * TL_LINE_HEIGHT);
    obj->nlines = nlines;
    return obj;
}

void muiSetTLStrings(muiObject *obj, char **lines)
{
    if (!obj)
        return;
    obj->lines = lines;
    obj->count = 0;
    if (lines)
        while (lines[obj->count])
            obj->count++;
    obj->top = 0;
    obj->selected = -1;
    obj->last_item = -1;
}

void muiSetTLTop(muiObject *obj, float value)
{
    if (!obj)
        return;
    int last_top = obj->count - obj->nlines;
    if (last_top < 0)
        last_top = 0;
    if (value > 1.0f)
        value = 1.0f;
    if (value < 0.0f)
        value = 0.0f;
    obj->top = (int)((1.0f - value) * (float)last_top + 0.5f);
}

int muiGetTLTop(muiObject *obj) { return obj ? obj->top : 0; }
int muiGetTLSelectedItem(muiObject *obj) { return obj ? obj->selected : -1; }

void muiSetTLSelectedItem(muiObject *obj, int item)
{
    if (!obj || item < 0 || item >= obj->count)
        return;
    obj->selected = item;
    // Scrolled so that the line shows, a page at a time.
    if (item < obj->top || item >= obj->top + obj->nlines)
        obj->top = item - item % (obj->nlines > 0 ? obj->nlines : 1);
    if (obj->top > obj->count - obj->nlines)
        obj->top = obj->count - obj->nlines > 0 ? obj->count - obj->nlines : 0;
}
int muiGetTLCount(muiObject *obj) { return obj ? obj->count : 0; }

void muiGetObjectSize(muiObject *obj, int *xmin, int *ymin, int *xmax, int *ymax)
{
    if (!obj)
        return;
    if (xmin)
        *xmin = obj->xmin;
    if (ymin)
        *ymin = obj->ymin;
    if (xmax)
        *xmax = obj->xmax;
    if (ymax)
        *ymax = obj->ymax;
}

muiObject *muiNewVSlider(int xmin, int ymin, int ymax, int scenter, int shalf)
{
    muiObject *obj = new_object(MUI_VSLIDER, xmin, ymin, xmin + VS_WIDTH, ymax);
    obj->shalf = shalf > 2 ? shalf : 8;
    obj->arrow_delta = 5;
    (void)scenter;
    obj->value = 1.0f;
    return obj;
}

static float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void muiSetVSValue(muiObject *obj, float value)
{
    if (obj)
        obj->value = clamp01(value);
}

void muiSetVSArrowDelta(muiObject *obj, int delta)
{
    if (obj)
        obj->arrow_delta = delta;
}

float muiGetVSVal(muiObject *obj) { return obj ? obj->value : 0.0f; }

muiObject *muiNewTextbox(int xmin, int xmax, int ymin)
{
    muiObject *obj = new_object(MUI_TEXTBOX, xmin, ymin, xmax, ymin + TB_HEIGHT);
    obj->text = (char *)mem_calloc(MUI_TEXTBOX_CAPACITY, 1);
    if (!obj->text) {
        fprintf(stderr, "can't allocate a text box\n");
        exit(-1);
    }
    return obj;
}

char *muiGetTBString(muiObject *obj)
{
    static char empty[1] = "";
    return obj && obj->text ? obj->text : empty;
}

void muiSetTBString(muiObject *obj, const char *text)
{
    if (!obj || !obj->text)
        return;
    copy_text(obj->text, MUI_TEXTBOX_CAPACITY, text ? text : "");
    obj->cursor = (int)strlen(obj->text);
    if (glutGetWindow() > 0 && list_of_window(glutGetWindow()) == obj->uilist)
        glutPostRedisplay();
}

void muiClearTBString(muiObject *obj) { muiSetTBString(obj, ""); }

// ---- drawing ----

static int text_width(const char *text, int n)
{
    int w = 0;
    for (int i = 0; i < n && text[i]; i++)
        w += glutBitmapWidth(font, (unsigned char)text[i]);
    return w;
}

// Draws `text` from (x, y), stopping before a character would pass `xlimit`.
static void draw_text(int x, int y, const char *text, int xlimit)
{
    glRasterPos2i(x, y);
    int at = x;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        int w = glutBitmapWidth(font, *c);
        if (xlimit > 0 && at + w > xlimit)
            break;
        glutBitmapCharacter(font, *c);
        at += w;
    }
}

static void fill_rect(int x0, int y0, int x1, int y1, float grey)
{
    glColor3f(grey, grey, grey);
    glRecti(x0, y0, x1, y1);
}

static void bevel(int x0, int y0, int x1, int y1, int sunken)
{
    glBegin(GL_LINES);
    glColor3f(sunken ? 0.35f : 1.0f, sunken ? 0.35f : 1.0f, sunken ? 0.35f : 1.0f);
    glVertex2i(x0, y1);
    glVertex2i(x1, y1);
    glVertex2i(x0, y0);
    glVertex2i(x0, y1);
    glColor3f(sunken ? 1.0f : 0.35f, sunken ? 1.0f : 0.35f, sunken ? 1.0f : 0.35f);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glEnd();
}

static void draw_textlist(muiObject *o)
{
    fill_rect(o->xmin, o->ymin, o->xmax, o->ymax, 1.0f);
    bevel(o->xmin, o->ymin, o->xmax, o->ymax, 1);
    for (int i = 0; i < o->nlines; i++) {
        int item = o->top + i;
        if (item >= o->count)
            break;
        int ytop = o->ymax - i * TL_LINE_HEIGHT;
        if (item == o->selected) {
            glColor3f(0.55f, 0.65f, 0.85f);
            glRecti(o->xmin + 1, ytop - TL_LINE_HEIGHT, o->xmax - 1, ytop - 1);
        }
        glColor3f(0.0f, 0.0f, 0.0f);
        draw_text(o->xmin + 4, ytop - TL_LINE_HEIGHT + 3, o->lines[item], o->xmax - 3);
    }
}

static void draw_slider(muiObject *o)
{
    int x0 = o->xmin, x1 = o->xmax;
    fill_rect(x0, o->ymin, x1, o->ymax, 0.6f);
    bevel(x0, o->ymin, x1, o->ymax, 1);
    // arrows
    fill_rect(x0 + 1, o->ymax - VS_WIDTH, x1 - 1, o->ymax - 1, 0.8f);
    bevel(x0 + 1, o->ymax - VS_WIDTH, x1 - 1, o->ymax - 1, 0);
    fill_rect(x0 + 1, o->ymin + 1, x1 - 1, o->ymin + VS_WIDTH, 0.8f);
    bevel(x0 + 1, o->ymin + 1, x1 - 1, o->ymin + VS_WIDTH, 0);
    int cx = (x0 + x1) / 2;
    glColor3f(0.1f, 0.1f, 0.1f);
    glBegin(GL_TRIANGLES);
    glVertex2i(cx, o->ymax - 5);
    glVertex2i(x0 + 5, o->ymax - VS_WIDTH + 5);
    glVertex2i(x1 - 5, o->ymax - VS_WIDTH + 5);
    glVertex2i(cx, o->ymin + 5);
    glVertex2i(x0 + 5, o->ymin + VS_WIDTH - 5);
    glVertex2i(x1 - 5, o->ymin + VS_WIDTH - 5);
    glEnd();
    // thumb
    int lo = o->ymin + VS_WIDTH + o->shalf, hi = o->ymax - VS_WIDTH - o->shalf;
    int c = lo + (int)(o->value * (float)(hi - lo));
    fill_rect(x0 + 2, c - o->shalf, x1 - 2, c + o->shalf, 0.85f);
    bevel(x0 + 2, c - o->shalf, x1 - 2, c + o->shalf, 0);
}

static void draw_textbox(muiObject *o, int focused)
{
    fill_rect(o->xmin, o->ymin, o->xmax, o->ymax, 1.0f);
    bevel(o->xmin, o->ymin, o->xmax, o->ymax, 1);
    int room = o->xmax - o->xmin - 10;
    // Scroll so that the cursor stays visible.
    int first = 0;
    while (first < o->cursor && text_width(o->text + first, o->cursor - first) > room)
        first++;
    glColor3f(0.0f, 0.0f, 0.0f);
    draw_text(o->xmin + 5, o->ymin + 8, o->text + first, o->xmax - 4);
    if (focused) {
        int cx = o->xmin + 5 + text_width(o->text + first, o->cursor - first);
        glBegin(GL_LINES);
        glVertex2i(cx, o->ymin + 4);
        glVertex2i(cx, o->ymax - 4);
        glEnd();
    }
}

static void draw_object(muiObject *o, int focused)
{
    switch (o->type) {
        case MUI_LABEL:
            glColor3f(0.0f, 0.0f, 0.0f);
            draw_text(o->xmin, o->ymin, o->label, 0);
            break;
        case MUI_BOLDLABEL:
            glColor3f(0.0f, 0.0f, 0.0f);
            draw_text(o->xmin, o->ymin, o->label, 0);
            draw_text(o->xmin + 1, o->ymin, o->label, 0);
            break;
        case MUI_BUTTON: {
            fill_rect(o->xmin, o->ymin, o->xmax, o->ymax, o->pressed ? 0.65f : 0.82f);
            bevel(o->xmin, o->ymin, o->xmax, o->ymax, o->pressed);
            int w = text_width(o->label, (int)strlen(o->label));
            glColor3f(o->enabled ? 0.0f : 0.5f, o->enabled ? 0.0f : 0.5f, o->enabled ? 0.0f : 0.5f);
            draw_text((o->xmin + o->xmax - w) / 2, (o->ymin + o->ymax) / 2 - 4, o->label, o->xmax);
            break;
        }
        case MUI_TINYRADIOBUTTON:
            fill_rect(o->xmin, o->ymin, o->xmax, o->ymax, 1.0f);
            bevel(o->xmin, o->ymin, o->xmax, o->ymax, 1);
            if (o->active)
                fill_rect(o->xmin + 3, o->ymin + 3, o->xmax - 3, o->ymax - 3, 0.0f);
            glColor3f(0.0f, 0.0f, 0.0f);
            draw_text(o->xmax + 6, o->ymin + 2, o->label, 0);
            break;
        case MUI_TEXTLIST:
            draw_textlist(o);
            break;
        case MUI_VSLIDER:
            draw_slider(o);
            break;
        case MUI_TEXTBOX:
            draw_textbox(o, focused);
            break;
    }
}

void mui_display(void)
{
    int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, w, 0, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(0.75f, 0.75f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    int id = list_of_window(glutGetWindow());
    if (id > 0) {
        UIList *l = &uilists[id];
        for (int i = 0; i < l->nobjects; i++)
            draw_object(l->objects[i], l->objects[i] == l->focus);
    }
    glutSwapBuffers();
}

// ---- events ----

static int inside(const muiObject *o, int x, int y)
{
    int xmax = o->xmax;
    if (o->type == MUI_TINYRADIOBUTTON) // the label belongs to the button
        xmax += 6 + text_width(o->label, (int)strlen(o->label));
    return x >= o->xmin && x <= xmax && y >= o->ymin && y <= o->ymax;
}

static muiObject *hit(int id, int x, int y)
{
    if (id <= 0)
        return nullptr;
    UIList *l = &uilists[id];
    for (int i = l->nobjects - 1; i >= 0; i--) {
        muiObject *o = l->objects[i];
        if (o->enabled && o->type != MUI_LABEL && o->type != MUI_BOLDLABEL && inside(o, x, y))
            return o;
    }
    return nullptr;
}

static void notify(muiObject *o, enum muiCons event)
{
    if (o->callback)
        o->callback(o, event);
}

static void slider_to(muiObject *o, int y)
{
    int lo = o->ymin + VS_WIDTH + o->shalf, hi = o->ymax - VS_WIDTH - o->shalf;
    o->value = hi > lo ? clamp01((float)(y - lo) / (float)(hi - lo)) : 1.0f;
}

static void textlist_click(muiObject *o, int y)
{
    int row = (o->ymax - y) / TL_LINE_HEIGHT;
    int item = o->top + row;
    if (row < 0 || row >= o->nlines || item < 0 || item >= o->count)
        return; // an empty line selects nothing
    int now = glutGet(GLUT_ELAPSED_TIME);
    int twice = item == o->last_item && now - o->last_click_ms <= DOUBLE_CLICK_MS;
    o->selected = item;
    o->last_item = twice ? -1 : item;
    o->last_click_ms = now;
    glutPostRedisplay();
    notify(o, twice ? MUI_TEXTLIST_RETURN_CONFIRM : MUI_TEXTLIST_RETURN);
}

void mui_mouse(int button, int state, int x, int y)
{
    int id = list_of_window(glutGetWindow());
    int my = glutGet(GLUT_WINDOW_HEIGHT) - 1 - y;
    if (button != GLUT_LEFT_BUTTON || id <= 0)
        return;
    if (state == GLUT_DOWN) {
        muiObject *o = hit(id, x, my);
        held = o;
        if (!o)
            return;
        switch (o->type) {
            case MUI_BUTTON:
                o->pressed = 1;
                break;
            case MUI_TEXTBOX:
                uilists[id].focus = o;
                o->cursor = (int)strlen(o->text);
                break;
            case MUI_TEXTLIST:
                held = nullptr;
                textlist_click(o, my); // the callback may destroy this window
                return;
            case MUI_VSLIDER:
                if (my >= o->ymax - VS_WIDTH) {
                    o->value = clamp01(o->value + (float)o->arrow_delta / 100.0f);
                    notify(o, MUI_SLIDER_SCROLLUP);
                } else if (my <= o->ymin + VS_WIDTH) {
                    o->value = clamp01(o->value - (float)o->arrow_delta / 100.0f);
                    notify(o, MUI_SLIDER_SCROLLDOWN);
                } else {
                    o->dragging = 1;
                    slider_to(o, my);
                    notify(o, MUI_SLIDER_THUMB);
                }
                break;
        }
        glutPostRedisplay();
        return;
    }
    muiObject *o = held;
    held = nullptr;
    if (!o)
        return;
    glutPostRedisplay();
    switch (o->type) {
        case MUI_BUTTON:
            o->pressed = 0;
            if (inside(o, x, my))
                notify(o, MUI_BUTTON_PRESS);
            break;
        case MUI_TINYRADIOBUTTON:
            if (inside(o, x, my)) {
                o->active = !o->active;
                notify(o, MUI_BUTTON_PRESS);
            }
            break;
        case MUI_VSLIDER:
            o->dragging = 0;
            notify(o, MUI_SLIDER_RETURN);
            break;
    }
}

static void mui_motion(int x, int y)
{
    (void)x;
    muiObject *o = held;
    if (o && o->type == MUI_VSLIDER && o->dragging) {
        slider_to(o, glutGet(GLUT_WINDOW_HEIGHT) - 1 - y);
        notify(o, MUI_SLIDER_THUMB);
        glutPostRedisplay();
    }
}

static muiObject *focused_textbox(void)
{
    int id = list_of_window(glutGetWindow());
    if (id <= 0)
        return nullptr;
    muiObject *o = uilists[id].focus;
    return o && o->enabled ? o : nullptr;
}

void mui_keyboard(unsigned char key, int, int)
{
    muiObject *o = focused_textbox();
    if (!o)
        return;
    int n = (int)strlen(o->text);
    if (o->cursor > n)
        o->cursor = n;
    if (key == '\r' || key == '\n') {
        notify(o, MUI_TEXTBOX_RETURN); // may destroy this window
        return;
    }
    if (key == 21) { // ctrl-u clears the line
        o->text[0] = '\0';
        o->cursor = 0;
    } else if (key == 8) { // backspace
        if (o->cursor > 0) {
            memmove(o->text + o->cursor - 1, o->text + o->cursor, (size_t)(n - o->cursor + 1));
            o->cursor--;
        }
    } else if (key == 127) { // delete
        if (o->cursor < n)
            memmove(o->text + o->cursor, o->text + o->cursor + 1, (size_t)(n - o->cursor));
    } else if (key >= 32 && n < MUI_TEXTBOX_CAPACITY - 1) {
        memmove(o->text + o->cursor + 1, o->text + o->cursor, (size_t)(n - o->cursor + 1));
        o->text[o->cursor++] = (char)key;
    }
    glutPostRedisplay();
}

void mui_special(int key, int, int)
{
    muiObject *o = focused_textbox();
    if (!o)
        return;
    int n = (int)strlen(o->text);
    switch (key) {
        case GLUT_KEY_LEFT:
            if (o->cursor > 0)
                o->cursor--;
            break;
        case GLUT_KEY_RIGHT:
            if (o->cursor < n)
                o->cursor++;
            break;
        case GLUT_KEY_HOME:
            o->cursor = 0;
            break;
        case GLUT_KEY_END:
            o->cursor = n;
            break;
        default:
            return;
    }
    glutPostRedisplay();
}
