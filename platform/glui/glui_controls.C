// platform/glui/glui_controls.C: the display-free half of the widget kit: controls, their
// values, limits, enable state and live variables, and the windows' lists of controls.
// A live variable is read only in sync_live; every change is written to it at once.
#include "platform/glui/glui.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>

GLUI_Master_Object GLUI_Master;
void (*glui_post_redisplay)(int window_id) = nullptr;

static const float identity16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GLUI_Control::GLUI_Control(GLUI_Kind control_kind, const char *control_name)
    : kind(control_kind), name(control_name ? control_name : ""), user_id(-1), callback(nullptr),
      glui(nullptr), parent(nullptr), enabled(1), w(0), alignment(GLUI_ALIGN_LEFT),
      live_type(GLUI_LIVE_NONE), ptr_val(nullptr), live_size(0), int_val(0), float_val(0.0f),
      float_array_size(0), last_live_int(0), last_live_float(0.0f), limit_type(GLUI_LIMIT_NONE),
      int_low(0), int_high(0), float_low(0.0f), float_high(0.0f), speed(1.0f),
      panel_type(GLUI_PANEL_EMBOSSED), draw_bar(1), trans_type(GLUI_TRANSLATION_XY),
      data_type(GLUI_LIVE_NONE)
{
    memset(float_array, 0, sizeof float_array);
    memset(last_live_array, 0, sizeof last_live_array);
    if (kind == GLUI_KIND_BUTTON)
        w = GLUI_BUTTON_WIDTH;
}

GLUI_Control::~GLUI_Control()
{
    for (GLUI_Control *c : children)
        delete c;
}

void GLUI_Control::set_enabled_tree(int on)
{
    enabled = on;
    for (GLUI_Control *c : children)
        c->set_enabled_tree(on);
}

// A radio button stands for its group.
void GLUI_Control::enable(void)
{
    GLUI_Control *target = kind == GLUI_KIND_RADIOBUTTON && parent ? parent : this;
    target->set_enabled_tree(1);
}

void GLUI_Control::disable(void)
{
    GLUI_Control *target = kind == GLUI_KIND_RADIOBUTTON && parent ? parent : this;
    target->set_enabled_tree(0);
}

int GLUI_Control::is_enabled(void) const { return enabled; }

int GLUI_Control::clamp_int(int value) const
{
    if (limit_type == GLUI_LIMIT_CLAMP) {
        if (value < int_low)
            return int_low;
        if (value > int_high)
            return int_high;
    } else if (limit_type == GLUI_LIMIT_WRAP && int_high > int_low) {
        long range = (long)int_high - int_low;
        long v = ((long)value - int_low) % range;
        if (v < 0)
            v += range;
        return (int)(int_low + v);
    }
    return value;
}

float GLUI_Control::clamp_float(float value) const
{
    if (std::isnan(value))
        return limit_type == GLUI_LIMIT_NONE ? 0.0f : float_low;
    if (limit_type == GLUI_LIMIT_CLAMP) {
        if (value < float_low)
            return float_low;
        if (value > float_high)
            return float_high;
    } else if (limit_type == GLUI_LIMIT_WRAP && float_high > float_low) {
        float range = float_high - float_low;
        float v = std::fmod(value - float_low, range);
        if (v < 0.0f)
            v += range;
        return float_low + v;
    }
    return value;
}

void GLUI_Control::store_live_int(int value)
{
    if (live_type == GLUI_LIVE_INT && ptr_val)
        *(int *)ptr_val = value;
    else if (live_type == GLUI_LIVE_FLOAT && ptr_val)
        *(float *)ptr_val = (float)value;
}

void GLUI_Control::store_live_float(float value)
{
    if (live_type == GLUI_LIVE_FLOAT && ptr_val)
        *(float *)ptr_val = value;
    else if (live_type == GLUI_LIVE_INT && ptr_val)
        *(int *)ptr_val = (int)std::lround(value);
}

