// ui/state.C: the resets of the ui units and of the whole program. Each unit keeps its own
// file-static state in one record whose start values are written where it is declared; this
// only calls their resets.
#include "ui/state.h"

#include "interact/manipulate.h"
#include "interact/state.h"
#include "platform/places.h"
#include "render/image.h"
#include "render/text.h"
#include "ui/browser.h"
#include "ui/color_editor.h"
#include "ui/dialogs.h"
#include "ui/picking.h"
#include "ui/plots.h"
#include "ui/settings.h"
#include "ui/surface_panel.h"
#include "ui/triangulate.h"

void reset_ui_state(void)
{
    reset_picking_state();
    reset_plots_state();
    reset_dialogs_state();
    reset_settings_state();
    reset_surface_panel_state();
    reset_triangulate_state();
    reset_browser_state();
    reset_color_editor_state();
}

void reset_program_state(void)
{
    reset_model_state();
    reset_manipulate_state();
    reset_image_state();
    reset_text_scale();
    reset_ui_state();
    forget_window_places();
}
