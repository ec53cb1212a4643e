// ui/help.C: the help text, printed by -help and shown by the "help" button, and the window
// of the "info" button. The lines of the text are written once, here.
#include "ui/help.h"

#include "core/log.h"
#include "core/orvalis.h"
#include "io/readers.h"
#include "io/selectors.h"
#include "platform/glui/glui.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"

#include <GL/freeglut.h>
#include <string>
#include <vector>

static const char *const help_text[] = {
    "Mouse, in the main window",
    "  left drag               turn the molecule (all molecules after key a)",
    "  Shift + left drag       move it in the screen plane",
    "  Shift + Alt + left      move it towards or away from you",
    "  Shift + Ctrl + left     scale the view",
    "  middle drag             move; with Shift towards you, with Ctrl scale",
    "  wheel                   zoom about the window centre",
    "  right button            the menu",
    "Keys, in the main window",
    "  arrows                  turn about x and y",
    "  Ctrl + Left / Right     turn about z",
    "  Ctrl + Up / Down        scale the view",
    "  Shift + arrows          move in the screen plane",
    "  Alt + Up / Down         move towards or away from you",
    "  w  s  b  f              wire, sticks, ball and sticks, space filling",
    "  a                       move all molecules together, or the current one",
    "  d                       depth cueing on or off",
    "  i                       idle drawing of the control panel on or off",
    "  t                       the next molecule becomes the current one",
    "  Esc                     full screen on or off",
    "  h, F1                   this help",
    "Menu roads (right button)",
    "  Load > file type > file browser: read a file (recent files at the end)",
    "  Compute > Orbital: the orbital selector and energy levels, then the grid file",
    "  Compute > Electron/Spin density, MEP: the grid of the box; Connolly, fast surface",
    "  Surface: load grids, set the cutoff, create surfaces, map values, planes",
    "  Geometry: distances, angles, dihedrals picked with the mouse",
    "  Animate > Frequency: modes, the IR spectrum; Series of coords: trajectories",
    "  Write: XYZ and PDB files, dot and SLD surfaces; Snapshot, Render: images",
};

void print_help(FILE *out)
{
    fprintf(out, "Usage: orvalis [glutInit options] [OPTION] [file type FILE]\n"
                 "Advanced Interactive 3D-Graphics for Molecular Sciences\n\n"
                 "glutInit options:   see the glut manual (-geometry is not recognized)\n\n"
                 "OPTION:   \n"
                 "  -h, -help, --help   display this help and exit\n"
                 "  -version            output version information and exit\n\n"
                 "file type: spezifies the format of the following file\n"
                 "(only one file can be read from the command line at start up)\n"
                 "recognized file types:\n");
    print_file_type_help(out);
    fprintf(out, "\nfor more detailed info see the manual available at the README.md of the "
                 "Orvalis sources\n\n");
    for (const char *line : help_text)
        fprintf(out, "%s\n", line);
}

// ---- the windows ----

static GLUI *helpglui = nullptr, *infoglui_window = nullptr;

static void help_cb(int) { close_dialog(&helpglui); }

static int help_x(void) { return xorig + xsize + 24; }

void help_window(void)
{
    GLUI *g = dialog_to_build(&helpglui, "help", help_x(), yorig);
    if (!g)
        return;
    for (const char *line : help_text)
        g->add_statictext(line);
    g->add_statictext("File types: see Load, or orvalis -help");
    closing_button(g, "close", DIALOG_CANCEL, help_cb);
}

static void info_cb(int) { close_dialog(&infoglui_window); }

void info_window(void)
{
    if (infoglui_window)
        close_dialog(&infoglui_window);
    GLUI *g = GLUI_Master.create_glui("molecule info", 0, help_x(), yorig);
    infoglui_window = g;
    for (const std::string &line : molecule_info_lines(actualmol))
        g->add_statictext(line.c_str());
    closing_button(g, "close", DIALOG_CANCEL, info_cb);
}
