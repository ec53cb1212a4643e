// platform/glui/glui.h: the widget kit of the dialogs and panels: windows of controls
// (panels, columns, texts, buttons, check boxes, radio groups, spinners, text fields, list
// boxes, rotation and translation controls) bound to live variables, with callbacks by id.
// Values and live variables are kept here without any display (glui_controls.C); the windows
// are GLUT windows drawn with Dear ImGui (glui_window.C). A live variable is read only by
// sync_live and written on every change the user or set_*_val makes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

typedef void (*GLUI_Update_CB)(int id);
typedef GLUI_Update_CB GLUI_CB;

// Kinds of live variable (spinners and text fields take one of them as their data type).
#define GLUI_LIVE_NONE        0
#define GLUI_LIVE_TEXT        1
#define GLUI_LIVE_INT         2
#define GLUI_LIVE_FLOAT       3
#define GLUI_LIVE_FLOAT_ARRAY 4

#define GLUI_SPINNER_INT    GLUI_LIVE_INT
#define GLUI_SPINNER_FLOAT  GLUI_LIVE_FLOAT
#define GLUI_EDITTEXT_TEXT  GLUI_LIVE_TEXT
#define GLUI_EDITTEXT_INT   GLUI_LIVE_INT
#define GLUI_EDITTEXT_FLOAT GLUI_LIVE_FLOAT

#define GLUI_PANEL_NONE     0
#define GLUI_PANEL_EMBOSSED 1
#define GLUI_PANEL_RAISED   2

#define GLUI_LIMIT_NONE  0
#define GLUI_LIMIT_CLAMP 1
#define GLUI_LIMIT_WRAP  2

#define GLUI_ALIGN_CENTER 1
#define GLUI_ALIGN_RIGHT  2
#define GLUI_ALIGN_LEFT   3

#define GLUI_SUBWINDOW_TOP    1
#define GLUI_SUBWINDOW_BOTTOM 2
#define GLUI_SUBWINDOW_LEFT   3
#define GLUI_SUBWINDOW_RIGHT  4

#define GLUI_TRANSLATION_XY 0
#define GLUI_TRANSLATION_Z  1
#define GLUI_TRANSLATION_X  2
#define GLUI_TRANSLATION_Y  3

// A text field whose live variable is a char* of unknown size writes at most this many bytes
// (terminator included); pass a char array to add_edittext to have its own size used.
#define GLUI_TEXT_LIVE_DEFAULT_SIZE 20

#define GLUI_BUTTON_WIDTH 100

enum GLUI_Kind {
    GLUI_KIND_PANEL,
    GLUI_KIND_COLUMN,
    GLUI_KIND_STATICTEXT,
    GLUI_KIND_SEPARATOR,
    GLUI_KIND_BUTTON,
    GLUI_KIND_CHECKBOX,
    GLUI_KIND_RADIOGROUP,
    GLUI_KIND_RADIOBUTTON,
    GLUI_KIND_SPINNER,
    GLUI_KIND_EDITTEXT,
    GLUI_KIND_LISTBOX,
    GLUI_KIND_ROTATION,
    GLUI_KIND_TRANSLATION
};

class GLUI;

struct GLUI_Listbox_Item {
    int id;
    std::string text;
};

// One control. The kind decides which fields mean something; the typed names below
// (GLUI_Spinner, ...) are the same record.
class GLUI_Control
{
  public:
    GLUI_Control(GLUI_Kind kind, const char *name);
    ~GLUI_Control();
    GLUI_Control(const GLUI_Control &) = delete;
    GLUI_Control &operator=(const GLUI_Control &) = delete;

    void enable(void);
    void disable(void);
    // Whether the control takes input. Enabling or disabling a panel or a window does the
    // same to everything in it; a control added to a disabled panel starts disabled.
    int is_enabled(void) const;

    // Set the value as a program change: clamped to the limits, written to the live
    // variable, no callback.
    void set_int_val(int value);
    int get_int_val(void) const { return int_val; }
    void set_float_val(float value);
    float get_float_val(void) const { return float_val; }
    void set_text(const char *text);
    const char *get_text(void) const { return text.c_str(); }
    void set_name(const char *new_name);
    const char *get_name(void) const { return name.c_str(); }
    void set_float_array_val(const float *values);
    void get_float_array_val(float *values) const;
    void set_w(int width) { w = width; }
    void set_alignment(int align) { alignment = align; }
    void set_int_limits(int low, int high, int type = GLUI_LIMIT_CLAMP);
    void set_float_limits(float low, float high, int type = GLUI_LIMIT_CLAMP);
    void set_speed(float s) { speed = s; }
    // Translation controls.
    void set_x(float x);
    void set_y(float y);
    void set_z(float z);
    // Rotation controls: back to the identity.
    void reset(void);
    // List boxes.
    int add_item(int id, const char *item_text);
    int delete_item(int id);
    int sort_items(void);
    // Rotation controls: the live variable is a 4x4 matrix in OpenGL's column order.