void GLUI_Control::output_live(void)
{
    if (!ptr_val)
        return;
    switch (live_type) {
        case GLUI_LIVE_INT:
            store_live_int(data_type == GLUI_LIVE_FLOAT ? (int)std::lround(float_val) : int_val);
            last_live_int = *(int *)ptr_val;
            break;
        case GLUI_LIVE_FLOAT:
            store_live_float(data_type == GLUI_LIVE_INT ? (float)int_val : float_val);
            last_live_float = *(float *)ptr_val;
            break;
        case GLUI_LIVE_TEXT:
            if (live_size > 0) {
                char *dest = (char *)ptr_val;
                size_t n = std::min(text.size(), live_size - 1);
                memcpy(dest, text.data(), n);
                dest[n] = '\0';
                last_live_text.assign(dest, n);
            }
            break;
        case GLUI_LIVE_FLOAT_ARRAY:
            memcpy(ptr_val, float_array, sizeof(float) * float_array_size);
            memcpy(last_live_array, float_array, sizeof(float) * float_array_size);
            break;
        default:
            break;
    }
}

void GLUI_Control::sync_live(void)
{
    for (GLUI_Control *c : children)
        c->sync_live();
    if (!ptr_val)
        return;
    switch (live_type) {
        case GLUI_LIVE_INT: {
            int v = *(int *)ptr_val;
            if (v != last_live_int) {
                last_live_int = v;
                int_val = clamp_int(v);
                float_val = (float)int_val;
            }
            break;
        }
        case GLUI_LIVE_FLOAT: {
            float v = *(float *)ptr_val;
            if (memcmp(&v, &last_live_float, sizeof v) != 0) {
                last_live_float = v;
                float_val = clamp_float(v);
                int_val = (int)std::lround(float_val);
            }
            break;
        }
        case GLUI_LIVE_TEXT: {
            const char *s = (const char *)ptr_val;
            size_t n = live_size > 0 ? strnlen(s, live_size) : 0;
            if (last_live_text.compare(0, std::string::npos, s, n) != 0) {
                last_live_text.assign(s, n);
                text = last_live_text;
            }
            break;
        }
        case GLUI_LIVE_FLOAT_ARRAY:
            if (memcmp(ptr_val, last_live_array, sizeof(float) * float_array_size) != 0) {
                memcpy(last_live_array, ptr_val, sizeof(float) * float_array_size);
                memcpy(float_array, ptr_val, sizeof(float) * float_array_size);
            }
            break;
        default:
            break;
    }
}

void GLUI_Control::set_int_val(int value)
{
    if (data_type == GLUI_LIVE_FLOAT) {
        set_float_val((float)value);
        return;
    }
    int_val = clamp_int(value);
    float_val = (float)int_val;
    if (kind == GLUI_KIND_EDITTEXT && data_type == GLUI_LIVE_INT)
        text = std::to_string(int_val);
    output_live();
}

void GLUI_Control::set_float_val(float value)
{
    if (data_type == GLUI_LIVE_INT) {
        set_int_val((int)std::lround(value));
        return;
    }
    float_val = clamp_float(value);
    int_val = (int)std::lround(float_val);
    if (kind == GLUI_KIND_EDITTEXT && data_type == GLUI_LIVE_FLOAT) {
        char buf[64];
        snprintf(buf, sizeof buf, "%g", float_val);
        text = buf;
    }
    output_live();
}

void GLUI_Control::set_text(const char *new_text)
{
    text = new_text ? new_text : "";
    if (kind == GLUI_KIND_STATICTEXT || kind == GLUI_KIND_BUTTON || kind == GLUI_KIND_CHECKBOX ||
        kind == GLUI_KIND_RADIOBUTTON || kind == GLUI_KIND_PANEL) {
        // What these controls show is their name.
        name = text;
        return;
    }
    if (kind == GLUI_KIND_EDITTEXT && data_type == GLUI_LIVE_INT) {
        set_int_val(atoi(text.c_str()));
        return;
    }
    if (kind == GLUI_KIND_EDITTEXT && data_type == GLUI_LIVE_FLOAT) {
        set_float_val((float)atof(text.c_str()));
        return;
    }
    output_live();
}

void GLUI_Control::set_name(const char *new_name)
{
    name = new_name ? new_name : "";
    if (kind == GLUI_KIND_STATICTEXT)
        text = name;
}

void GLUI_Control::set_float_array_val(const float *values)
{
    memcpy(float_array, values, sizeof(float) * float_array_size);
    output_live();
}

void GLUI_Control::get_float_array_val(float *values) const
{
    memcpy(values, float_array, sizeof(float) * float_array_size);
}

