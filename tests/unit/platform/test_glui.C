// tests/unit/platform/test_glui.C: the widget kit without a display: limits, live variables,
// enable state and callbacks by id.
#include "platform/glui/glui.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{

std::vector<int> calls;
void record_call(int id) { calls.push_back(id); }

std::vector<int> redraws;
void record_redraw(int window) { redraws.push_back(window); }

class GluiTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        calls.clear();
        redraws.clear();
        glui_post_redisplay = record_redraw;
        glui = new GLUI("test", 0, 0, 0, 0);
    }
    void TearDown() override
    {
        glui_post_redisplay = nullptr;
        delete glui;
    }
    GLUI *glui;
};

TEST_F(GluiTest, IntSpinnerLimitsClampProgramAndUserValues)
{
    int width = 5;
    GLUI_Spinner *s =
        glui->add_spinner("image width ", GLUI_SPINNER_INT, &width, 1209, record_call);
    EXPECT_EQ(s->get_int_val(), 5);
    s->set_int_limits(16, 32000);
    // Setting the limits clamps the value it holds and writes it back.
    EXPECT_EQ(s->get_int_val(), 16);
    EXPECT_EQ(width, 16);
    EXPECT_TRUE(calls.empty());

    struct Case {
        int typed, expected;
    };
    const Case cases[] = {{40000, 32000}, {15, 16}, {-7, 16}, {500, 500}, {32000, 32000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        calls.clear();
        s->user_set_int(c.typed);
        EXPECT_EQ(s->get_int_val(), c.expected);
        EXPECT_EQ(width, c.expected);
        EXPECT_EQ(calls, std::vector<int>{1209});
    }
    s->set_int_val(99999);
    EXPECT_EQ(width, 32000);
}

TEST_F(GluiTest, FloatSpinnerWrapsAroundItsRange)
{
    float alpha = 0.0f;
    GLUI_Spinner *s = glui->add_spinner("y-axis", GLUI_SPINNER_FLOAT, &alpha, 1221, record_call);
    s->set_float_limits(0.0f, 360.0f, GLUI_LIMIT_WRAP);
    struct Case {
        float typed, expected;
    };
    const Case cases[] = {{370.0f, 10.0f}, {-10.0f, 350.0f}, {725.0f, 5.0f}, {180.0f, 180.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        s->user_set_float(c.typed);
        EXPECT_NEAR(s->get_float_val(), c.expected, 1e-4);
        EXPECT_NEAR(alpha, c.expected, 1e-4);
    }
    // A value that is no number does not get through the limits.
    s->set_float_limits(0.1f, 10.0f);
    s->user_set_float(std::nanf(""));
    EXPECT_FLOAT_EQ(alpha, 0.1f);
}

TEST_F(GluiTest, SpinnerOnUnsignedOutputSizeKeepsItsBytes)
{
    // The render dialog binds unsigned ints; the control writes them as ints.
    unsigned int output_width = 736;
    GLUI_Spinner *s = glui->add_spinner("image width ", GLUI_SPINNER_INT, &output_width);
    s->set_int_limits(16, 32000);
    s->user_set_int(1024);
    EXPECT_EQ(output_width, 1024u);
}

TEST_F(GluiTest, LiveVariablesAreReadOnlyBySyncLive)
{
    int depthcue = 0;
    float cutoff = 0.05f;
    char name[20] = "Density";
    GLUI_Checkbox *c = glui->add_checkbox("depthcue", &depthcue, 7, record_call);
    GLUI_Spinner *s = glui->add_spinner("cutoff", GLUI_SPINNER_FLOAT, &cutoff);
    s->set_float_limits(0.0f, 1.0f);
    GLUI_EditText *e = glui->add_edittext("tape41 content", GLUI_EDITTEXT_TEXT, name);

    depthcue = 1;
    cutoff = 7.5f;
    snprintf(name, sizeof name, "SCF_B2");
    EXPECT_EQ(c->get_int_val(), 0);
    EXPECT_FLOAT_EQ(s->get_float_val(), 0.05f);
    EXPECT_STREQ(e->get_text(), "Density");

    glui->sync_live();
    EXPECT_EQ(c->get_int_val(), 1);
    EXPECT_FLOAT_EQ(s->get_float_val(), 1.0f); // clamped on the way in
    EXPECT_STREQ(e->get_text(), "SCF_B2");
    EXPECT_TRUE(calls.empty()); // reading live variables runs no callback
}

TEST_F(GluiTest, SyncLiveAllReachesEveryOpenWindow)
{
    GLUI *other = new GLUI("other", 0, 0, 0, 0);
    int a = 1, b = 2;
    GLUI_Spinner *sa = glui->add_spinner("a", GLUI_SPINNER_INT, &a);
    GLUI_Spinner *sb = other->add_spinner("b", GLUI_SPINNER_INT, &b);
    GLUI_Master.windows.push_back(glui);
    GLUI_Master.windows.push_back(other);
    a = 10;
    b = 20;
    GLUI_Master.sync_live_all();
    EXPECT_EQ(sa->get_int_val(), 10);
    EXPECT_EQ(sb->get_int_val(), 20);
    EXPECT_EQ(GLUI_Master.find_glui_by_window_id(0), glui);
    GLUI_Master.windows.clear();
    delete other;
}

TEST_F(GluiTest, TextFieldWritesNoMoreThanItsArrayHolds)
{
    struct {
        char text[8];
        char guard[8];
    } live;
    memset(&live, 0, sizeof live);
    memset(live.guard, 'G', sizeof live.guard);
    GLUI_EditText *e = glui->add_edittext("t", GLUI_EDITTEXT_TEXT, live.text, 3, record_call);
    e->user_set_text("much longer than eight bytes");
    EXPECT_STREQ(live.text, "much lo");
    for (char g : live.guard)
        EXPECT_EQ(g, 'G');
    EXPECT_EQ(calls, std::vector<int>{3});

    // A bare char pointer is bounded by the default size.
    char big[64];
    memset(big, 'x', sizeof big);
    big[0] = '\0';
    GLUI_EditText *p = glui->add_edittext("p", GLUI_EDITTEXT_TEXT, (void *)big);
    p->user_set_text(std::string(100, 'y').c_str());
    EXPECT_EQ(strlen(big), (size_t)GLUI_TEXT_LIVE_DEFAULT_SIZE - 1);
    EXPECT_EQ(big[GLUI_TEXT_LIVE_DEFAULT_SIZE], 'x');
}

TEST_F(GluiTest, NumericTextFieldsParseWhatIsTyped)
{
    int n = 0;
    float f = 0.0f;
    GLUI_EditText *ei = glui->add_edittext("n", GLUI_EDITTEXT_INT, &n);
    GLUI_EditText *ef = glui->add_edittext("f", GLUI_EDITTEXT_FLOAT, &f);
    ei->set_int_limits(0, 10);
    ei->user_set_text("42");
    ef->user_set_text("2.5");
    EXPECT_EQ(n, 10);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_STREQ(ei->get_text(), "10");
}

TEST_F(GluiTest, DisabledControlsIgnoreTheUser)
{
    int quality = 0, texture = 0;
    GLUI_Panel *panel = glui->add_panel("quality");
    GLUI_RadioGroup *g = glui->add_radiogroup_to_panel(panel, &quality, 11, record_call);
    glui->add_radiobutton_to_group(g, "high");
    GLUI_RadioButton *medium = glui->add_radiobutton_to_group(g, "medium");
    glui->add_radiobutton_to_group(g, "low");
    glui->add_column_to_panel(panel, 0);
    GLUI_Checkbox *c = glui->add_checkbox_to_panel(panel, "texture", &texture, 12, record_call);
    GLUI_Button *b = glui->add_button("quit", 13, record_call);

    panel->disable();
    EXPECT_FALSE(g->is_enabled());
    EXPECT_FALSE(c->is_enabled());
    EXPECT_TRUE(b->is_enabled());
    g->user_set_int(2);
    c->user_set_int(1);
    EXPECT_EQ(quality, 0);
    EXPECT_EQ(texture, 0);
    EXPECT_TRUE(calls.empty());
    // A program change still goes through.
    c->set_int_val(1);
    EXPECT_EQ(texture, 1);

    // A control added to a disabled panel starts disabled.
    GLUI_Button *late = glui->add_button_to_panel(panel, "late", 14, record_call);
    EXPECT_FALSE(late->is_enabled());

    // A radio button stands for its group.
    medium->enable();
    EXPECT_TRUE(g->is_enabled());
    EXPECT_FALSE(c->is_enabled());

    glui->disable();
    b->user_press();
    EXPECT_TRUE(calls.empty());
    glui->enable();
    b->user_press();
    g->user_set_int(2);
    EXPECT_EQ(quality, 2);
    EXPECT_EQ(calls, (std::vector<int>{13, 11}));
}

TEST_F(GluiTest, RadioGroupStaysWithinItsButtons)
{
    int model = 1;
    GLUI_RadioGroup *g = glui->add_radiogroup(&model, 1119, record_call);
    for (const char *n : {"wire model", "sticks", "ball&sticks", "spacefill"})
        glui->add_radiobutton_to_group(g, n);
    g->user_set_int(9);
    EXPECT_EQ(model, 3);
    g->user_set_int(-1);
    EXPECT_EQ(model, 0);
    EXPECT_EQ(calls, (std::vector<int>{1119, 1119}));
    // Radio buttons are not found by the group's id; the group is.
    EXPECT_EQ(glui->control_by_id(1119), g);
}

TEST_F(GluiTest, UserChangesRedrawTheGraphicsWindow)
{
    int v = 0;
    GLUI_Checkbox *c = glui->add_checkbox("x", &v, 1, record_call);
    c->user_set_int(1);
    EXPECT_TRUE(redraws.empty()); // no graphics window yet
    glui->set_main_gfx_window(4);
    c->user_set_int(0);
    c->set_int_val(1); // program changes do not redraw
    EXPECT_EQ(redraws, std::vector<int>{4});
}

void close_own_window(int);
GLUI *closing = nullptr;
void close_own_window(int) { closing->main_gfx_window = 0; }

TEST_F(GluiTest, CallbackMayChangeItsWindowBeforeTheRedraw)
{
    // The redraw goes to the graphics window the control had when it was used.
    closing = glui;
    glui->set_main_gfx_window(9);
    GLUI_Button *b = glui->add_button("ok", 0, close_own_window);
    b->user_press();
    EXPECT_EQ(redraws, std::vector<int>{9});
}

TEST_F(GluiTest, ListboxKeepsItsLiveValueAndTakesTheChosenId)
{
    // Filling a list box leaves its live variable alone: it shows the item of that value.
    int env = 7681;
    GLUI_Listbox *l = glui->add_listbox("env", &env, 5, record_call);
    l->add_item(8448, "modulate");
    EXPECT_EQ(env, 7681);
    l->add_item(7681, "replace");
    l->add_item(3042, "blend");
    EXPECT_EQ(env, 7681);
    EXPECT_EQ(l->get_int_val(), 7681);
    EXPECT_STREQ(l->get_text(), "replace");
    // Without a live variable the first item is chosen.
    GLUI_Listbox *plain = glui->add_listbox("plain");
    plain->add_item(4, "four");
    plain->add_item(5, "five");
    EXPECT_EQ(plain->get_int_val(), 4);
    l->user_set_int(3042);
    EXPECT_EQ(env, 3042);
    EXPECT_EQ(l->delete_item(7681), 1);
    EXPECT_EQ(l->delete_item(7681), 0);
    ASSERT_EQ(l->items.size(), 2u);
    l->sort_items();
    EXPECT_EQ(l->items[0].text, "blend");
}

TEST_F(GluiTest, RotationTurnsByTheDragAndStaysOrthonormal)
{
    float m[16];
    memset(m, 0, sizeof m);
    GLUI_Rotation *r = glui->add_rotation("rot", m, 2, record_call);
    r->reset();
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);

    // A drag of radius * pi / 2 to the right turns a quarter about the screen's y axis.
    const float radius = 27.0f;
    r->user_rotate(radius * (float)M_PI / 2.0f, 0.0f, radius);
    EXPECT_NEAR(m[0], 0.0f, 1e-5); // x axis leaves the screen plane
    EXPECT_NEAR(m[5], 1.0f, 1e-5); // y axis stays
    EXPECT_NEAR(std::fabs(m[2]), 1.0f, 1e-5);
    r->user_rotate(13.0f, -7.0f, radius);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float dot = 0.0f;
            for (int k = 0; k < 3; ++k)
                dot += m[i * 4 + k] * m[j * 4 + k];
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5);
        }
    EXPECT_EQ(calls, (std::vector<int>{2, 2}));
    r->user_rotate(0.0f, 0.0f, radius); // no drag, no callback
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(GluiTest, TranslationMovesItsAxes)
{
    float z = 0.0f;
    float xy[2] = {0.0f, 0.0f};
    GLUI_Translation *tz =
        glui->add_translation("move axis plane", GLUI_TRANSLATION_Z, &z, 1038, record_call);
    GLUI_Translation *txy = glui->add_translation("xy", GLUI_TRANSLATION_XY, xy);
    tz->user_translate(0.0f, -10.0f); // up
    EXPECT_GT(z, 0.0f);
    float up = z;
    tz->set_speed(2.0f);
    tz->user_translate(0.0f, 10.0f);
    EXPECT_NEAR(z, up - 2.0f * up, 1e-5);
    txy->user_translate(10.0f, 10.0f);
    EXPECT_GT(xy[0], 0.0f);
    EXPECT_LT(xy[1], 0.0f);
    tz->set_z(3.0f);
    EXPECT_FLOAT_EQ(z, 3.0f);
    EXPECT_EQ(calls, (std::vector<int>{1038, 1038}));
}

TEST_F(GluiTest, StaticTextAndNamesChange)
{
    GLUI_StaticText *t = glui->add_statictext("no frequency selected");
    t->set_text("  1595/cm A1");
    EXPECT_STREQ(t->get_name(), "  1595/cm A1");
    GLUI_Button *b = glui->add_button("choose");
    b->set_name("chosen");
    EXPECT_STREQ(b->get_name(), "chosen");
    std::vector<GLUI_Control *> all;
    glui->all_controls(&all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], t);
    EXPECT_EQ(all[1], b);
}

} // namespace
