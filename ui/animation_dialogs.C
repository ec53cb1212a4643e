// ui/animation_dialogs.C: the frequency and play dialogs. While a vibration runs the main
// panel is disabled and the right button shows the short frequency menu, so the structure
// cannot be changed under the animation; the play dialog does the same with the short
// trajectory menu for as long as it is open. The ticks themselves are in interact/animate.C.
#include "ui/animation_dialogs.h"

#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/animate.h"
#include "interact/animate_math.h"
#include "platform/glui/glui.h"
#include "render/scene.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/plots.h"

#include <GL/freeglut.h>

#include <cstdio>

GLUI *freqglui = nullptr, *playglui = nullptr;
GLUI_Control *freqtext = nullptr, *freq_choose = nullptr;
GLUI_Control *play_no = nullptr, *coord_cancel = nullptr;

// ---- frequencies ----

static void set_freq_text(const char *text)
{
    if (freqtext)
        freqtext->set_name(text);
}

static void show_selected_mode(void)
{
    const Vibration *vib = actualvib;
    if (!vibration_of_mol(actualmol, vib)) {
        set_freq_text("no frequency selected");
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "%5.0f/cm %.*s", vib->frequency, (int)sizeof vib->type, vib->type);
    set_freq_text(text);
}

// The panel, the chooser and the main menu come back once the vibration is over.
static void vibration_over(void)
{
    set_main_panel_enabled(1);
    if (freq_choose)
        freq_choose->enable();
    attach_menu(main_menu_id);
}

void freq_interf(void)
{
    if (!need_molecule(actualmol))
        return;
    if (raise_dialog(freqglui)) {
        show_selected_mode();
        freqglui->sync_live();
        return;
    }
    GLUI *g = GLUI_Master.create_glui("frequencies", 0, winposition[0], winposition[1]);
    freqglui = g;
    GLUI_Panel *row = g->add_panel("", GLUI_PANEL_NONE);
    g->add_button_to_panel(row, "animate", FREQ_ANIMATE, freq_interf_cb);
    g->add_column_to_panel(row, 0);
    g->add_button_to_panel(row, "stop", ANIMATION_STOP, freq_interf_cb);

    GLUI_Panel *arrows = g->add_panel("");
    g->add_checkbox_to_panel(arrows, "show arrows", &bit.show_freq_arrow, FREQ_SHOW_ARROWS,
                             freq_interf_cb);
    g->add_checkbox_to_panel(arrows, "solid arrows", &bit.solid_arrow, FREQ_SOLID_ARROWS,
                             freq_interf_cb);
    g->add_column_to_panel(arrows, 1);
    GLUI_Spinner *scale = g->add_spinner_to_panel(arrows, "arrow scale-factor", GLUI_SPINNER_FLOAT,
                                                  &sc_freq_ar, FREQ_ARROW_SCALE, freq_interf_cb);
    scale->set_float_limits(0.0f, 1.0f);
    GLUI_Spinner *slow =
        g->add_spinner_to_panel(arrows, "slow down", GLUI_SPINNER_INT, &speed_live_var);
    slow->set_int_limits(1, 100);
    GLUI_Spinner *amplitude = g->add_spinner_to_panel(arrows, "amplitude (A)", GLUI_SPINNER_FLOAT,
                                                      &vibration_amplitude, FREQ_AMPLITUDE);
    amplitude->set_float_limits(0.0f, 2.0f);
    GLUI_Spinner *width = g->add_spinner_to_panel(arrows, "line width (1/cm)", GLUI_SPINNER_FLOAT,
                                                  &spectrum_fwhm, FREQ_LINE_WIDTH, freq_interf_cb);
    width->set_float_limits(1.0f, 500.0f);

    GLUI_Panel *mode = g->add_panel("");
    freqtext = g->add_statictext_to_panel(mode, "");
    show_selected_mode();
    freq_choose = g->add_button_to_panel(mode, "choose", FREQ_CHOOSE, freq_interf_cb);
    if (vibrating)
        freq_choose->disable();
    g->add_button_to_panel(mode, "spectrum", FREQ_SPECTRUM, freq_interf_cb);
    closing_button(g, "cancel", DIALOG_CANCEL, freq_interf_cb);
    if (actualmol->vibration && actualmol->n_frequencies > 0)
        open_spectrum_window();
}

void animate_chosen_mode(void)
{
    if (vibrating) {
        stop_vibration();
        vibration_over();
    }
    freq_interf_cb(FREQ_ANIMATE);
}

// 1 when mol has normal modes; otherwise the log says so.
static int has_vibrations(const Mol *mol)
{
    if (mol && mol->vibration && mol->n_frequencies > 0)
        return 1;
    logprint("No vibrations loaded");
    update_logs();
    return 0;
}

void freq_interf_cb(int code)
{
    Mol *mol = actualmol;
    switch (code) {
        case FREQ_ANIMATE:
            if (!start_vibration()) {
                update_logs();
                return;
            }
            set_main_panel_enabled(0);
            if (freq_choose)
                freq_choose->disable();
            attach_menu(truncF_menu_id);
            update_animation_idle();
            break;
        case ANIMATION_STOP:
            if (!stop_vibration())
                return;
            vibration_over();
            update_animation_idle();
            post_redisplay();
            break;
        case FREQ_SHOW_ARROWS:
            if (mol)
                mol->show_freq_arrow = bit.show_freq_arrow;
            post_redisplay();
            break;
        case FREQ_SOLID_ARROWS:
            post_redisplay();
            break;
        case FREQ_ARROW_SCALE:
            if (mol)
                mol->sc_freq_ar = 5 * sc_freq_ar;
            post_redisplay();
            break;
        case FREQ_CHOOSE:
            if (has_vibrations(mol))
                select_vib();
            break;
        case FREQ_SPECTRUM:
            if (has_vibrations(mol))
                open_spectrum_window();
            break;
        case FREQ_LINE_WIDTH:
            redraw_spectrum_window();
            break;
        case DIALOG_CANCEL:
            close_spectrum_window();
            close_dialog(&freqglui);
            freqtext = freq_choose = nullptr;
            break;
    }
}