// The limits of `c` in both number kinds, then its value set again inside them: as a float
// for a float control, as an int for an int control, else in the kind the limits were given in.
static void apply_limits(GLUI_Control *c, int type, int int_low, int int_high, float float_low,
                         float float_high, int given_as_float)
{
    c->limit_type = type;
    c->int_low = int_low;
    c->int_high = int_high;
    c->float_low = float_low;
    c->float_high = float_high;
    if (c->data_type == GLUI_LIVE_FLOAT || (given_as_float && c->data_type != GLUI_LIVE_INT))
        c->set_float_val(c->float_val);
    else
        c->set_int_val(c->int_val);
}

void GLUI_Control::set_int_limits(int low, int high, int type)
{
    if (low > high)
        std::swap(low, high);
    apply_limits(this, type, low, high, (float)low, (float)high, 0);
}

void GLUI_Control::set_float_limits(float low, float high, int type)
{
    if (low > high)
        std::swap(low, high);
    apply_limits(this, type, (int)std::ceil(low), (int)std::floor(high), low, high, 1);
}

void GLUI_Control::set_x(float v)
{
    float_array[0] = v;
    if (float_array_size == 1)
        float_val = v;
    output_live();
}

void GLUI_Control::set_y(float v)
{
    if (trans_type == GLUI_TRANSLATION_XY)
        float_array[1] = v;
    else
        float_array[0] = v;
    output_live();
}

void GLUI_Control::set_z(float v)
{
    float_array[0] = v;
    output_live();
}

void GLUI_Control::reset(void)
{
    if (kind != GLUI_KIND_ROTATION)
        return;
    memcpy(float_array, identity16, sizeof identity16);
    output_live();
}

int GLUI_Control::add_item(int id, const char *item_text)
{
    items.push_back({id, item_text ? item_text : ""});
    // Without a live variable the first item is chosen; with one, the list box shows the
    // variable's value and never overwrites it while it is being filled.
    if (!ptr_val && items.size() == 1) {
        int_val = id;
        text = items[0].text;
    } else if (ptr_val && id == int_val) {
        text = items.back().text;
    }
    return 1;
}

int GLUI_Control::delete_item(int id)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id) {
            items.erase(items.begin() + (long)i);
            return 1;
        }
    return 0;
}

int GLUI_Control::sort_items(void)
{
    std::stable_sort(
        items.begin(), items.end(),
        [](const GLUI_Listbox_Item &a, const GLUI_Listbox_Item &b) { return a.text < b.text; });
    return 1;
}

void GLUI_Control::execute_callback(void)
{
    GLUI *window = glui;
    int gfx = window ? window->main_gfx_window : 0;
    if (callback)
        callback(user_id);
    // The callback may have closed the window; its object lives until the callback is over.
    if (gfx && glui_post_redisplay)
        glui_post_redisplay(gfx);
}

void GLUI_Control::user_set_int(int value)
{
    if (!is_enabled())
        return;
    if (kind == GLUI_KIND_RADIOGROUP)
        value = std::max(0, std::min(value, (int)children.size() - 1));
    if (kind == GLUI_KIND_CHECKBOX)
        value = value != 0;
    set_int_val(value);
    execute_callback();
}

void GLUI_Control::user_set_float(float value)
{
    if (!is_enabled())
        return;
    set_float_val(value);
    execute_callback();
}

void GLUI_Control::user_set_text(const char *new_text)
{
    if (!is_enabled())
        return;
    set_text(new_text);
    execute_callback();
}

void GLUI_Control::user_set_float_array(const float *values)
{
    if (!is_enabled())
        return;
    set_float_array_val(values);
    execute_callback();
}

void GLUI_Control::user_press(void)
{
    if (!is_enabled())
        return;
    execute_callback();
}

