// platform/glui/glui_window.C: the windows of the widget kit: GLUT windows drawn with Dear
// ImGui, one ImGui context and one font atlas each. Every GLUT callback selects its window's
// context first. Control callbacks run after the frame is drawn, never inside it, so they may
// open and close windows; mouse buttons are fed to ImGui one press or release per frame, so a
// quick click is not lost.
#include "platform/glui/glui.h"
#include "platform/places.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

namespace
{

struct PointerEvent {
    int button; // -1 for a motion
    int state;
    int x, y;
};

struct Change {
    GLUI_Control *control;
    int what; // 0 int, 1 float, 2 text, 3 array, 4 press, 5 rotate, 6 translate
    int i;
    float f, dx, dy, radius;
    std::string s;
    float array[16];
};

struct WindowCallbacks {
    void (*reshape)(int, int) = nullptr;
    void (*keyboard)(unsigned char, int, int) = nullptr;
    void (*special)(int, int, int) = nullptr;
    void (*mouse)(int, int, int, int) = nullptr;
};

} // namespace

struct GLUI_Window_View {
    ImGuiContext *ctx;
    ImFontAtlas *atlas;
    std::deque<PointerEvent> pointer;
    std::vector<Change> changes;
    int content_w, content_h; // what the controls took in the last frame
    int last_time;
    int settle; // frames still drawn after an event, so ImGui settles hover and release
    int wm_closing;
    int placed = 0;          // moved onto the screen once its size was known
    std::string rects;       // control outlines of the last frame (ORVALIS_GLUI_GEOMETRY)
    std::string rects_shown; // what was printed last
};

static const float background = 200.0f / 255.0f;

// Tests only: with ORVALIS_GLUI_GEOMETRY set, each window prints where its controls are
// whenever that changes, one line per control: "glui-rect: TITLE|NAME|X Y W H" in window
// pixels (radio buttons one line each) after a line "glui-layout: TITLE", so scripts can
// click controls by name.
static int print_geometry(void)
{
    static int on = -1;
    if (on < 0)
        on = getenv("ORVALIS_GLUI_GEOMETRY") ? 1 : 0;
    return on;
}

static void note_rect(GLUI *g, const std::string &name)
{
    if (!print_geometry() || name.empty())
        return;
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    char line[64];
    snprintf(line, sizeof line, "|%d %d %d %d\n", (int)a.x, (int)a.y, (int)(b.x - a.x),
             (int)(b.y - a.y));
    g->view->rects += "glui-rect: " + g->title + "|" + name + line;
}

static std::vector<GLUI *> graveyard;
static std::map<int, WindowCallbacks> callbacks_of_window;

static void post_window_redisplay(int window_id)
{
    if (window_id > 0)
        glutPostWindowRedisplay(window_id);
}

static GLUI *current_glui(void) { return GLUI_Master.find_glui_by_window_id(glutGetWindow()); }

static void select_context(GLUI *g) { ImGui::SetCurrentContext(g->view->ctx); }

static void set_style(void)
{
    ImGui::StyleColorsLight();
    ImGuiStyle &style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.FrameRounding = 0.0f;
    style.WindowPadding = ImVec2(6, 6);
    style.FramePadding = ImVec2(4, 2);
    style.ItemSpacing = ImVec2(4, 3);
    style.ItemInnerSpacing = ImVec2(4, 2);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(background, background, background, 1.0f);
    style.Colors[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
    style.Colors[ImGuiCol_TextDisabled] = ImVec4(0.45f, 0.45f, 0.45f, 1);
    style.Colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
    style.Colors[ImGuiCol_Button] = ImVec4(0.86f, 0.86f, 0.86f, 1);
    style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.92f, 0.92f, 0.92f, 1);
    style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.7f, 0.7f, 0.7f, 1);
    style.Colors[ImGuiCol_CheckMark] = ImVec4(0, 0, 0, 1);
    style.Colors[ImGuiCol_Border] = ImVec4(0.45f, 0.45f, 0.45f, 1);
    style.FrameBorderSize = 1.0f;
}

// ---- drawing the controls ----

static void queue(GLUI *g, GLUI_Control *c, int what)
{
    Change ch = {};
    ch.control = c;
    ch.what = what;
    g->view->changes.push_back(ch);
}

static void draw_container(GLUI *g, GLUI_Control *container);