    // A change made by the user: clamped, written to the live variable, then the callback
    // with the control's id, then a redraw of the window's graphics window.
    void user_set_int(int value);
    void user_set_float(float value);
    void user_set_text(const char *new_text);
    void user_set_float_array(const float *values);
    void user_press(void); // a button
    // Turning the rotation by a drag of (dx, dy) pixels over a ball of `radius` pixels.
    void user_rotate(float dx, float dy, float radius);
    // Moving the translation by a drag of (dx, dy) pixels (y grows downwards).
    void user_translate(float dx, float dy);

    // Copy the live variable into the control when it changed since it was last read or
    // written. Panels and radio groups pass it on to their children.
    void sync_live(void);
    // Write the control's value into its live variable.
    void output_live(void);
    void execute_callback(void);

    int clamp_int(int value) const;
    float clamp_float(float value) const;

    GLUI_Kind kind;
    std::string name;
    int user_id;
    GLUI_Update_CB callback;
    GLUI *glui;           // the window the control belongs to
    GLUI_Control *parent; // panel, radio group or the window's main panel
    std::vector<GLUI_Control *> children;
    int enabled;
    int w; // requested width in pixels, 0 for the natural width
    int alignment;

    int live_type;
    void *ptr_val;
    size_t live_size; // bytes of a text live variable
    int int_val;
    float float_val;
    std::string text;
    float float_array[16];
    int float_array_size;
    int last_live_int;
    float last_live_float;
    std::string last_live_text;
    float last_live_array[16];

    int limit_type;
    int int_low, int_high;
    float float_low, float_high;
    float speed;

    int panel_type; // panels
    int draw_bar;   // columns
    int trans_type; // translation controls
    int data_type;  // spinners and text fields: GLUI_LIVE_INT, _FLOAT or _TEXT
    std::vector<GLUI_Listbox_Item> items;

  private:
    void set_enabled_tree(int on);
    void store_live_int(int value);
    void store_live_float(float value);
};

typedef GLUI_Control GLUI_Panel;
typedef GLUI_Control GLUI_Rollout;
typedef GLUI_Control GLUI_Column;
typedef GLUI_Control GLUI_StaticText;
typedef GLUI_Control GLUI_Separator;
typedef GLUI_Control GLUI_Button;
typedef GLUI_Control GLUI_Checkbox;
typedef GLUI_Control GLUI_RadioGroup;
typedef GLUI_Control GLUI_RadioButton;
typedef GLUI_Control GLUI_Spinner;
typedef GLUI_Control GLUI_EditText;
typedef GLUI_Control GLUI_Listbox;
typedef GLUI_Control GLUI_Rotation;
typedef GLUI_Control GLUI_Translation;

struct GLUI_Window_View; // drawing state of a window (glui_window.C)

// A window of controls: a top-level GLUT window, or a subwindow along one side of another.
class GLUI
{
  public:
    GLUI(const char *name, int x, int y, int subwindow_side, int parent_window);
    ~GLUI();
    GLUI(const GLUI &) = delete;
    GLUI &operator=(const GLUI &) = delete;