// Rotation by a drag: the axis lies in the screen plane perpendicular to the drag, the angle
// is the drag length over the ball radius; the new turn is applied after the old one.
void GLUI_Control::user_rotate(float dx, float dy, float radius)
{
    if (!is_enabled() || kind != GLUI_KIND_ROTATION)
        return;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0.0f || radius <= 0.0f)
        return;
    float angle = len / radius * speed;
    // Screen y grows downwards: dragging right turns about +y, dragging down about +x.
    float ax = dy / len, ay = dx / len, az = 0.0f;
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    float r[16] = {t * ax * ax + c,
                   t * ax * ay + s * az,
                   t * ax * az - s * ay,
                   0,
                   t * ax * ay - s * az,
                   t * ay * ay + c,
                   t * ay * az + s * ax,
                   0,
                   t * ax * az + s * ay,
                   t * ay * az - s * ax,
                   t * az * az + c,
                   0,
                   0,
                   0,
                   0,
                   1};
    float m[16];
    // m = r * old, column order: m[col*4+row].
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += r[k * 4 + row] * float_array[col * 4 + k];
            m[col * 4 + row] = sum;
        }
    user_set_float_array(m);
}

void GLUI_Control::user_translate(float dx, float dy)
{
    if (!is_enabled() || kind != GLUI_KIND_TRANSLATION)
        return;
    float step = 0.1f * speed;
    float v[16];
    memcpy(v, float_array, sizeof v);
    switch (trans_type) {
        case GLUI_TRANSLATION_XY:
            v[0] += dx * step;
            v[1] -= dy * step;
            break;
        case GLUI_TRANSLATION_X:
            v[0] += dx * step;
            break;
        default: // Y and Z move with the vertical drag, up is positive
            v[0] -= dy * step;
            break;
    }
    float_val = v[0];
    user_set_float_array(v);
}

// ---- windows ----

GLUI::GLUI(const char *name, int x_pos, int y_pos, int side, int parent)
    : title(name ? name : ""), x(x_pos), y(y_pos), subwindow_side(side), parent_window(parent),
      glut_window_id(0), main_gfx_window(0), hidden(0), closed(0), close_callback(nullptr),
      close_id(0), main_panel(new GLUI_Control(GLUI_KIND_PANEL, "")), view(nullptr)
{
    main_panel->panel_type = GLUI_PANEL_NONE;
    main_panel->glui = this;
}

GLUI::~GLUI() { delete main_panel; }

GLUI_Control *GLUI::add(GLUI_Control *parent, GLUI_Control *control)
{
    if (!parent)
        parent = main_panel;
    control->glui = this;
    control->parent = parent;
    parent->children.push_back(control);
    if (!parent->is_enabled())
        control->enabled = 0;
    if (glui_post_redisplay && glut_window_id)
        glui_post_redisplay(glut_window_id);
    return control;
}

// Binds a live variable and takes its value as the control's start value.
static void bind_live(GLUI_Control *c, int live_type, void *live, size_t live_size)
{
    c->live_type = live ? live_type : GLUI_LIVE_NONE;
    c->ptr_val = live;
    c->live_size = live_size;
    if (!live)
        return;
    switch (live_type) {
        case GLUI_LIVE_INT:
            c->int_val = *(int *)live;
            c->float_val = (float)c->int_val;
            c->last_live_int = c->int_val;
            break;
        case GLUI_LIVE_FLOAT:
            c->float_val = *(float *)live;
            c->int_val = (int)std::lround(c->float_val);
            c->last_live_float = c->float_val;
            break;
        case GLUI_LIVE_TEXT: {
            size_t n = live_size > 0 ? strnlen((const char *)live, live_size) : 0;
            c->text.assign((const char *)live, n);
            c->last_live_text = c->text;
            break;
        }
        case GLUI_LIVE_FLOAT_ARRAY:
            memcpy(c->float_array, live, sizeof(float) * c->float_array_size);
            memcpy(c->last_live_array, live, sizeof(float) * c->float_array_size);
            break;
        default:
            break;
    }
}

static GLUI_Control *make(GLUI_Kind kind, const char *name, int id, GLUI_Update_CB cb)
{
    GLUI_Control *c = new GLUI_Control(kind, name);
    c->user_id = id;
    c->callback = cb;
    return c;
}

// A control that holds one int, bound to `live`.
static GLUI_Control *make_int(GLUI_Kind kind, const char *name, int *live, int id,
                              GLUI_Update_CB cb)
{
    GLUI_Control *c = make(kind, name, id, cb);
    c->data_type = GLUI_LIVE_INT;
    bind_live(c, GLUI_LIVE_INT, live, sizeof(int));
    return c;
}

GLUI_Panel *GLUI::add_panel(const char *name, int type)
{
    return add_panel_to_panel(main_panel, name, type);
}