static float field_width(const GLUI_Control *c, float fallback)
{
    if (c->w <= 0)
        return fallback;
    float label = c->name.empty() ? 0.0f : ImGui::CalcTextSize(c->name.c_str()).x + 4.0f;
    float rest = (float)c->w - label;
    return rest > 30.0f ? rest : 30.0f;
}

static void label_before(const GLUI_Control *c)
{
    if (c->name.empty())
        return;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(c->name.c_str());
    ImGui::SameLine();
}

static void draw_control(GLUI *g, GLUI_Control *c)
{
    ImGui::PushID(c);
    bool disabled = !c->is_enabled();
    if (disabled)
        ImGui::BeginDisabled();
    switch (c->kind) {
        case GLUI_KIND_PANEL: {
            bool framed = c->panel_type != GLUI_PANEL_NONE;
            ImGui::BeginGroup();
            if (framed) {
                ImGui::Dummy(ImVec2(1, 1));
                ImGui::Dummy(ImVec2(4, 1));
                ImGui::SameLine(0, 0);
            }
            ImGui::BeginGroup();
            if (!c->name.empty())
                ImGui::TextUnformatted(c->name.c_str());
            draw_container(g, c);
            ImGui::EndGroup();
            if (framed) {
                ImGui::SameLine(0, 0);
                ImGui::Dummy(ImVec2(5, 1));
            }
            ImGui::EndGroup();
            if (framed) {
                ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                b.x -= 1;
                ImDrawList *dl = ImGui::GetWindowDrawList();
                ImU32 dark = IM_COL32(128, 128, 128, 255), light = IM_COL32(255, 255, 255, 255);
                if (c->panel_type == GLUI_PANEL_RAISED)
                    std::swap(dark, light);
                dl->AddRect(a, b, dark);
                dl->AddRect(ImVec2(a.x + 1, a.y + 1), ImVec2(b.x + 1, b.y + 1), light);
            }
            break;
        }
        case GLUI_KIND_STATICTEXT:
            if (c->name.empty())
                ImGui::Dummy(ImVec2(1, ImGui::GetTextLineHeight()));
            else
                ImGui::TextUnformatted(c->name.c_str());
            if (print_geometry() && !c->name.empty())
                g->view->rects += "glui-text: " + g->title + "|" + c->name + "\n";
            break;
        case GLUI_KIND_SEPARATOR: {
            // A line across the natural width of a panel: ImGui's own spans the whole window.
            ImVec2 p = ImGui::GetCursorScreenPos();
            float width = c->w > 0 ? (float)c->w : 120.0f;
            ImGui::Dummy(ImVec2(width, 3));
            ImDrawList *dl = ImGui::GetWindowDrawList();
            dl->AddLine(ImVec2(p.x, p.y + 1), ImVec2(p.x + width, p.y + 1),
                        IM_COL32(128, 128, 128, 255));
            dl->AddLine(ImVec2(p.x, p.y + 2), ImVec2(p.x + width, p.y + 2),
                        IM_COL32(255, 255, 255, 255));
            break;
        }
        case GLUI_KIND_BUTTON: {
            // At least the requested width, and never narrower than the label.
            float width =
                ImGui::CalcTextSize(c->name.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
            if ((float)c->w > width)
                width = (float)c->w;
            if (ImGui::Button(c->name.c_str(), ImVec2(width, 0)))
                queue(g, c, 4);
            note_rect(g, c->name);
            break;
        }
        case GLUI_KIND_CHECKBOX: {
            bool v = c->int_val != 0;
            if (ImGui::Checkbox(c->name.c_str(), &v)) {
                queue(g, c, 0);
                g->view->changes.back().i = v ? 1 : 0;
            }
            note_rect(g, c->name);
            break;
        }
        case GLUI_KIND_RADIOGROUP:
            ImGui::BeginGroup();
            for (size_t i = 0; i < c->children.size(); ++i) {
                GLUI_Control *b = c->children[i];
                ImGui::PushID(b);
                if (ImGui::RadioButton(b->name.c_str(), c->int_val == (int)i)) {
                    queue(g, c, 0);
                    g->view->changes.back().i = (int)i;
                }
                note_rect(g, b->name);
                ImGui::PopID();
            }
            ImGui::EndGroup();
            break;
        case GLUI_KIND_SPINNER: {
            label_before(c);
            ImGui::SetNextItemWidth(field_width(c, 90.0f));
            if (c->data_type == GLUI_LIVE_FLOAT) {
                float v = c->float_val;
                float step = 0.01f * (c->speed > 0 ? c->speed : 1.0f);
                if (ImGui::InputFloat("##v", &v, step, step * 10, "%.3f")) {
                    queue(g, c, 1);
                    g->view->changes.back().f = v;
                }
            } else {
                int v = c->int_val;
                if (ImGui::InputInt("##v", &v)) {
                    queue(g, c, 0);
                    g->view->changes.back().i = v;
                }
            }
            note_rect(g, c->name);
            break;
        }
        case GLUI_KIND_EDITTEXT: {
            label_before(c);
            ImGui::SetNextItemWidth(field_width(c, 110.0f));
            char buf[512];
            snprintf(buf, sizeof buf, "%s", c->text.c_str());
            size_t cap = sizeof buf;
            if (c->data_type == GLUI_LIVE_TEXT && c->live_size > 0 && c->live_size < cap)
                cap = c->live_size;
            if (ImGui::InputText("##v", buf, cap)) {
                queue(g, c, 2);
                g->view->changes.back().s = buf;
            }
            note_rect(g, c->name);
            break;
        }
        case GLUI_KIND_LISTBOX: {
            label_before(c);
            ImGui::SetNextItemWidth(field_width(c, 110.0f));
            const char *shown = "";
            for (const GLUI_Listbox_Item &it : c->items)
                if (it.id == c->int_val)
                    shown = it.text.c_str();
            if (ImGui::BeginCombo("##v", shown)) {
                for (size_t i = 0; i < c->items.size(); ++i) {
                    ImGui::PushID((int)i);
                    bool selected = c->items[i].id == c->int_val;
                    if (ImGui::Selectable(c->items[i].text.c_str(), selected)) {
                        queue(g, c, 0);
                        g->view->changes.back().i = c->items[i].id;
                    }
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            break;
        }
        case GLUI_KIND_ROTATION:
        case GLUI_KIND_TRANSLATION: {
            ImGui::BeginGroup();
            const float size = 54.0f;
            ImVec2 p = ImGui::GetCursorScreenPos();
            ImGui::InvisibleButton("##pad", ImVec2(size, size));
            ImDrawList *dl = ImGui::GetWindowDrawList();
            ImVec2 centre(p.x + size / 2, p.y + size / 2);
            if (c->kind == GLUI_KIND_ROTATION) {
                dl->AddCircleFilled(centre, size / 2 - 2, IM_COL32(235, 235, 235, 255));
                dl->AddCircle(centre, size / 2 - 2, IM_COL32(90, 90, 90, 255));
            } else {
                dl->AddRectFilled(p, ImVec2(p.x + size, p.y + size), IM_COL32(235, 235, 235, 255));
                dl->AddRect(p, ImVec2(p.x + size, p.y + size), IM_COL32(90, 90, 90, 255));
                bool horizontal =
                    c->trans_type == GLUI_TRANSLATION_XY || c->trans_type == GLUI_TRANSLATION_X;
                bool vertical = c->trans_type != GLUI_TRANSLATION_X;
                ImU32 arrow = IM_COL32(60, 60, 60, 255);
                if (horizontal)
                    dl->AddLine(ImVec2(p.x + 8, centre.y), ImVec2(p.x + size - 8, centre.y), arrow);
                if (vertical)
                    dl->AddLine(ImVec2(centre.x, p.y + 8), ImVec2(centre.x, p.y + size - 8), arrow);
            }
            if (ImGui::IsItemActive()) {
                ImVec2 d = ImGui::GetIO().MouseDelta;
                if (d.x != 0.0f || d.y != 0.0f) {
                    queue(g, c, c->kind == GLUI_KIND_ROTATION ? 5 : 6);
                    Change &ch = g->view->changes.back();
                    ch.dx = d.x;
                    ch.dy = d.y;
                    ch.radius = size / 2;
                }
            }
            ImGui::TextUnformatted(c->name.c_str());
            ImGui::EndGroup();
            note_rect(g, c->name);
            break;
        }
        default:
            break;
    }
    if (disabled)
        ImGui::EndDisabled();
    ImGui::PopID();
}

static void draw_container(GLUI *g, GLUI_Control *container)
{
    ImGui::BeginGroup();
    for (GLUI_Control *c : container->children) {
        if (c->kind == GLUI_KIND_COLUMN) {
            ImGui::EndGroup();
            ImGui::SameLine();
            if (c->draw_bar) {
                ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                ImVec2 p = ImGui::GetCursorScreenPos();
                ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, a.y), ImVec2(p.x, b.y),
                                                    IM_COL32(128, 128, 128, 255));
                ImGui::Dummy(ImVec2(2, 1));
                ImGui::SameLine();
            }
            ImGui::BeginGroup();
            continue;
        }
        draw_control(g, c);
    }
    ImGui::EndGroup();
}

// ---- layout of subwindows ----

struct Area {
    int x, y, w, h; // window pixels, y from the top
};

// Places the subwindows of `parent` along its sides and returns what they leave free.
static Area layout_subwindows(int parent, int pw, int ph, int apply)
{
    Area free_area = {0, 0, pw, ph};
    for (int side = GLUI_SUBWINDOW_TOP; side <= GLUI_SUBWINDOW_RIGHT; ++side)
        for (GLUI *g : GLUI_Master.windows) {
            if (g->closed || g->hidden || g->parent_window != parent || g->subwindow_side != side)
                continue;
            int cw = g->view->content_w > 0 ? g->view->content_w : 1;
            int ch = g->view->content_h > 0 ? g->view->content_h : 1;
            Area a;
            switch (side) {
                case GLUI_SUBWINDOW_TOP:
                    a = {free_area.x, free_area.y, free_area.w, ch};
                    free_area.y += ch;
                    free_area.h -= ch;
                    break;
                case GLUI_SUBWINDOW_BOTTOM:
                    a = {free_area.x, free_area.y + free_area.h - ch, free_area.w, ch};
                    free_area.h -= ch;
                    break;
                case GLUI_SUBWINDOW_LEFT:
                    a = {free_area.x, free_area.y, cw, free_area.h};
                    free_area.x += cw;
                    free_area.w -= cw;
                    break;
                default:
                    a = {free_area.x + free_area.w - cw, free_area.y, cw, free_area.h};
                    free_area.w -= cw;
                    break;
            }
            if (a.w < 1)
                a.w = 1;
            if (a.h < 1)
                a.h = 1;
            if (apply) {
                int previous = glutGetWindow();
                glutSetWindow(g->glut_window_id);
                glutPositionWindow(a.x, a.y);
                glutReshapeWindow(a.w, a.h);
                glutPostRedisplay();
                if (previous)
                    glutSetWindow(previous);
            }
        }
    if (free_area.w < 0)
        free_area.w = 0;
    if (free_area.h < 0)
        free_area.h = 0;
    return free_area;
}

static void relayout_parent(int parent)
{
    int previous = glutGetWindow();
    glutSetWindow(parent);
    int pw = glutGet(GLUT_WINDOW_WIDTH), ph = glutGet(GLUT_WINDOW_HEIGHT);
    if (previous)
        glutSetWindow(previous);
    layout_subwindows(parent, pw, ph, 1);
}

// ---- GLUT callbacks of the kit's windows ----

static void apply_changes(GLUI *g, std::vector<Change> &changes)
{
    for (Change &ch : changes) {
        if (g->closed)
            break;
        GLUI_Control *c = ch.control;
        switch (ch.what) {
            case 0:
                c->user_set_int(ch.i);
                break;
            case 1:
                c->user_set_float(ch.f);
                break;
            case 2:
                c->user_set_text(ch.s.c_str());
                break;
            case 4:
                c->user_press();
                break;
            case 5:
                c->user_rotate(ch.dx, ch.dy, ch.radius);
                break;
            case 6:
                c->user_translate(ch.dx, ch.dy);
                break;
            default:
                break;
        }
    }
}

static void glui_display(void)
{
    GLUI *g = current_glui();
    if (!g || !g->view || !g->view->ctx)
        return;
    GLUI_Window_View *v = g->view;
    select_context(g);
    ImGuiIO &io = ImGui::GetIO();

    // Motions up to and including one button change.
    while (!v->pointer.empty()) {
        PointerEvent e = v->pointer.front();
        v->pointer.pop_front();
        io.MousePos = ImVec2((float)e.x, (float)e.y);
        if (e.button < 0)
            continue;
        if (e.button == 3 || e.button == 4) {
            if (e.state == GLUT_DOWN)
                io.MouseWheel += e.button == 3 ? 1.0f : -1.0f;
            continue;
        }
        int b = e.button == GLUT_LEFT_BUTTON ? 0 : e.button == GLUT_RIGHT_BUTTON ? 1 : 2;
        io.MouseDown[b] = e.state == GLUT_DOWN;
        break;
    }

    int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    io.DisplaySize = ImVec2((float)w, (float)h);
    int now = glutGet(GLUT_ELAPSED_TIME);
    int dt = now - v->last_time;
    io.DeltaTime = (dt > 0 ? dt : 1) / 1000.0f;
    v->last_time = now;

    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    // The ImGui window fills the GLUT window; the GLUT window is then fitted to what the
    // controls take, measured from their outline (an auto-sized ImGui window would be clamped
    // to the display it is drawn in).
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2((float)w, (float)h));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                             ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##glui", nullptr, flags);
    v->rects.clear();
    draw_container(g, g->main_panel);
    ImVec2 outline = ImGui::GetItemRectMax();
    ImVec2 origin = ImGui::GetWindowPos();
    const ImGuiStyle &style = ImGui::GetStyle();
    ImVec2 size(outline.x - origin.x + style.WindowPadding.x + 2.0f,
                outline.y - origin.y + style.WindowPadding.y + 2.0f);
    if (g->subwindow_side == GLUI_SUBWINDOW_TOP || g->subwindow_side == GLUI_SUBWINDOW_BOTTOM)
        size.x = (float)w;
    else if (g->subwindow_side != 0)
        size.y = (float)h;
    ImGui::End();
    ImGui::Render();

    glViewport(0, 0, w, h);
    glClearColor(background, background, background, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glutSwapBuffers();
    if (print_geometry() && v->rects != v->rects_shown) {
        v->rects_shown = v->rects;
        printf("glui-layout: %s\n", g->title.c_str());
        fputs(v->rects.c_str(), stdout);
        fflush(stdout);
    }

    int cw = (int)std::ceil(size.x), ch = (int)std::ceil(size.y);
    int again = !v->pointer.empty() || ImGui::IsAnyItemActive();
    if (cw != v->content_w || ch != v->content_h) {
        v->content_w = cw;
        v->content_h = ch;
        again = 1;
        if (g->subwindow_side == 0) {
            glutReshapeWindow(cw, ch);
            // Once its size is known, a window asked for near the screen's edge moves onto it.
            if (!v->placed && g->x >= 0 && g->y >= 0) {
                int x = g->x, y = g->y;
                clamp_to_screen(cw, ch, &x, &y);
                if (x != g->x || y != g->y)
                    glutPositionWindow(x, y);
            }
            v->placed = 1;
        } else
            relayout_parent(g->parent_window);
    }
    if (again)
        v->settle = 2;
    if (again || v->settle-- > 0)
        glutPostRedisplay();

    std::vector<Change> changes;
    changes.swap(v->changes);
    apply_changes(g, changes);
}

static void glui_reshape(int, int) { glutPostRedisplay(); }

// A pointer event for the next frame of the GLUI window under GLUT's current window.
static void queue_pointer(int button, int state, int x, int y)
{
    GLUI *g = current_glui();
    if (!g)
        return;
    g->view->pointer.push_back({button, state, x, y});
    glutPostRedisplay();
}

static void glui_mouse(int button, int state, int x, int y) { queue_pointer(button, state, x, y); }

static void glui_motion(int x, int y) { queue_pointer(-1, 0, x, y); }

// Leaving the window moves the pointer far off, so nothing stays hovered.
static void glui_entry(int state)
{
    if (state == GLUT_LEFT)
        queue_pointer(-1, 0, -100000, -100000);
}

// A key event handed to ImGui in the context of the GLUI window under GLUT's current window.
template <typename Key>
static void forward_key(void (*handler)(Key, int, int), Key key, int x, int y)
{
    GLUI *g = current_glui();
    if (!g)
        return;
    select_context(g);
    handler(key, x, y);
    glutPostRedisplay();
}

static void glui_keyboard(unsigned char key, int x, int y)
{
    forward_key(ImGui_ImplGLUT_KeyboardFunc, key, x, y);
}

static void glui_keyboard_up(unsigned char key, int x, int y)
{
    forward_key(ImGui_ImplGLUT_KeyboardUpFunc, key, x, y);
}

static void glui_special(int key, int x, int y)
{
    forward_key(ImGui_ImplGLUT_SpecialFunc, key, x, y);
}

static void glui_special_up(int key, int x, int y)
{
    forward_key(ImGui_ImplGLUT_SpecialUpFunc, key, x, y);
}

// Closed from the window manager: freeglut destroys the window itself afterwards.
static void glui_window_closed(void)
{
    GLUI *g = current_glui();
    if (!g)
        return;
    g->view->wm_closing = 1;
    if (g->close_callback)
        g->close_callback(g->close_id);
    if (!g->closed)
        g->close();
}

static void reap(int)
{
    for (GLUI *g : graveyard) {
        delete g->view;
        delete g;
    }
    graveyard.clear();
}

static void open_window(GLUI *g)
{
    int previous = glutGetWindow();
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    if (g->subwindow_side == 0) {
        glutInitWindowSize(120, 60);
        glutInitWindowPosition(g->x, g->y);
        g->glut_window_id = glutCreateWindow(g->title.c_str());
        glutCloseFunc(glui_window_closed);
    } else {
        g->glut_window_id = glutCreateSubWindow(g->parent_window, 0, 0, 10, 10);
    }
    glutDisplayFunc(glui_display);
    glutReshapeFunc(glui_reshape);
    glutMouseFunc(glui_mouse);
    glutMotionFunc(glui_motion);
    glutPassiveMotionFunc(glui_motion);
    glutEntryFunc(glui_entry);
    glutKeyboardFunc(glui_keyboard);
    glutKeyboardUpFunc(glui_keyboard_up);
    glutSpecialFunc(glui_special);
    glutSpecialUpFunc(glui_special_up);
    glutSetCursor(GLUT_CURSOR_LEFT_ARROW);

    GLUI_Window_View *v = new GLUI_Window_View();
    v->atlas = IM_NEW(ImFontAtlas)();
    v->ctx = ImGui::CreateContext(v->atlas);
    v->content_w = v->content_h = 0;
    v->last_time = glutGet(GLUT_ELAPSED_TIME);
    v->settle = 2;
    v->wm_closing = 0;
    g->view = v;
    ImGuiContext *before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(v->ctx);
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    set_style();
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    if (before)
        ImGui::SetCurrentContext(before);
    glutPostRedisplay();
    if (previous)
        glutSetWindow(previous);
}

GLUI *GLUI_Master_Object::create_glui(const char *name, long, int x, int y)
{
    if (!glui_post_redisplay)
        glui_post_redisplay = post_window_redisplay;
    if (x >= 0 && y >= 0)
        place_window(name, 0, 0, &x, &y);
    GLUI *g = new GLUI(name, x < 0 ? -1 : x, y < 0 ? -1 : y, 0, 0);
    windows.push_back(g);
    open_window(g);
    return g;
}

GLUI *GLUI_Master_Object::create_glui_subwindow(int parent_window, long flags)
{
    if (!glui_post_redisplay)
        glui_post_redisplay = post_window_redisplay;
    int side = (int)flags;
    if (side < GLUI_SUBWINDOW_TOP || side > GLUI_SUBWINDOW_RIGHT)
        side = GLUI_SUBWINDOW_TOP;
    GLUI *g = new GLUI("", 0, 0, side, parent_window);
    windows.push_back(g);
    open_window(g);
    return g;
}

// Shows (and redraws) or hides the window of `g` from whichever window is current; a
// subwindow's parent lays its sides out again.
static void set_shown(GLUI *g, int shown)
{
    int previous = glutGetWindow();
    glutSetWindow(g->glut_window_id);
    if (shown) {
        glutShowWindow();
        glutPostRedisplay();
    } else {
        glutHideWindow();
    }
    if (previous && previous != g->glut_window_id)
        glutSetWindow(previous);
    g->hidden = !shown;
    if (g->subwindow_side)
        relayout_parent(g->parent_window);
}

void GLUI::hide(void)
{
    if (!closed && !hidden)
        set_shown(this, 0);
}

void GLUI::show(void)
{
    if (!closed)
        set_shown(this, 1);
}

void GLUI::close(void)
{
    if (closed)
        return;
    closed = 1;
    int previous = glutGetWindow();
    if (subwindow_side == 0) {
        glutSetWindow(glut_window_id);
        remember_window_place(title.c_str());
    }
    if (view && view->ctx) {
        // The font texture belongs to this window's GL context.
        glutSetWindow(glut_window_id);
        ImGuiContext *before = ImGui::GetCurrentContext();
        ImGuiContext *own = view->ctx;
        ImGui::SetCurrentContext(own);
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplGLUT_Shutdown();
        ImGui::DestroyContext(own);
        IM_DELETE(view->atlas);
        view->ctx = nullptr;
        view->atlas = nullptr;
        ImGui::SetCurrentContext(before == own ? nullptr : before);
    }
    if (!view || !view->wm_closing)
        glutDestroyWindow(glut_window_id);
    callbacks_of_window.erase(glut_window_id);
    if (previous && previous != glut_window_id)
        glutSetWindow(previous);
    for (size_t i = 0; i < GLUI_Master.windows.size(); ++i)
        if (GLUI_Master.windows[i] == this) {
            GLUI_Master.windows.erase(GLUI_Master.windows.begin() + (long)i);
            break;
        }
    if (subwindow_side)
        relayout_parent(parent_window);
    graveyard.push_back(this);
    glutTimerFunc(0, reap, 0);
}

void GLUI_Master_Object::close_all(void)
{
    std::vector<GLUI *> open = windows;
    for (GLUI *g : open)
        g->close();
}

// ---- callbacks of ordinary windows registered through the master ----

static void idle_trampoline(void)
{
    if (GLUI_Master.idle_func)
        GLUI_Master.idle_func();
}

void GLUI_Master_Object::set_glutIdleFunc(void (*f)(void))
{
    idle_func = f;
    glutIdleFunc(f ? idle_trampoline : nullptr);
}

static void reshape_trampoline(int w, int h)
{
    int win = glutGetWindow();
    layout_subwindows(win, w, h, 1);
    glutSetWindow(win);
    WindowCallbacks &cb = callbacks_of_window[win];
    if (cb.reshape)
        cb.reshape(w, h);
    else
        glViewport(0, 0, w, h);
}

static void keyboard_trampoline(unsigned char key, int x, int y)
{
    WindowCallbacks &cb = callbacks_of_window[glutGetWindow()];
    if (cb.keyboard)
        cb.keyboard(key, x, y);
}

static void special_trampoline(int key, int x, int y)
{
    WindowCallbacks &cb = callbacks_of_window[glutGetWindow()];
    if (cb.special)
        cb.special(key, x, y);
}

static void mouse_trampoline(int button, int state, int x, int y)
{
    WindowCallbacks &cb = callbacks_of_window[glutGetWindow()];
    if (cb.mouse)
        cb.mouse(button, state, x, y);
}

void GLUI_Master_Object::set_glutReshapeFunc(void (*f)(int, int))
{
    callbacks_of_window[glutGetWindow()].reshape = f;
    glutReshapeFunc(reshape_trampoline);
}

void GLUI_Master_Object::set_glutKeyboardFunc(void (*f)(unsigned char, int, int))
{
    callbacks_of_window[glutGetWindow()].keyboard = f;
    glutKeyboardFunc(keyboard_trampoline);
}

void GLUI_Master_Object::set_glutSpecialFunc(void (*f)(int, int, int))
{
    callbacks_of_window[glutGetWindow()].special = f;
    glutSpecialFunc(special_trampoline);
}

void GLUI_Master_Object::set_glutMouseFunc(void (*f)(int, int, int, int))
{
    callbacks_of_window[glutGetWindow()].mouse = f;
    glutMouseFunc(mouse_trampoline);
}

void GLUI_Master_Object::set_glutDisplayFunc(void (*f)(void)) { glutDisplayFunc(f); }

void GLUI_Master_Object::get_viewport_area(int *x, int *y, int *w, int *h)
{
    int win = glutGetWindow();
    int pw = glutGet(GLUT_WINDOW_WIDTH), ph = glutGet(GLUT_WINDOW_HEIGHT);
    Area a = layout_subwindows(win, pw, ph, 0);
    *x = a.x;
    *y = ph - (a.y + a.h); // glViewport counts from the bottom
    *w = a.w;
    *h = a.h;
}

void GLUI_Master_Object::auto_set_viewport(void)
{
    int x, y, w, h;
    get_viewport_area(&x, &y, &w, &h);
    glViewport(x, y, w, h);
}
