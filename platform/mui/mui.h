// platform/mui/mui.h: a small widget layer for the browser and the list selectors: labels,
// buttons, tiny radio buttons, a scrolling text list with a vertical slider and a one-line
// text box, drawn with GL and GLUT bitmap fonts inside a GLUT window. Coordinates are pixels
// from the bottom-left corner of the window; a UI list is a set of widgets that one window shows.
#pragma once

enum muiObjType {
    MUI_LABEL = 1,
    MUI_BOLDLABEL,
    MUI_BUTTON,
    MUI_TINYRADIOBUTTON,
    MUI_TEXTLIST,
    MUI_VSLIDER,
    MUI_TEXTBOX,
};

// Events a callback receives.
enum muiCons {
    MUI_NO_ACTION = 0,
    MUI_BUTTON_PRESS,
    MUI_TEXTBOX_RETURN,
    MUI_SLIDER_MOVE,
    MUI_SLIDER_RETURN,
    MUI_SLIDER_SCROLLDOWN,
    MUI_SLIDER_SCROLLUP,
    MUI_SLIDER_THUMB,
    MUI_TEXTLIST_RETURN,         // single click on a line
    MUI_TEXTLIST_RETURN_CONFIRM, // double click on a line
};

struct muiObject;
typedef void (*muiCallback)(muiObject *obj, enum muiCons event);

#define MUI_MAX_UILISTS      16
#define MUI_TEXTBOX_CAPACITY 4096 // characters a text box holds, terminator included
#define MUI_LABEL_CAPACITY   256

// UI lists: ids 1 .. MUI_MAX_UILISTS-1.
int muiNewUIList(int id);
void muiAddToUIList(int id, muiObject *obj);
// Installs the widget callbacks on the current GLUT window.
void muiInit(void);
// The current GLUT window shows list `id`.
void muiAttachUIList(int id);
void muiSetActiveUIList(int id);
// Call before destroying a window that shows a list.
void muiForgetWindow(int window);
int muiGetUIList(muiObject *obj);

muiObject *muiNewLabel(int x, int y, const char *text);
muiObject *muiNewBoldLabel(int x, int y, const char *text);
void muiChangeLabel(muiObject *obj, const char *text);
const char *muiGetLabel(muiObject *obj);

muiObject *muiNewButton(int xmin, int xmax, int ymin, int ymax);
void muiLoadButton(muiObject *obj, const char *text);
void muiSetCallback(muiObject *obj, muiCallback callback);

muiObject *muiNewTinyRadioButton(int x, int y);
void muiSetActive(muiObject *obj, int on);
int muiGetActive(muiObject *obj);
// Whether the widget takes clicks and keys (1 at creation).
void muiSetEnable(muiObject *obj, int on);

// A list of `nlines` lines from x xmin to xmax, its bottom at ymin.
muiObject *muiNewTextList(int xmin, int ymin, int xmax, int nlines);
// The lines (null-terminated); the list keeps the pointer, not a copy. Resets the selection.
void muiSetTLStrings(muiObject *obj, char **lines);
// Top line from a slider value: 1 shows the first line, 0 the last page.
void muiSetTLTop(muiObject *obj, float value);
int muiGetTLTop(muiObject *obj);
// Index of the last line clicked, or -1 when none (a click below the last line selects none).
int muiGetTLSelectedItem(muiObject *obj);
// Selects line `item` as a click would, without a callback, and scrolls it into view.
void muiSetTLSelectedItem(muiObject *obj, int item);
int muiGetTLCount(muiObject *obj);
void muiGetObjectSize(muiObject *obj, int *xmin, int *ymin, int *xmax, int *ymax);

// Slider with arrows; value 1 at its top, 0 at its bottom.
muiObject *muiNewVSlider(int xmin, int ymin, int ymax, int scenter, int shalf);
void muiSetVSValue(muiObject *obj, float value);
void muiSetVSArrowDelta(muiObject *obj, int delta); // percent of the range per arrow click
float muiGetVSVal(muiObject *obj);

// One-line text box of about `width` pixels from (xmin, ymin).
muiObject *muiNewTextbox(int xmin, int xmax, int ymin);
char *muiGetTBString(muiObject *obj);
void muiSetTBString(muiObject *obj, const char *text); // longer texts are cut at the capacity
void muiClearTBString(muiObject *obj);

// Event entry points (installed by muiInit; tests may call them with window coordinates).
void mui_display(void);
void mui_mouse(int button, int state, int x, int y);
void mui_keyboard(unsigned char key, int x, int y);
void mui_special(int key, int x, int y);