GLUI_Panel *GLUI::add_panel_to_panel(GLUI_Panel *panel, const char *name, int type)
{
    GLUI_Control *c = make(GLUI_KIND_PANEL, name, -1, nullptr);
    c->panel_type = type;
    return add(panel, c);
}

GLUI_Rollout *GLUI::add_rollout(const char *name, int open)
{
    return add_rollout_to_panel(main_panel, name, open);
}

GLUI_Rollout *GLUI::add_rollout_to_panel(GLUI_Panel *panel, const char *name, int)
{
    return add_panel_to_panel(panel, name, GLUI_PANEL_EMBOSSED);
}

void GLUI::add_column(int bar) { add_column_to_panel(main_panel, bar); }

void GLUI::add_column_to_panel(GLUI_Panel *panel, int bar)
{
    GLUI_Control *c = make(GLUI_KIND_COLUMN, "", -1, nullptr);
    c->draw_bar = bar;
    add(panel, c);
}

GLUI_StaticText *GLUI::add_statictext(const char *name)
{
    return add_statictext_to_panel(main_panel, name);
}

GLUI_StaticText *GLUI::add_statictext_to_panel(GLUI_Panel *panel, const char *name)
{
    GLUI_Control *c = make(GLUI_KIND_STATICTEXT, name, -1, nullptr);
    c->text = c->name;
    return add(panel, c);
}

void GLUI::add_separator(void) { add_separator_to_panel(main_panel); }

void GLUI::add_separator_to_panel(GLUI_Panel *panel)
{
    add(panel, make(GLUI_KIND_SEPARATOR, "", -1, nullptr));
}

GLUI_Button *GLUI::add_button(const char *name, int id, GLUI_Update_CB cb)
{
    return add_button_to_panel(main_panel, name, id, cb);
}

GLUI_Button *GLUI::add_button_to_panel(GLUI_Panel *panel, const char *name, int id,
                                       GLUI_Update_CB cb)
{
    return add(panel, make(GLUI_KIND_BUTTON, name, id, cb));
}

GLUI_Checkbox *GLUI::add_checkbox(const char *name, int *live, int id, GLUI_Update_CB cb)
{
    return add_checkbox_to_panel(main_panel, name, live, id, cb);
}

GLUI_Checkbox *GLUI::add_checkbox_to_panel(GLUI_Panel *panel, const char *name, int *live, int id,
                                           GLUI_Update_CB cb)
{
    return add(panel, make_int(GLUI_KIND_CHECKBOX, name, live, id, cb));
}

GLUI_RadioGroup *GLUI::add_radiogroup(int *live, int id, GLUI_Update_CB cb)
{
    return add_radiogroup_to_panel(main_panel, live, id, cb);
}

GLUI_RadioGroup *GLUI::add_radiogroup_to_panel(GLUI_Panel *panel, int *live, int id,
                                               GLUI_Update_CB cb)
{
    return add(panel, make_int(GLUI_KIND_RADIOGROUP, "", live, id, cb));
}

GLUI_RadioButton *GLUI::add_radiobutton_to_group(GLUI_RadioGroup *group, const char *name)
{
    if (!group || group->kind != GLUI_KIND_RADIOGROUP)
        return nullptr;
    return add(group, make(GLUI_KIND_RADIOBUTTON, name, group->user_id, nullptr));
}

GLUI_Spinner *GLUI::add_spinner(const char *name, int type, void *live, int id, GLUI_Update_CB cb)
{
    return add_spinner_to_panel(main_panel, name, type, live, id, cb);
}

GLUI_Spinner *GLUI::add_spinner_to_panel(GLUI_Panel *panel, const char *name, int type, void *live,
                                         int id, GLUI_Update_CB cb)
{
    GLUI_Control *c = make(GLUI_KIND_SPINNER, name, id, cb);
    c->data_type = type == GLUI_SPINNER_FLOAT ? GLUI_LIVE_FLOAT : GLUI_LIVE_INT;
    bind_live(c, c->data_type, live, c->data_type == GLUI_LIVE_FLOAT ? sizeof(float) : sizeof(int));
    return add(panel, c);
}

GLUI_EditText *GLUI::add_edittext(const char *name, int type, void *live, int id, GLUI_Update_CB cb)
{
    return add_text_field(main_panel, name, type, live, GLUI_TEXT_LIVE_DEFAULT_SIZE, id, cb);
}