// ---- play ----

static void show_step_number(void)
{
    if (!play_no)
        return;
    char text[48];
    snprintf(text, sizeof text, "structure # = %ld", shown_step_number());
    play_no->set_name(text);
}

static void playback_shown(int stopped)
{
    if (stopped && coord_cancel)
        coord_cancel->enable();
    if (playglui) {
        show_step_number();
        playglui->sync_live();
    }
}

void play_interf(void)
{
    if (!need_molecule(actualmol))
        return;
    if (!trajectory_of_current("wrong active molecule!"))
        return;
    set_main_panel_enabled(0);
    attach_menu(truncC_menu_id);
    if (raise_dialog(playglui)) {
        show_step_number();
        playglui->sync_live();
        return;
    }
    dynamics.runtype = 0;
    GLUI *g = GLUI_Master.create_glui("play", 0, winposition[0], winposition[1]);
    playglui = g;
    play_no = g->add_statictext("");
    play_no->set_alignment(GLUI_ALIGN_CENTER);
    show_step_number();
    GLUI_Panel *buttons = g->add_panel("", GLUI_PANEL_NONE);
    g->add_button_to_panel(buttons, "play >", PLAY_FORWARD, play_interf_cb);
    g->add_button_to_panel(buttons, "first", PLAY_FIRST, play_interf_cb);
    g->add_button_to_panel(buttons, "next >|", PLAY_NEXT, play_interf_cb);
    g->add_column_to_panel(buttons, 0);
    g->add_button_to_panel(buttons, "play <", PLAY_BACKWARD, play_interf_cb);
    g->add_button_to_panel(buttons, "last", PLAY_LAST, play_interf_cb);
    g->add_button_to_panel(buttons, "next |<", PLAY_PREVIOUS, play_interf_cb);
    g->add_button_to_panel(buttons, "stop", ANIMATION_STOP, play_interf_cb);
    GLUI_RadioGroup *run = g->add_radiogroup(&dynamics.runtype);
    add_radio_buttons(g, run, {"single", "loop", "swing"});
    GLUI_Spinner *speed = g->add_spinner("ms per structure", GLUI_SPINNER_INT, &playback_step_ms,
                                         PLAY_SPEED, play_interf_cb);
    speed->set_int_limits(10, 2000);
    g->add_checkbox("keep bonds", &bit.keepbonds);
    g->add_checkbox("superimpose", &bit.superimpose);
    coord_cancel = closing_button(g, "cancel", DIALOG_CANCEL, play_interf_cb);
}

// A trajectory just read opens on its first structure with the player ready.
static void trajectory_read(void)
{
    if (!dynamics.trajectory || dynamics.ntotalsteps <= 1 || actualmol != dynamics.molecule)
        return;
    dynamicsGoto(0);
    play_interf();
    post_redisplay();
}

void play_interf_cb(int code)
{
    if (code == DIALOG_CANCEL) {
        // "cancel" is disabled while playing; the window manager may still close the window.
        if (playing) {
            stop_playback();
            update_animation_idle();
        }
        close_dialog(&playglui);
        play_no = coord_cancel = nullptr;
        set_main_panel_enabled(1);
        attach_menu(main_menu_id);
        return;
    }
    if (const char *refusal = trajectory_refusal()) {
        showinfobox(refusal);
        return;
    }
    if (code == PLAY_SPEED) {
        // A new speed takes effect at once in a running playback.
        if (playing)
            start_playback(dynamics.direction, drawingtime < 10 ? 10 : drawingtime);
        return;
    }
    if (code < ANIMATION_STOP || code > PLAY_PREVIOUS)
        return;
    switch (code) {
        case PLAY_FORWARD:
        case PLAY_BACKWARD:
            if (drawingtime < 10)
                drawingtime = 10;
            start_playback(code == PLAY_FORWARD ? 1 : -1, drawingtime);
            if (coord_cancel)
                coord_cancel->disable();
            update_animation_idle();
            return;
        case ANIMATION_STOP:
            stop_playback();
            show_step_number();
            if (coord_cancel)
                coord_cancel->enable();
            update_animation_idle();
            return;
        case PLAY_FIRST:
        case PLAY_LAST:
        case PLAY_NEXT:
        case PLAY_PREVIOUS:
            playback_jump(code);
            show_step_number();
            post_redisplay();
            return;
    }
}

// ---- hooks ----

void install_animation(void)
{
    add_dialog(MENU_FREQUENCY, freq_interf);
    add_dialog(MENU_ANIMATE_FREQUENCY, freq_interf);
    add_dialog(MENU_SERIES_OF_COORDS, play_interf);
    menu_hooks.animation_idle = animation_idle;
    dialog_hooks.set_freq_text = set_freq_text;
    animation_hooks.vibration_ended = vibration_over;
    animation_hooks.playback_shown = playback_shown;
    view_hooks.trajectory_read = trajectory_read;
}
