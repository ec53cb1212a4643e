// ui/plots.C: the energy-level diagram and the vibrational spectrum. Both are plain GLUT
// windows drawn in pixel coordinates (y up); what they show is computed by interact/plot_math.
#include "ui/plots.h"

#include "core/log.h"
#include "interact/animate_math.h"
#include "interact/plot_math.h"
#include "platform/places.h"
#include "qc/basis.h"
#include "ui/animation_dialogs.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int levelswin = 0, spectrumwin = 0;
float spectrum_fwhm = 20.0f;

#define LEVELS_WIDTH    260
#define LEVELS_HEIGHT   600
#define SPECTRUM_HEIGHT 230
#define PLOT_LEFT       54 // room for the axis labels
#define PLOT_RIGHT      12
#define PLOT_TOP        28
#define PLOT_BOTTOM     34
#define LEVELS_AROUND   8   // levels shown below the HOMO and above the LUMO of each column
#define CLICK_TOLERANCE 6   // pixels
#define VALENCE_BELOW   1.0 // hartree
#define VIRTUAL_ABOVE   0.5 // hartree
#define DOUBLE_CLICK_MS 400

static const double HARTREE_TO_EV = 27.211386245988;

static void text_at(float x, float y, const char *text, void *font = GLUT_BITMAP_HELVETICA_10)
{
    glRasterPos2f(x, y);
    glutBitmapString(font, (const unsigned char *)text);
}

static float text_width(const char *text, void *font = GLUT_BITMAP_HELVETICA_10)
{
    return (float)glutBitmapLength(font, (const unsigned char *)text);
}