GLUI_EditText *GLUI::add_edittext_to_panel(GLUI_Panel *panel, const char *name, int type,
                                           void *live, int id, GLUI_Update_CB cb)
{
    return add_text_field(panel, name, type, live, GLUI_TEXT_LIVE_DEFAULT_SIZE, id, cb);
}

GLUI_EditText *GLUI::add_text_field(GLUI_Panel *panel, const char *name, int type, void *live,
                                    size_t live_size, int id, GLUI_Update_CB cb)
{
    GLUI_Control *c = make(GLUI_KIND_EDITTEXT, name, id, cb);
    c->data_type = type;
    if (type == GLUI_EDITTEXT_TEXT) {
        bind_live(c, GLUI_LIVE_TEXT, live, live_size);
    } else {
        bind_live(c, type, live, type == GLUI_LIVE_FLOAT ? sizeof(float) : sizeof(int));
        char buf[64];
        if (type == GLUI_LIVE_FLOAT)
            snprintf(buf, sizeof buf, "%g", c->float_val);
        else
            snprintf(buf, sizeof buf, "%d", c->int_val);
        c->text = buf;
    }
    return add(panel, c);
}

GLUI_Listbox *GLUI::add_listbox(const char *name, int *live, int id, GLUI_Update_CB cb)
{
    return add_listbox_to_panel(main_panel, name, live, id, cb);
}

GLUI_Listbox *GLUI::add_listbox_to_panel(GLUI_Panel *panel, const char *name, int *live, int id,
                                         GLUI_Update_CB cb)
{
    return add(panel, make_int(GLUI_KIND_LISTBOX, name, live, id, cb));
}

GLUI_Rotation *GLUI::add_rotation(const char *name, float *live, int id, GLUI_Update_CB cb)
{
    return add_rotation_to_panel(main_panel, name, live, id, cb);
}

GLUI_Rotation *GLUI::add_rotation_to_panel(GLUI_Panel *panel, const char *name, float *live, int id,
                                           GLUI_Update_CB cb)
{
    GLUI_Control *c = make(GLUI_KIND_ROTATION, name, id, cb);
    c->float_array_size = 16;
    memcpy(c->float_array, identity16, sizeof identity16);
    bind_live(c, GLUI_LIVE_FLOAT_ARRAY, live, sizeof(float) * 16);
    return add(panel, c);
}

GLUI_Translation *GLUI::add_translation(const char *name, int type, float *live, int id,
                                        GLUI_Update_CB cb)
{
    return add_translation_to_panel(main_panel, name, type, live, id, cb);
}

GLUI_Translation *GLUI::add_translation_to_panel(GLUI_Panel *panel, const char *name, int type,
                                                 float *live, int id, GLUI_Update_CB cb)
{
    GLUI_Control *c = make(GLUI_KIND_TRANSLATION, name, id, cb);
    c->trans_type = type;
    c->float_array_size = type == GLUI_TRANSLATION_XY ? 2 : 1;
    bind_live(c, GLUI_LIVE_FLOAT_ARRAY, live, sizeof(float) * c->float_array_size);
    c->float_val = c->float_array[0];
    return add(panel, c);
}

void GLUI::sync_live(void)
{
    if (!closed)
        main_panel->sync_live();
    if (glui_post_redisplay && glut_window_id && !closed)
        glui_post_redisplay(glut_window_id);
}

static void collect(const GLUI_Control *c, std::vector<GLUI_Control *> *out)
{
    for (GLUI_Control *child : c->children) {
        out->push_back(child);
        collect(child, out);
    }
}

void GLUI::all_controls(std::vector<GLUI_Control *> *out) const { collect(main_panel, out); }

GLUI_Control *GLUI::control_by_id(int id) const
{
    std::vector<GLUI_Control *> all;
    all_controls(&all);
    for (GLUI_Control *c : all)
        if (c->user_id == id && c->kind != GLUI_KIND_RADIOBUTTON)
            return c;
    return nullptr;
}

void GLUI_Master_Object::sync_live_all(void)
{
    for (GLUI *g : windows)
        g->sync_live();
}

GLUI *GLUI_Master_Object::find_glui_by_window_id(int window_id) const
{
    for (GLUI *g : windows)
        if (!g->closed && g->glut_window_id == window_id)
            return g;
    return nullptr;
}
