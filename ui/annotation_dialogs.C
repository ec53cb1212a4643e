// ui/annotation_dialogs.C: the label and dipole dialogs. The check boxes edit the switches of
// `bit`; those that drawing reads from the molecule are copied into the current molecule when
// toggled. The main window is the graphics window of both, so every change redraws it.
#include "ui/annotation_dialogs.h"

#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "platform/glui/glui.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menu.h"

#include <GL/freeglut.h>

#include <cstdio>

GLUI *labelglui = nullptr;
GLUI *dipoleglui = nullptr;
GLUI_Control *dipoletext = nullptr;

// ---- labels ----

void label_interf(void)
{
    if (!need_molecule(actualmol))
        return;
    if (raise_dialog(labelglui)) {
        labelglui->sync_live();
        return;
    }
    GLUI *g = GLUI_Master.create_glui("labels", 0, winposition[0], winposition[1]);
    labelglui = g;
    GLUI_Panel *panel = g->add_panel("");
    g->add_checkbox_to_panel(panel, "atom labels", &bit.labels, LABEL_ATOMS, label_interf_cb);
    g->add_checkbox_to_panel(panel, "atom charges", &bit.atm_char, LABEL_CHARGES, label_interf_cb);
    g->add_checkbox_to_panel(panel, "atom spin", &bit.atm_spin, LABEL_SPIN, label_interf_cb);
    g->add_checkbox_to_panel(panel, "labels on top", &bit.lbl_on_top);
    g->add_checkbox_to_panel(panel, "hide measure labels", &bit.no_measure_lbl);
    g->add_column_to_panel(panel, 1);
    g->add_statictext_to_panel(panel, "global label size");
    GLUI_RadioGroup *sizes = g->add_radiogroup_to_panel(panel, &label_size);
    static const char *const size_names[] = {"S", "M", "L", "XL", "scalable"};
    for (const char *name : size_names)
        g->add_radiobutton_to_group(sizes, name);
    closing_button(g, "cancel", DIALOG_CANCEL, label_interf_cb);
    g->set_main_gfx_window(mainwin);
}

void label_interf_cb(int code)
{
    // A molecule deleted while the dialog is open leaves nothing to copy into.
    Mol *mol = actualmol;
    switch (code) {
        case LABEL_ATOMS:
            if (mol)
                mol->labels = bit.labels;
            break;
        case LABEL_CHARGES:
            if (mol)
                mol->atm_char = bit.atm_char;
            break;
        case LABEL_SPIN:
            if (mol)
                mol->atm_spin = bit.atm_spin;
            break;
        case DIALOG_CANCEL:
            close_dialog(&labelglui);
            break;
    }
}

// ---- dipole moment ----

static void set_dipole_text(void)
{
    if (!dipoletext)
        return;
    const Dipole *d = actualmol ? actualmol->dipole : nullptr;
    if (!d) {
        dipoletext->set_name("no dipole moment info");
        return;
    }
    char text[48];
    snprintf(text, sizeof text, "dipole moment: %7.4f Debye", d->absolute);
    dipoletext->set_name(text);
}

void dipole_interf(void)
{
    if (!need_molecule(actualmol))
        return;
    if (raise_dialog(dipoleglui)) {
        // The current molecule may have changed since the window was built.
        set_dipole_text();
        dipoleglui->sync_live();
        return;
    }
    GLUI *g = GLUI_Master.create_glui("dipole moment", 0, winposition[0], winposition[1]);
    dipoleglui = g;
    GLUI_Panel *panel = g->add_panel("");
    dipoletext = g->add_statictext_to_panel(panel, "");
    set_dipole_text();
    g->add_checkbox_to_panel(panel, "show dipole moment", &bit.show_dipole, DIPOLE_SHOW,
                             dipole_interf_cb);
    GLUI_Spinner *scale = g->add_spinner_to_panel(panel, "dipole scale-factor", GLUI_SPINNER_FLOAT,
                                                  &sc_dipole_ar, DIPOLE_SCALE, dipole_interf_cb);
    scale->set_float_limits(0.0f, 1.0f);
    closing_button(g, "cancel", DIALOG_CANCEL, dipole_interf_cb);
    g->set_main_gfx_window(mainwin);
}

void dipole_interf_cb(int code)
{
    Mol *mol = actualmol;
    switch (code) {
        case DIPOLE_SHOW:
            if (mol)
                mol->show_dipole = bit.show_dipole;
            post_redisplay();
            break;
        case DIPOLE_SCALE:
            if (mol)
                mol->sc_dipole_ar = 2 * sc_dipole_ar;
            post_redisplay();
            break;
        case DIALOG_CANCEL:
            close_dialog(&dipoleglui);
            dipoletext = nullptr;
            break;
    }
}

// ---- hooks ----

void install_annotation_dialogs(void)
{
    add_dialog(MENU_LABELS, label_interf);
    add_dialog(MENU_DIPOLE, dipole_interf);
}
