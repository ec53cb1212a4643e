// ui/render_dialog.C: the render dialog and the wiring of image output. The dialog edits the
// output size (multiples of 4, optionally in the window's ratio), the format and the action,
// and "ok" hands the matching operation to the file browser; the drawing is render/image.C.
#include "ui/render_dialog.h"

#include "core/codes.h"
#include "core/view_hooks.h"
#include "io/dispatch.h"
#include "io/images.h"
#include "platform/glui/glui.h"
#include "render/image.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menu.h"

#include <GL/freeglut.h>

GLUI *renderglui = nullptr;
GLUI_Control *framenbr_spinner = nullptr, *jpegqual_spinner = nullptr;
int keep_ratio = 1;
int img_ff_live_var = 0;
int render_action_live_var = 0;

static const int MIN_SIDE = 16, MAX_SIDE = 32000;

int render_action_code(int format, int action)
{
    static const int codes[7][3] = {
        {RENDER_RGB, RENDER_FREQ_RGB, RENDER_STRUCT_RGB},
        {RENDER_TIFF, RENDER_FREQ_TIFF, RENDER_STRUCT_TIFF},
        {RENDER_TIFF_LZW, RENDER_FREQ_TIFF_LZW, RENDER_STRUCT_TIFF_LZW},
        {RENDER_TIFF_PACKBITS, RENDER_FREQ_TIFF_PACKBITS, RENDER_STRUCT_TIFF_PACKBITS},
        {RENDER_JPEG, RENDER_FREQ_JPEG, RENDER_STRUCT_JPEG},
        {RENDER_PPM, RENDER_FREQ_PPM, RENDER_STRUCT_PPM},
        {RENDER_PNG, RENDER_FREQ_PNG, RENDER_STRUCT_PNG},
    };
    if (format < 0 || format > 6 || action < 0 || action > 2)
        return 0;
    return codes[format][action];
}

static const char **render_extensions(int format)
{
    switch (format) {
        case 0:
            return rgb_ext;
        case 4:
            return jpeg_ext;
        case 5:
            return ppm_ext;
        case 6:
            return png_ext;
        default:
            return tif_ext;
    }
}

// Rounded down to a multiple of 4 and kept inside the spinners' limits.
static unsigned int side_of(long value)
{
    value = value / 4 * 4;
    if (value < MIN_SIDE)
        return MIN_SIDE;
    return (unsigned int)(value > MAX_SIDE ? MAX_SIDE : value);
}

static void apply_enable_rule(void)
{
    if (framenbr_spinner) {
        if (render_action_live_var == 0)
            framenbr_spinner->disable();
        else
            framenbr_spinner->enable();
    }
    if (jpegqual_spinner) {
        if (img_ff_live_var == 4)
            jpegqual_spinner->enable();
        else
            jpegqual_spinner->disable();
    }
}

static void close_render_dialog(void)
{
    if (!renderglui)
        return;
    GLUI *g = renderglui;
    renderglui = nullptr;
    framenbr_spinner = jpegqual_spinner = nullptr;
    g->close();
}

void render_cb(int code)
{
    // The window's ratio, as a float.
    const float ratio = ysize > 0 ? (float)xsize / (float)ysize : 1.0f;
    switch (code) {
        case RENDER_CHOICE:
            apply_enable_rule();
            return;
        case RENDER_RESET:
            output_width = (unsigned int)xsize;
            output_height = (unsigned int)ysize;
            break;
        case RENDER_WIDTH:
            output_width = side_of((long)output_width);
            if (keep_ratio)
                output_height = side_of((long)((float)output_width / ratio));
            break;
        case RENDER_HEIGHT:
            output_height = side_of((long)output_height);
            if (keep_ratio)
                output_width = side_of((long)((float)output_height * ratio));
            break;
        case DIALOG_OK: {
            const int action = render_action_code(img_ff_live_var, render_action_live_var);
            close_render_dialog();
            if (action) {
                action_key = action;
                file_select(action, render_extensions(img_ff_live_var));
            }
            return;
        }
        case DIALOG_CANCEL:
            action_key = 0;
            close_render_dialog();
            return;
        default:
            return;
    }
    if (renderglui)
        renderglui->sync_live();
}

void render_interf(void)
{
    if (renderglui) {
        renderglui->show();
        glutSetWindow(renderglui->get_glut_window_id());
        glutPopWindow();
        return;
    }
    GLUI *g = GLUI_Master.create_glui("render", 0, winposition[0], winposition[1]);
    renderglui = g;
    GLUI_Panel *size = g->add_panel("");
    GLUI_Spinner *width = g->add_spinner_to_panel(size, "image width ", GLUI_SPINNER_INT,
                                                  &output_width, RENDER_WIDTH, render_cb);
    width->set_int_limits(MIN_SIDE, MAX_SIDE);
    GLUI_Spinner *height = g->add_spinner_to_panel(size, "image height", GLUI_SPINNER_INT,
                                                   &output_height, RENDER_HEIGHT, render_cb);
    height->set_int_limits(MIN_SIDE, MAX_SIDE);
    g->add_column_to_panel(size, 0);
    g->add_checkbox_to_panel(size, "keep ratio", &keep_ratio);
    g->add_button_to_panel(size, "reset", RENDER_RESET, render_cb);

    GLUI_Panel *choices = g->add_panel("", GLUI_PANEL_NONE);
    GLUI_Panel *format = g->add_panel_to_panel(choices, "file format");
    GLUI_RadioGroup *formats =
        g->add_radiogroup_to_panel(format, &img_ff_live_var, RENDER_CHOICE, render_cb);
    const char *format_names[] = {
        "rgb", "tiff", "tiff lzw", "tiff packbits", "jpeg", "ppm (low memory!)", "png"};
    for (const char *name : format_names)
        g->add_radiobutton_to_group(formats, name);
    jpegqual_spinner =
        g->add_spinner_to_panel(format, "jpeg quality ", GLUI_SPINNER_INT, &jpeg_qual);
    jpegqual_spinner->set_int_limits(10, 100);
    g->add_column_to_panel(choices, 0);
    GLUI_Panel *action = g->add_panel_to_panel(choices, "action");
    GLUI_RadioGroup *actions =
        g->add_radiogroup_to_panel(action, &render_action_live_var, RENDER_CHOICE, render_cb);
    add_radio_buttons(g, actions, {"current image", "freq animation", "structure animation"});
    framenbr_spinner =
        g->add_spinner_to_panel(action, "start frame numbering at ", GLUI_SPINNER_INT, &frame_nbr);
    framenbr_spinner->set_int_limits(1, 999);
    ok_cancel(g, render_cb);
    g->set_close_callback(render_cb, DIALOG_CANCEL);
    g->set_main_gfx_window(mainwin);
    apply_enable_rule();
}

// ---- wiring ----

void install_image_output(void)
{
    const int snapshots[] = {SNAPSHOT_RGB,           SNAPSHOT_TIFF, SNAPSHOT_TIFF_LZW,
                             SNAPSHOT_TIFF_PACKBITS, SNAPSHOT_JPEG, SNAPSHOT_PNG};
    for (int code : snapshots)
        set_file_operation_handler(code, write_snapshot);
    for (int format = 0; format < 7; format++)
        for (int action = 0; action < 3; action++)
            set_file_operation_handler(render_action_code(format, action), render_operation);
    menu_hooks.snapshot = snapshot;
    dialog_hooks.release_snapshot = release_pixels;
    add_dialog(MENU_RENDER, render_interf);
}