static void pixel_projection(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, w, 0.0, h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks over span.
static double nice_step(double span, int count)
{
    if (!(span > 0.0))
        return 1.0;
    const double raw = span / count, power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    return (f < 1.5 ? 1.0 : f < 3.5 ? 2.0 : f < 7.5 ? 5.0 : 10.0) * power;
}

// Tests only: with ORVALIS_GLUI_GEOMETRY set, each drawing prints where its levels or peaks
// are, in the widget kit's "glui-rect: TITLE|NAME|x y w h" lines (window pixels, y down).
static int print_geometry(void)
{
    static int on = -1;
    if (on < 0)
        on = getenv("ORVALIS_GLUI_GEOMETRY") ? 1 : 0;
    return on;
}

static void note_rect(const char *title, const char *name, float x0, float y0, float x1, float y1,
                      int h)
{
    if (!print_geometry())
        return;
    printf("glui-rect: %s|%s|%d %d %d %d\n", title, name, (int)x0, h - (int)y1, (int)(x1 - x0) + 1,
           (int)(y1 - y0) + 1);
}

static void note_layout(const char *title)
{
    if (print_geometry())
        printf("glui-layout: %s\n", title);
}

static void close_plot(int *window)
{
    if (*window <= 0)
        return;
    const int current = glutGetWindow(), w = *window;
    *window = 0;
    glutDestroyWindow(w);
    if (current > 0 && current != w)
        glutSetWindow(current);
}

// Creates the window with its callbacks, or shows it again; the window that was current stays
// current (the main window's redisplays must not land in a plot).
static void open_plot(int *window, const char *title, int x, int y, int w, int h,
                      void (*display)(void), void (*mouse)(int, int, int, int),
                      void (*closed)(void))
{
    const int current = glutGetWindow();
    if (*window > 0) {
        glutSetWindow(*window);
        glutShowWindow();
        glutPostRedisplay();
    } else {
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
        glutInitWindowSize(w, h);
        glutInitWindowPosition(x, y);
        *window = glutCreateWindow(title);
        glutDisplayFunc(display);
        glutMouseFunc(mouse);
        glutCloseFunc(closed);
    }
    if (current > 0)
        glutSetWindow(current);
}

// ---- energy levels ----

struct LevelBox {
    float x0, x1, y;
};
// The levels shown, of which molecule, and the last click on one (for the double click).
static struct LevelsState {
    const Mol *mol = nullptr;
    std::vector<EnergyLevel> levels;
    std::vector<LevelBox> level_boxes; // where each level was drawn last
    int last_click_level = -1, last_click_ms = 0;
} shown;

// The energy range (hartree) that holds the LEVELS_AROUND levels below the HOMO and above the
// LUMO of every column, or every level when a column has no HOMO.
static void levels_range(double *lo, double *hi)
{
    *lo = 1e300;
    *hi = -1e300;
    for (int beta = 0; beta < 2; beta++) {
        std::vector<const EnergyLevel *> column;
        for (const EnergyLevel &l : shown.levels)
            if (l.beta == beta)
                column.push_back(&l);
        if (column.empty())
            continue;
        int homo = -1;
        for (size_t i = 0; i < column.size(); i++)
            if (column[i]->occupied)
                homo = (int)i;
        const int first = homo < 0 ? 0 : std::max(0, homo - LEVELS_AROUND);
        const int last = homo < 0 ? (int)column.size() - 1
                                  : std::min((int)column.size() - 1, homo + 1 + LEVELS_AROUND);
        // Core levels far below and the continuum far above would squash the valence
        // levels: at most VALENCE_BELOW under the HOMO and VIRTUAL_ABOVE over the LUMO.
        double from = column[(size_t)first]->energy, to = column[(size_t)last]->energy;
        if (homo >= 0) {
            from = std::max(from, column[(size_t)homo]->energy - VALENCE_BELOW);
            if (homo + 1 < (int)column.size())
                to = std::min(to, column[(size_t)homo + 1]->energy + VIRTUAL_ABOVE);
        }
        *lo = std::min(*lo, from);
        *hi = std::max(*hi, to);
    }
    if (*lo > *hi)
        *lo = *hi = 0.0;
    double pad = 0.05 * (*hi - *lo);
    if (pad < 0.01)
        pad = 0.01;
    *lo -= pad;
    *hi += pad;
}

static void draw_levels(void)
{
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    pixel_projection(w, h);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    shown.level_boxes.assign(shown.levels.size(), LevelBox{0.0f, 0.0f, -1.0f});
    glColor3f(0.0f, 0.0f, 0.0f);
    text_at(8.0f, (float)h - 16.0f, "Orbital energies (eV)", GLUT_BITMAP_HELVETICA_12);
    if (shown.levels.empty()) {
        text_at(8.0f, (float)h / 2.0f, "no orbitals");
        glutSwapBuffers();
        return;
    }
    double lo, hi;
    levels_range(&lo, &hi);
    note_layout("energy levels");
    const float top = (float)h - PLOT_TOP, bottom = PLOT_BOTTOM;
    auto y_of = [&](double e) { return bottom + (float)((e - lo) / (hi - lo)) * (top - bottom); };
    // The energy axis in eV.
    const double lo_ev = lo * HARTREE_TO_EV, hi_ev = hi * HARTREE_TO_EV;
    const double step = nice_step(hi_ev - lo_ev, 8);
    glBegin(GL_LINES);
    glVertex2f(PLOT_LEFT - 6.0f, bottom);
    glVertex2f(PLOT_LEFT - 6.0f, top);
    glEnd();
    for (double t = std::ceil(lo_ev / step) * step; t <= hi_ev; t += step) {
        const float y = y_of(t / HARTREE_TO_EV);
        glBegin(GL_LINES);
        glVertex2f(PLOT_LEFT - 10.0f, y);
        glVertex2f(PLOT_LEFT - 6.0f, y);
        glEnd();
        char label[32];
        snprintf(label, sizeof label, "%g", std::fabs(t) < 1e-9 ? 0.0 : t);
        text_at(PLOT_LEFT - 12.0f - text_width(label), y - 3.0f, label);
    }
    const int columns = shown.levels.back().beta ? 2 : 1;
    const float plot_w = (float)w - PLOT_LEFT - PLOT_RIGHT, column_w = plot_w / (float)columns;
    if (columns == 2) {
        text_at(PLOT_LEFT + column_w / 2.0f - 12.0f, 12.0f, "alpha");
        text_at(PLOT_LEFT + 1.5f * column_w - 10.0f, 12.0f, "beta");
    }
    int chosen_index = -1, chosen_beta = 0;
    orbital_selector_choice(&chosen_index, &chosen_beta);
    for (size_t i = 0; i < shown.levels.size(); i++) {
        const EnergyLevel &l = shown.levels[i];
        if (l.energy < lo || l.energy > hi)
            continue;
        const float y = std::floor(y_of(l.energy)) + 0.5f; // a pixel row's centre
        const float cx0 = PLOT_LEFT + column_w * (float)l.beta + 8.0f;
        const float slot_w = (column_w - 46.0f) / (float)l.slots; // room for the HOMO mark
        const float x0 = cx0 + slot_w * (float)l.slot + 2.0f, x1 = x0 + slot_w - 4.0f;
        shown.level_boxes[i] = {x0, x1, y};
        char name[48];
        snprintf(name, sizeof name, "orbital %d%s", l.orbital + shown.mol->firstOrbital,
                 columns == 2 ? (l.beta ? " beta" : " alpha") : "");
        note_rect("energy levels", name, x0, y - 3.5f, x1, y + 3.5f - 1.0f, h);
        const int chosen = (int)l.orbital == chosen_index && l.beta == chosen_beta;
        if (chosen)
            glColor3f(0.85f, 0.0f, 0.0f);
        else if (l.occupied)
            glColor3f(0.0f, 0.15f, 0.6f);
        else
            glColor3f(0.45f, 0.45f, 0.45f);
        if (l.occupied || chosen)
            glRectf(x0, y - 3.5f, x1, y + 3.5f);
        else {
            glBegin(GL_LINE_LOOP);
            glVertex2f(x0 + 0.5f, y - 3.0f);
            glVertex2f(x1 - 0.5f, y - 3.0f);
            glVertex2f(x1 - 0.5f, y + 3.0f);
            glVertex2f(x0 + 0.5f, y + 3.0f);
            glEnd();
        }
        const MolecularOrbital *set = l.beta ? shown.mol->betaOrbital : shown.mol->alphaOrbital;
        const int n = shown.mol->nMolecularOrbitals;
        const char *mark = l.orbital == homo_index(set, n)   ? "HOMO"
                           : l.orbital == lumo_index(set, n) ? "LUMO"
                                                             : nullptr;
        const MolecularOrbital &o = set[l.orbital];
        char symmetry[sizeof o.type + 1];
        snprintf(symmetry, sizeof symmetry, "%.*s", (int)sizeof o.type, o.type);
        glColor3f(0.0f, 0.0f, 0.0f);
        if (mark && l.slot == l.slots - 1)
            text_at(x1 + 4.0f, y - 3.0f, mark);
        else if (symmetry[0] && l.slots == 1)
            text_at(x1 + 4.0f, y - 3.0f, symmetry);
    }
    if (print_geometry())
        fflush(stdout);
    glutSwapBuffers();
}

static void levels_mouse(int button, int state, int x, int y)
{
    if (button != GLUT_LEFT_BUTTON || state != GLUT_DOWN || !shown.mol)
        return;
    const float py = (float)(glutGet(GLUT_WINDOW_HEIGHT) - y), px = (float)x;
    int best = -1;
    float best_d = CLICK_TOLERANCE;
    for (size_t i = 0; i < shown.level_boxes.size(); i++) {
        const LevelBox &b = shown.level_boxes[i];
        if (b.y < 0.0f || px < b.x0 - 2.0f || px > b.x1 + 2.0f)
            continue;
        const float d = std::fabs(b.y - py);
        if (d <= best_d) {
            best = (int)i;
            best_d = d;
        }
    }
    if (best < 0)
        return;
    const int now = glutGet(GLUT_ELAPSED_TIME);
    const int twice =
        best == shown.last_click_level && now - shown.last_click_ms <= DOUBLE_CLICK_MS;
    shown.last_click_level = twice ? -1 : best;
    shown.last_click_ms = now;
    const EnergyLevel l = shown.levels[(size_t)best];
    glutPostRedisplay();
    orbital_selector_choose(l.orbital, l.beta, twice);
}

static void levels_closed(void)
{
    levelswin = 0;
    shown.mol = nullptr;
    shown.levels.clear();
}

void open_levels_window(const Mol *mol)
{
    shown.mol = mol;
    shown.levels = energy_levels(mol);
    shown.last_click_level = -1;
    const int screen_w = glutGet(GLUT_SCREEN_WIDTH);
    int x = xorig + xsize + 264;
    if (screen_w > 0 && x + LEVELS_WIDTH > screen_w)
        x = std::max(0, screen_w - LEVELS_WIDTH);
    // Beside the orbital selector, which opens right of the interface window: left of it
    // when the screen has no room on its right.
    int sx = winposition[0], sy = winposition[1];
    place_window("select orbital", BROWSER_WIDTH, BROWSER_HEIGHT, &sx, &sy);
    if (x < sx + BROWSER_WIDTH && x + LEVELS_WIDTH > sx)
        x = std::max(0, sx - LEVELS_WIDTH - 8);
    open_plot(&levelswin, "energy levels", x, yorig, LEVELS_WIDTH, LEVELS_HEIGHT, draw_levels,
              levels_mouse, levels_closed);
}

void close_levels_window(void)
{
    close_plot(&levelswin);
    levels_closed();
}

void redraw_levels_window(void) { redisplay_if_open(levelswin); }

// ---- spectrum ----

// The molecule whose spectrum is shown and the range drawn.
static struct SpectrumState {
    Mol *mol = nullptr;
    double lo = 0.0, hi = 4000.0; // 1/cm, hi drawn on the left
} spectrum;

static int spectrum_mol_alive(void)
{
    for (Mol *m = firstmol; m; m = m->next)
        if (m == spectrum.mol)
            return spectrum.mol->vibration && spectrum.mol->n_frequencies > 0;
    return 0;
}

static float spectrum_x(double nu, int w)
{
    const float plot_w = (float)w - PLOT_LEFT - PLOT_RIGHT;
    return PLOT_LEFT + (float)((spectrum.hi - nu) / (spectrum.hi - spectrum.lo)) * plot_w;
}

static void draw_spectrum(void)
{
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    pixel_projection(w, h);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 0.0f, 0.0f);
    if (!spectrum_mol_alive()) {
        text_at(8.0f, (float)h - 16.0f, "no vibrations", GLUT_BITMAP_HELVETICA_12);
        glutSwapBuffers();
        return;
    }
    const Mol *mol = spectrum.mol;
    const int intensities = mol->ir_intensities;
    char title[96];
    snprintf(title, sizeof title, "%s  (line width %.0f/cm)",
             intensities ? "IR spectrum, km/mol"
                         : "Vibrational modes (the file gives no IR "
                           "intensities)",
             spectrum_fwhm);
    text_at(8.0f, (float)h - 16.0f, title, GLUT_BITMAP_HELVETICA_12);
    const float top = (float)h - PLOT_TOP, bottom = PLOT_BOTTOM;
    const float x_left = spectrum_x(spectrum.hi, w), x_right = spectrum_x(spectrum.lo, w);
    // Heights: the sticks are the intensities (1 each without them), the curve peaks at a
    // lone mode's intensity, so both share the axis.
    std::vector<double> sticks((size_t)mol->n_frequencies);
    for (int k = 0; k < mol->n_frequencies; k++)
        sticks[(size_t)k] = intensities ? mol->vibration[k].ir_intensity : 1.0;
    const int n = std::max(2, (int)(x_right - x_left) + 1);
    std::vector<double> curve((size_t)n);
    if (intensities)
        ir_spectrum(mol, spectrum_fwhm, spectrum.hi, spectrum.lo, n, curve.data());
    double ymax = 0.0;
    for (double v : sticks)
        ymax = std::max(ymax, v);
    for (double v : curve)
        ymax = std::max(ymax, v);
    if (!(ymax > 0.0))
        ymax = 1.0;
    ymax *= 1.08;
    auto y_of = [&](double v) { return bottom + (float)(v / ymax) * (top - bottom); };
    // Axes and ticks.
    glBegin(GL_LINE_STRIP);
    glVertex2f(x_left, top);
    glVertex2f(x_left, bottom);
    glVertex2f(x_right, bottom);
    glEnd();
    const double step = nice_step(spectrum.hi - spectrum.lo, 8);
    for (double t = std::ceil(spectrum.lo / step) * step; t <= spectrum.hi + 1e-9; t += step) {
        const float x = spectrum_x(t, w);
        glBegin(GL_LINES);
        glVertex2f(x, bottom);
        glVertex2f(x, bottom - 4.0f);
        glEnd();
        char label[16];
        snprintf(label, sizeof label, "%.0f", t);
        text_at(x - text_width(label) / 2.0f, bottom - 15.0f, label);
    }
    text_at((x_left + x_right - text_width("wavenumber (1/cm)")) / 2.0f, 4.0f, "wavenumber (1/cm)");
    if (intensities) {
        const double ystep = nice_step(ymax, 4);
        for (double t = 0.0; t <= ymax; t += ystep) {
            const float y = y_of(t);
            glBegin(GL_LINES);
            glVertex2f(x_left - 4.0f, y);
            glVertex2f(x_left, y);
            glEnd();
            char label[24];
            snprintf(label, sizeof label, "%g", t);
            text_at(x_left - 6.0f - text_width(label), y - 3.0f, label);
        }
    }
    // Sticks, the chosen mode in red.
    note_layout("spectrum");
    glBegin(GL_LINES);
    for (int k = 0; k < mol->n_frequencies; k++) {
        const double nu = mol->vibration[k].frequency;
        if (nu < spectrum.lo || nu > spectrum.hi)
            continue;
        const Vibration *v = &mol->vibration[k];
        if (v == actualvib)
            glColor3f(0.85f, 0.0f, 0.0f);
        else
            glColor3f(0.35f, 0.35f, 0.35f);
        const float x = spectrum_x(nu, w);
        glVertex2f(x, bottom);
        glVertex2f(x, y_of(sticks[(size_t)k]));
        char name[24];
        snprintf(name, sizeof name, "mode %d", k + 1);
        note_rect("spectrum", name, x - 1.0f, bottom, x + 1.0f, y_of(sticks[(size_t)k]), h);
    }
    glEnd();
    if (print_geometry())
        fflush(stdout);
    if (intensities) {
        glColor3f(0.0f, 0.15f, 0.6f);
        glLineWidth(1.5f);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; i++)
            glVertex2f(x_left + (float)i * (x_right - x_left) / (float)(n - 1),
                       y_of(curve[(size_t)i]));
        glEnd();
        glLineWidth(1.0f);
    }
    if (vibration_of_mol(mol, actualvib)) {
        char chosen[64];
        snprintf(chosen, sizeof chosen, "%.1f/cm", actualvib->frequency);
        glColor3f(0.85f, 0.0f, 0.0f);
        text_at(x_right - text_width(chosen), (float)h - 16.0f, chosen);
    }
    glutSwapBuffers();
}