    GLUI_Panel *add_panel(const char *name, int type = GLUI_PANEL_EMBOSSED);
    GLUI_Panel *add_panel_to_panel(GLUI_Panel *panel, const char *name,
                                   int type = GLUI_PANEL_EMBOSSED);
    GLUI_Rollout *add_rollout(const char *name, int open = 1);
    GLUI_Rollout *add_rollout_to_panel(GLUI_Panel *panel, const char *name, int open = 1);
    void add_column(int draw_bar = 1);
    void add_column_to_panel(GLUI_Panel *panel, int draw_bar = 1);
    GLUI_StaticText *add_statictext(const char *name);
    GLUI_StaticText *add_statictext_to_panel(GLUI_Panel *panel, const char *name);
    void add_separator(void);
    void add_separator_to_panel(GLUI_Panel *panel);
    GLUI_Button *add_button(const char *name, int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_Button *add_button_to_panel(GLUI_Panel *panel, const char *name, int id = -1,
                                     GLUI_Update_CB cb = nullptr);
    GLUI_Checkbox *add_checkbox(const char *name, int *live_var = nullptr, int id = -1,
                                GLUI_Update_CB cb = nullptr);
    GLUI_Checkbox *add_checkbox_to_panel(GLUI_Panel *panel, const char *name,
                                         int *live_var = nullptr, int id = -1,
                                         GLUI_Update_CB cb = nullptr);
    GLUI_RadioGroup *add_radiogroup(int *live_var = nullptr, int id = -1,
                                    GLUI_Update_CB cb = nullptr);
    GLUI_RadioGroup *add_radiogroup_to_panel(GLUI_Panel *panel, int *live_var = nullptr,
                                             int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_RadioButton *add_radiobutton_to_group(GLUI_RadioGroup *group, const char *name);
    GLUI_Spinner *add_spinner(const char *name, int data_type = GLUI_SPINNER_INT,
                              void *live_var = nullptr, int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_Spinner *add_spinner_to_panel(GLUI_Panel *panel, const char *name,
                                       int data_type = GLUI_SPINNER_INT, void *live_var = nullptr,
                                       int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_EditText *add_edittext(const char *name, int data_type = GLUI_EDITTEXT_TEXT,
                                void *live_var = nullptr, int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_EditText *add_edittext_to_panel(GLUI_Panel *panel, const char *name,
                                         int data_type = GLUI_EDITTEXT_TEXT,
                                         void *live_var = nullptr, int id = -1,
                                         GLUI_Update_CB cb = nullptr);
    // A text field on a char array: the array's own size bounds what is written.
    template <size_t N>
    GLUI_EditText *add_edittext(const char *name, int data_type, char (&live_var)[N], int id = -1,
                                GLUI_Update_CB cb = nullptr)
    {
        return add_text_field(main_panel, name, data_type, live_var, N, id, cb);
    }
    template <size_t N>
    GLUI_EditText *add_edittext_to_panel(GLUI_Panel *panel, const char *name, int data_type,
                                         char (&live_var)[N], int id = -1,
                                         GLUI_Update_CB cb = nullptr)
    {
        return add_text_field(panel, name, data_type, live_var, N, id, cb);
    }
    GLUI_Listbox *add_listbox(const char *name, int *live_var = nullptr, int id = -1,
                              GLUI_Update_CB cb = nullptr);
    GLUI_Listbox *add_listbox_to_panel(GLUI_Panel *panel, const char *name, int *live_var = nullptr,
                                       int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_Rotation *add_rotation(const char *name, float *live_var = nullptr, int id = -1,
                                GLUI_Update_CB cb = nullptr);
    GLUI_Rotation *add_rotation_to_panel(GLUI_Panel *panel, const char *name,
                                         float *live_var = nullptr, int id = -1,
                                         GLUI_Update_CB cb = nullptr);
    GLUI_Translation *add_translation(const char *name, int trans_type, float *live_var = nullptr,
                                      int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_Translation *add_translation_to_panel(GLUI_Panel *panel, const char *name, int trans_type,
                                               float *live_var = nullptr, int id = -1,
                                               GLUI_Update_CB cb = nullptr);

    // The GLUT window redrawn after every change the user makes (0: none).
    void set_main_gfx_window(int window_id) { main_gfx_window = window_id; }
    void sync_live(void);
    void disable(void) { main_panel->disable(); }
    void enable(void) { main_panel->enable(); }
    int get_glut_window_id(void) const { return glut_window_id; }
    // What closing the window from the window manager means (the dialog's cancel, usually):
    // the callback gets `id`. Without one the window is closed as by close().
    void set_close_callback(GLUI_Update_CB cb, int id)
    {
        close_callback = cb;
        close_id = id;
    }
    // The window's GLUT side (glui_window.C).
    void hide(void);
    void show(void);
    // Destroys the window; the object itself is released once the current callback is over.
    void close(void);

    // Every control, depth first, in the order they were added.
    void all_controls(std::vector<GLUI_Control *> *out) const;
    GLUI_Control *control_by_id(int id) const; // first control with this id, or null

    std::string title;
    int x, y;
    int subwindow_side; // 0 for a top-level window, else GLUI_SUBWINDOW_...
    int parent_window;  // GLUT window of a subwindow's parent
    int glut_window_id;
    int main_gfx_window;
    int hidden;
    int closed;
    GLUI_Update_CB close_callback;
    int close_id;
    GLUI_Panel *main_panel;
    GLUI_Window_View *view;

  private:
    GLUI_Control *add(GLUI_Control *parent, GLUI_Control *control);
    GLUI_EditText *add_text_field(GLUI_Panel *panel, const char *name, int data_type, void *live,
                                  size_t live_size, int id, GLUI_Update_CB cb);
};

class GLUI_Master_Object
{
  public:
    // A top-level window at (x, y) (negative: where the window system puts it).
    GLUI *create_glui(const char *name, long flags = 0, int x = -1, int y = -1);
    // A window of controls along one side of `parent_window`.
    GLUI *create_glui_subwindow(int parent_window, long flags = GLUI_SUBWINDOW_TOP);
    // GLUT callbacks of the current window, kept beside the subwindows' own handling.
    void set_glutIdleFunc(void (*f)(void));
    void set_glutReshapeFunc(void (*f)(int, int));
    void set_glutKeyboardFunc(void (*f)(unsigned char, int, int));
    void set_glutSpecialFunc(void (*f)(int, int, int));
    void set_glutMouseFunc(void (*f)(int, int, int, int));
    void set_glutDisplayFunc(void (*f)(void));
    // The part of the current window that its subwindows leave free, as glViewport takes it.
    void get_viewport_area(int *x, int *y, int *w, int *h);
    void auto_set_viewport(void);
    void sync_live_all(void);
    void close_all(void);
    GLUI *find_glui_by_window_id(int window_id) const;

    std::vector<GLUI *> windows; // open windows in order of creation
    void (*idle_func)(void) = nullptr;
};

extern GLUI_Master_Object GLUI_Master;

// Set by the drawing side: asks for a redraw of a GLUT window (display-free tests leave it null).
extern void (*glui_post_redisplay)(int window_id);