static void spectrum_mouse(int button, int state, int x, int)
{
    if (button != GLUT_LEFT_BUTTON || state != GLUT_DOWN || !spectrum_mol_alive())
        return;
    const int w = glutGet(GLUT_WINDOW_WIDTH);
    const float plot_w = (float)w - PLOT_LEFT - PLOT_RIGHT;
    const double per_pixel = (spectrum.hi - spectrum.lo) / plot_w;
    const double nu = spectrum.hi - ((double)x - PLOT_LEFT) * per_pixel;
    // The strongest mode within the tolerance, so a click on a band picks its peak.
    int best = -1;
    for (int k = 0; k < spectrum.mol->n_frequencies; k++) {
        const Vibration &v = spectrum.mol->vibration[k];
        if (std::fabs(v.frequency - nu) > CLICK_TOLERANCE * per_pixel + 0.5 * spectrum_fwhm)
            continue;
        if (best < 0 || v.ir_intensity > spectrum.mol->vibration[best].ir_intensity ||
            (v.ir_intensity == spectrum.mol->vibration[best].ir_intensity &&
             std::fabs(v.frequency - nu) < std::fabs(spectrum.mol->vibration[best].frequency - nu)))
            best = k;
    }
    if (best < 0)
        return;
    choose_vibration(spectrum.mol, best);
    animate_chosen_mode();
    glutPostRedisplay();
}

static void spectrum_closed(void)
{
    spectrumwin = 0;
    spectrum.mol = nullptr;
}

void open_spectrum_window(void)
{
    spectrum.mol = actualmol;
    double top_nu = 0.0;
    if (spectrum.mol && spectrum.mol->vibration)
        for (int k = 0; k < spectrum.mol->n_frequencies; k++)
            top_nu = std::max(top_nu, (double)spectrum.mol->vibration[k].frequency);
    spectrum.lo = 0.0;
    spectrum.hi = std::max(4000.0, std::ceil((top_nu + 200.0) / 500.0) * 500.0);
    open_plot(&spectrumwin, "spectrum", xorig, yorig + ysize + 30, xsize, SPECTRUM_HEIGHT,
              draw_spectrum, spectrum_mouse, spectrum_closed);
}

void close_spectrum_window(void)
{
    close_plot(&spectrumwin);
    spectrum_closed();
}

void redraw_spectrum_window(void) { redisplay_if_open(spectrumwin); }

void reset_plots_state(void)
{
    close_levels_window();
    close_spectrum_window();
    shown = LevelsState();
    spectrum = SpectrumState();
}
