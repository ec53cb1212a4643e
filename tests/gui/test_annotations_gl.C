// tests/gui/test_annotations_gl.C: annotations drawn into a real GL window under a virtual X
// server: measurement lines and their values, intermolecular distances, atom labels in the
// fonts of the label sizes, the axes glyph, dipole and vibration arrows; and the label and
// dipole dialogs driven through their controls. Pixels are read back from the back buffer
// before any swap and looked for in small boxes where the text or line must be.
// The framebuffer calls of the one-piece reference drawing.
#define GL_GLEXT_PROTOTYPES 1

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/codes.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/annotate_math.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "io/dispatch.h"
#include "platform/glui/glui.h"
#include "render/annotations.h"
#include "render/image.h"
#include "render/impostors.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/tiles.h"
#include "tests/gui/gl_harness.h"
#include "tests/support/model_test.h"
#include "ui/annotation_dialogs.h"
#include "ui/menu.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_annotations_gl"));

class AnnotationsGlTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        view_hooks.reset_view = load_view_base;
        backcolor1 = backcolor2 = 0;
        quality = 0;
        label_size = 0;
        reshape(SIZE, SIZE);
    }
    void TearDown() override
    {
        if (labelglui)
            label_interf_cb(DIALOG_CANCEL);
        if (dipoleglui)
            dipole_interf_cb(DIALOG_CANCEL);
        for (int i = 0; i < 5; i++)
            glutMainLoopEvent();
        if (mainwin > 0)
            glutSetWindow(mainwin);
        ModelTest::TearDown();
        label_size = 0;
        reshape(SIZE, SIZE);
    }
};

using PixelTest = std::function<bool(const Pixel &)>;

bool yellow(const Pixel &p) { return p.r > 150 && p.g > 150 && p.b < 90; }
bool cyan(const Pixel &p) { return p.g > 150 && p.b > 150 && p.r < 90; }
bool magenta(const Pixel &p) { return p.r > 150 && p.b > 150 && p.g < 90; }
bool reddish(const Pixel &p) { return p.r > 60 && p.r > p.g + 40 && p.r > p.b + 40; }
bool greenish(const Pixel &p) { return p.g > 40 && p.g > p.r + 25 && p.g > p.b + 25; }

// A frame read once, searched in boxes of window pixels (origin bottom left).
struct Frame {
    std::vector<unsigned char> rgb;
    Frame() : rgb(read_frame()) {}
    Pixel at(int x, int y) const
    {
        const size_t k = ((size_t)y * SIZE + (size_t)x) * 3;
        return {rgb[k], rgb[k + 1], rgb[k + 2]};
    }
    // How many pixels of the box pass the test.
    int count(float x0, float y0, float x1, float y1, const PixelTest &test) const
    {
        int n = 0;
        for (int y = (int)std::floor(y0); y <= (int)std::ceil(y1); y++)
            for (int x = (int)std::floor(x0); x <= (int)std::ceil(x1); x++)
                if (x >= 0 && y >= 0 && x < SIZE && y < SIZE && test(at(x, y)))
                    n++;
        return n;
    }
    // Height in rows of what passes the test inside the box, 0 when nothing does.
    int height(float x0, float y0, float x1, float y1, const PixelTest &test) const
    {
        int low = SIZE, high = -1;
        for (int y = (int)std::floor(y0); y <= (int)std::ceil(y1); y++)
            for (int x = (int)std::floor(x0); x <= (int)std::ceil(x1); x++)
                if (x >= 0 && y >= 0 && x < SIZE && y < SIZE && test(at(x, y))) {
                    low = y < low ? y : low;
                    high = y > high ? y : high;
                }
        return high < 0 ? 0 : high - low + 1;
    }
};

void finish_molecule(void)
{
    create_bonds();
    find_multiplebonds();
    reset();
}

// Two hydrogens 4 Angstrom apart on the vertical axis: too far to bond.
Mol *two_hydrogens(void)
{
    Mol *mol = add_mol("pair");
    add_atom(1, 0.0f, -2.0f, 0.0f);
    add_atom(1, 0.0f, 2.0f, 0.0f);
    finish_molecule();
    choose_model(0);
    sfac = 0.3f;
    return mol;
}

void window_of_point(float x, float y, float z, float win[2])
{
    const float p[3] = {x, y, z};
    window_of(p, win);
}

TEST_F(AnnotationsGlTest, DistanceShowsAYellowLineAndItsValueUnlessHidden)
{
    Mol *mol = two_hydrogens();
    float mid[2], low[2];
    window_of_point(0.0f, 0.0f, 0.0f, mid);
    window_of_point(0.0f, -1.0f, 0.0f, low);
    // Where the text " 4.000" goes: right of the midpoint, clear of the thick line.
    const float tx0 = mid[0] + 12.0f, tx1 = mid[0] + 45.0f, ty0 = mid[1] - 2.0f,
                ty1 = mid[1] + 14.0f;
    {
        Frame none;
        EXPECT_EQ(none.count(low[0] - 3, low[1] - 10, low[0] + 3, low[1] + 10, yellow), 0);
        EXPECT_EQ(none.count(tx0, ty0, tx1, ty1, yellow), 0);
    }
    add_distance(mol->firstatom, mol->lastatom);
    Frame shown;
    save_screenshot("annotation-distance");
    // The line is dashed: a stretch of it holds yellow pixels even if one pixel is a gap.
    EXPECT_GT(shown.count(low[0] - 3, low[1] - 10, low[0] + 3, low[1] + 10, yellow), 10);
    EXPECT_GT(shown.count(tx0, ty0, tx1, ty1, yellow), 15);
    EXPECT_EQ(shown.count(mid[0] - 45, ty0, mid[0] - 12, ty1, yellow), 0); // text runs right

    bit.no_measure_lbl = 1;
    Frame hidden;
    EXPECT_GT(hidden.count(low[0] - 3, low[1] - 10, low[0] + 3, low[1] + 10, yellow), 10);
    EXPECT_EQ(hidden.count(tx0, ty0, tx1, ty1, yellow), 0);
}

// Over the ray-cast impostors, which write their spheres' true depth, as over the display lists.
TEST_F(AnnotationsGlTest, LabelsOnTopShowThroughTheAtomInFront)
{
    Mol *mol = two_hydrogens();
    add_atom(8, 0.0f, 0.0f, 1.5f); // a space-filling oxygen before the distance's middle
    finish_molecule();
    choose_model(3);
    sfac = 0.3f;
    add_distance(mol->firstatom, mol->firstatom->next);
    float mid[2];
    window_of_point(0.0f, 0.0f, 0.0f, mid);
    const float tx0 = mid[0] + 12.0f, tx1 = mid[0] + 45.0f, ty0 = mid[1] - 2.0f,
                ty1 = mid[1] + 14.0f;
    for (int path : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "impostors " << path);
        impostors_wanted = path;
        bit.lbl_on_top = 0; // on by default
        EXPECT_EQ(Frame().count(tx0, ty0, tx1, ty1, yellow), 0);
        if (path) {
            ASSERT_TRUE(impostors_available());
        }
        bit.lbl_on_top = 1;
        Frame on_top;
        if (path)
            save_screenshot("annotation-on-top");
        EXPECT_GT(on_top.count(tx0, ty0, tx1, ty1, yellow), 15);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)); // the depth test is back after each text
    }
    impostors_wanted = 1;
}

TEST_F(AnnotationsGlTest, SmoothedMeasurementsLeaveNoBlendingBehind)
{
    Mol *mol = two_hydrogens();
    add_distance(mol->firstatom, mol->lastatom);
    mol->labels = 1;
    bit.smoothline = 1;
    float low[2];
    window_of_point(0.0f, -1.0f, 0.0f, low);
    Frame f;
    EXPECT_GT(f.count(low[0] - 3, low[1] - 10, low[0] + 3, low[1] + 10, yellow), 10);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ZERO);
    bit.smoothline = 0;
}

TEST_F(AnnotationsGlTest, IntermolecularDistanceKeepsItsValueWhenMeasureLabelsAreHidden)
{
    Mol *a = add_mol("a");
    add_atom(1, 0.0f, -2.0f, 0.0f);
    finish_molecule();
    Mol *b = add_mol("b");
    add_atom(1, 0.0f, 2.0f, 0.0f);
    finish_molecule();
    actualmol = a;
    reset();
    choose_model(0);
    a->wire_model = b->wire_model = 1;
    sfac = 0.3f;
    // Both molecules are centred on their own atom: the pair lies on one spot until b moves.
    b->tvec[1] = 4.0f;
    add_intermolecular_distance(a->firstatom, a, b->firstatom, b);
    float p[3], q[3], wp[2], wq[2];
    getMovedPoints(first_intermolecular_distance, p, q);
    Matrix base, g;
    view_base_matrix(base);
    global_move_matrix(g);
    mat_mult(base, g, g);
    float ep[4], eq[4];
    mat_apply(g, p, ep);
    mat_apply(g, q, eq);
    project_to_window(ep, bit.persp, xsize, ysize, wp);
    project_to_window(eq, bit.persp, xsize, ysize, wq);
    ASSERT_GT(std::fabs(wq[1] - wp[1]), 60.0f);
    const float mx = 0.5f * (wp[0] + wq[0]), my = 0.5f * (wp[1] + wq[1]);
    bit.no_measure_lbl = 1;
    Frame f;
    save_screenshot("annotation-intermolecular");
    const float ly = wp[1] + 0.25f * (wq[1] - wp[1]);
    EXPECT_GT(f.count(mx - 3, ly - 10, mx + 3, ly + 10, yellow), 10);
    EXPECT_GT(f.count(mx + 12, my - 2, mx + 45, my + 14, yellow), 15);
}

TEST_F(AnnotationsGlTest, AngleAndDihedralSectorsShowInTheirColours)
{
    add_mol("chain");
    add_atom(6, -1.0f, 1.0f, 0.0f);
    add_atom(6, 0.0f, 0.0f, 0.0f);
    add_atom(6, 1.5f, 0.0f, 0.0f);
    add_atom(6, 2.5f, 0.5f, 0.87f); // 60 degrees out of the plane of the others
    finish_molecule();
    choose_model(0);
    sfac = 0.3f;
    Mol *mol = actualmol;
    AtoM *a = mol->firstatom, *b = a->next, *c = b->next, *d = c->next;
    add_angle(a, b, c);
    float arc[ANGLE_ARC_POINTS][3], w[2];
    angle_arc(a->coord, b->coord, c->coord, 0.5f, arc);
    bit.no_measure_lbl = 1;
    window_of(arc[2], w);
    EXPECT_GT(Frame().count(w[0] - 4, w[1] - 4, w[0] + 4, w[1] + 4, cyan), 3);
    // The dihedral's sector stands across the middle of b-c, perpendicular to it: turn the
    // molecule a little about the vertical so that the sector is seen from the side.
    add_torsion(a, b, c, d);
    float ap[3], m[3], dp[3];
    torsion_sector(a->coord, b->coord, c->coord, d->coord, ap, m, dp);
    flip("y", 0.6f);
    float arm[3];
    getEndPoint(m, ap, 0.4f, arm);
    window_of(arm, w);
    Frame f;
    save_screenshot("annotation-sectors");
    EXPECT_GT(f.count(w[0] - 4, w[1] - 4, w[0] + 4, w[1] + 4, magenta), 3);
}

TEST_F(AnnotationsGlTest, AtomLabelsStandRightOfTheAtomAndGrowWithTheLabelSize)
{
    Mol *mol = two_hydrogens();
    AtoM *top = mol->lastatom;
    float w[2];
    window_of(top->coord, w);
    const float x0 = w[0] + 2.0f, x1 = w[0] + 60.0f, y0 = w[1] - 12.0f, y1 = w[1] + 40.0f;
    EXPECT_EQ(Frame().count(x0, y0, x1, y1, yellow), 0);
    mol->labels = 1;
    int heights[4];
    for (int size = 0; size < 4; size++) {
        label_size = size;
        Frame f;
        heights[size] = f.height(x0, y0, x1, y1, yellow);
        EXPECT_GT(f.count(x0, y0, x1, y1, yellow), 10) << size;
        EXPECT_EQ(f.count(w[0] - 60.0f, y0, w[0] - 8.0f, y1, yellow), 0) << size;
    }
    save_screenshot("annotation-label-xl");
    // Helvetica 12 and 9 by 15 are of like height; Helvetica 18 and Times 24 are taller.
    EXPECT_GT(heights[2], heights[0] + 2);
    EXPECT_GT(heights[3], heights[0] + 4);
    // While the view is dragged, labels are left out.
    rapidmove = 1;
    EXPECT_EQ(Frame().count(x0, y0, x1, y1, yellow), 0);
    rapidmove = 0;
}

TEST_F(AnnotationsGlTest, ScalableLabelsGrowWithTheScene)
{
    Mol *mol = two_hydrogens();
    mol->labels = 1;
    label_size = LABEL_SIZE_SCALABLE;
    int heights[2];
    const float scales[2] = {0.3f, 0.45f};
    for (int k = 0; k < 2; k++) {
        sfac = scales[k];
        float w[2];
        window_of(mol->firstatom->coord, w); // the lower one: its text has room above
        Frame f;
        heights[k] = f.height(w[0] + 2.0f, w[1] - 20.0f, w[0] + 150.0f, w[1] + 120.0f, yellow);
        EXPECT_GT(heights[k], 3) << k;
    }
    save_screenshot("annotation-label-scalable");
    // Bitmap texts keep their pixel size; stroke text follows the zoom (and faster: the turn
    // that makes it face the viewer carries the scale once more).
    EXPECT_GT(heights[1], heights[0] * 1.5);
}

TEST_F(AnnotationsGlTest, ChargeLabelsSkipHiddenHydrogens)
{
    Mol *mol = two_hydrogens();
    mol->atm_char = 1;
    float w[2];
    window_of(mol->lastatom->coord, w);
    EXPECT_GT(Frame().count(w[0] + 2, w[1] - 12, w[0] + 60, w[1] + 20, yellow), 10);
    mol->suppress_H = 1;
    EXPECT_EQ(Frame().count(w[0] + 2, w[1] - 12, w[0] + 60, w[1] + 20, yellow), 0);
}

TEST_F(AnnotationsGlTest, AxesGlyphShowsRedXAndGreenYWithTheirLetters)
{
    add_mol("origin");
    add_atom(1, 1.5f, 1.5f, 0.0f); // off the axes
    finish_molecule();
    choose_model(0);
    sfac = 0.35f;
    float x_mid[2], y_mid[2], x_letter[2];
    window_of_point(0.6f, 0.0f, 0.0f, x_mid);
    window_of_point(0.0f, 0.6f, 0.0f, y_mid);
    window_of_point(AXIS_LABEL_DISTANCE, 0.0f, 0.0f, x_letter);
    EXPECT_EQ(Frame().count(x_mid[0] - 2, x_mid[1] - 2, x_mid[0] + 2, x_mid[1] + 2, reddish), 0);
    bit.coord_sys = 1;
    Frame f;
    save_screenshot("annotation-axes");
    EXPECT_GT(f.count(x_mid[0] - 2, x_mid[1] - 2, x_mid[0] + 2, x_mid[1] + 2, reddish), 3);
    EXPECT_GT(f.count(y_mid[0] - 2, y_mid[1] - 2, y_mid[0] + 2, y_mid[1] + 2, greenish), 3);
    EXPECT_GT(f.count(x_letter[0], x_letter[1] - 2, x_letter[0] + 12, x_letter[1] + 12, yellow), 4);
    // Only the current molecule gets the glyph.
    add_mol("other");
    add_atom(1, -1.5f, -1.5f, 0.0f); // its axes stand elsewhere
    finish_molecule();
    sfac = 0.35f;
    EXPECT_EQ(actualmol, firstmol->next);
    EXPECT_EQ(Frame().count(x_mid[0] - 2, x_mid[1] - 2, x_mid[0] + 2, x_mid[1] + 2, reddish), 0);
}

TEST_F(AnnotationsGlTest, DipoleArrowIsScaledAboutItsMiddle)
{
    Mol *mol = add_mol("dipole");
    add_atom(1, 0.0f, 1.0f, 0.0f);
    finish_molecule();
    choose_model(0);
    sfac = 0.3f;
    // The dipole runs from (-1, 0, 0) to (1, 0, 0) in the molecule's frame.
    mol->dipole = add_dipole(2.0f, 0.0f, 0.0f);
    ASSERT_NE(mol->dipole, nullptr);
    for (int i = 0; i < 3; i++) {
        mol->dipole->start[i] = i == 0 ? -1.0f : 0.0f;
        mol->dipole->end[i] = i == 0 ? 1.0f : 0.0f;
    }
    float inside[2], beyond[2];
    window_of_point(-0.5f, 0.0f, 0.0f, inside);
    window_of_point(-1.6f, 0.0f, 0.0f, beyond); // on the shaft only when it is twice as long
    mol->sc_dipole_ar = 1.0f;
    EXPECT_EQ(Frame().count(inside[0] - 2, inside[1] - 2, inside[0] + 2, inside[1] + 2, reddish),
              0);
    mol->show_dipole = 1;
    Frame once;
    EXPECT_GT(once.count(inside[0] - 2, inside[1] - 2, inside[0] + 2, inside[1] + 2, reddish), 3);
    EXPECT_EQ(once.count(beyond[0] - 2, beyond[1] - 2, beyond[0] + 2, beyond[1] + 2, reddish), 0);
    mol->sc_dipole_ar = 2.0f;
    Frame twice;
    save_screenshot("annotation-dipole");
    EXPECT_GT(twice.count(beyond[0] - 2, beyond[1] - 2, beyond[0] + 2, beyond[1] + 2, reddish), 3);
}

TEST_F(AnnotationsGlTest, DipoleArrowWithoutMemoryShowsTheMessageAndNothing)
{
    Mol *mol = add_mol("dipole");
    add_atom(1, 0.0f, 3.0f, 0.0f);
    finish_molecule();
    choose_model(0);
    sfac = 0.3f;
    mol->dipole = add_dipole(2.0f, 0.0f, 0.0f);
    ASSERT_NE(mol->dipole, nullptr);
    mol->show_dipole = 1;
    mem_fail_after(1); // the first temporary atom is made, the second is not
    draw_dipole(mol);
    mem_fail_after(-1);
    const std::vector<std::string> box = recorded('i');
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0], "can't allocate enough memory\n");
}

// Water with the first normal mode's displacements, pointing the hydrogens outwards.
Mol *vibrating_water(Vector *displacement)
{
    Mol *mol = add_mol("water");
    add_atom(8, 0.0f, 0.1173f, 0.0f);
    add_atom(1, 0.7572f, -0.4692f, 0.0f);
    add_atom(1, -0.7572f, -0.4692f, 0.0f);
    finish_molecule();
    choose_model(0);
    sfac = 0.3f;
    displacement[0] = {0.0f, 0.0f, 0.0f};
    displacement[1] = {0.6f, -0.4f, 0.0f};
    displacement[2] = {-0.6f, -0.4f, 0.0f};
    Vibration *vib = (Vibration *)mem_calloc(1, sizeof(Vibration));
    vib->coord = displacement;
    mol->vibration = mol->freq_arrow = vib;
    mol->n_frequencies = 1;
    mol->sc_freq_ar = 2.5f;
    return mol;
}

TEST_F(AnnotationsGlTest, VibrationArrowsRunFromEachAtomAlongItsDisplacement)
{
    Vector displacement[3];
    Mol *mol = vibrating_water(displacement);
    AtoM *h = mol->firstatom->next;
    float along[3], w[2];
    arrow_tip(h->coord, &displacement[1], 0.5f * mol->sc_freq_ar, along);
    window_of(along, w);
    EXPECT_EQ(Frame().count(w[0] - 2, w[1] - 2, w[0] + 2, w[1] + 2, reddish), 0);
    mol->show_freq_arrow = 1;
    for (int solid = 0; solid < 2; solid++) {
        bit.solid_arrow = solid;
        Frame f;
        EXPECT_GT(f.count(w[0] - 2, w[1] - 2, w[0] + 2, w[1] + 2, reddish), 3) << solid;
    }
    save_screenshot("annotation-vibration");
    // The vibration records are the test's: let the molecule forget them.
    mem_free(mol->vibration);
    mol->vibration = mol->freq_arrow = nullptr;
}

// ---- tiled renderings ----

typedef std::vector<unsigned char> Bytes;

// The scene drawn in one piece at width x height into a framebuffer of that size.
Bytes direct_render(int width, int height)
{
    GLuint fb, colour, depth;
    glGenFramebuffers(1, &fb);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const int wx = xsize, wy = ysize;
    xsize = width;
    ysize = height;
    output_width = (unsigned)width;
    output_height = (unsigned)height;
    Bytes out((size_t)width * height * 3);
    TRcontext *ctx = trNew();
    trTileSize(ctx, width, height, 0);
    trImageSize(ctx, width, height);
    trImageBuffer(ctx, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    tile_persp(ctx);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    trBeginTile(ctx);
    DrawScene(ctx);
    EXPECT_EQ(trEndTile(ctx), 0);
    trDelete(ctx);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    xsize = wx;
    ysize = wy;
    reshape(wx, wy);
    return out;
}

// A P6 file as a bottom-first RGB buffer (empty when it is not one).
Bytes read_ppm(const std::string &path, int *w, int *h)
{
    const std::string raw = read_file(path);
    int width = 0, height = 0, max = 0, used = 0;
    if (sscanf(raw.c_str(), "P6\n# ppm-file created by ORVALIS\n%d %d\n%d\n%n", &width, &height,
               &max, &used) != 3 ||
        raw.size() != (size_t)used + (size_t)width * height * 3)
        return Bytes();
    Bytes out((size_t)width * height * 3);
    for (int row = 0; row < height; row++)
        memcpy(&out[(size_t)(height - 1 - row) * width * 3],
               raw.data() + used + (size_t)row * width * 3, (size_t)width * 3);
    *w = width;
    *h = height;
    return out;
}

TEST_F(AnnotationsGlTest, TiledRenderingPutsBitmapLabelsWhereTheWholeImageHasThem)
{
    // Rows of hydrogens 0.6 Angstrom (some 45 pixels) apart, too far to bond, each row shifted
    // by a fifth of that: some texts start in one tile, beyond the border of the next, and run
    // on into it.
    add_mol("rows");
    for (int i = -8; i <= 8; i++)
        for (int j = -2; j <= 2; j++)
            add_atom(1, 0.6f * (float)i + 0.12f * (float)j, 2.0f * (float)j, 0.0f);
    finish_molecule();
    choose_model(0);
    sfac = 0.2f;
    firstmol->labels = 1;
    label_size = 3;
    const int W = 1000, H = 748;
    const Bytes direct = direct_render(W, H);
    OutFile ppm(".ppm");
    copy_text(filename, sizeof filename, ppm.path.c_str());
    output_width = W;
    output_height = H;
    render(PPM_FORMAT);
    int w = 0, h = 0;
    const Bytes tiled = read_ppm(ppm.path, &w, &h);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    // The shaded edge pixels of the glyphs take the colour of what lies behind them, and the
    // spheres' own edges may differ by a pixel at the tiles' seams: the text is the pixels the
    // glyphs cover wholly, pure yellow on any background.
    auto solid = [](const Pixel &p) { return p.r > 240 && p.g > 240 && p.b < 16; };
    int text = 0, moved = 0;
    for (size_t k = 0; k + 2 < direct.size(); k += 3) {
        const Pixel a = {direct[k], direct[k + 1], direct[k + 2]};
        const Pixel b = {tiled[k], tiled[k + 1], tiled[k + 2]};
        text += solid(a);
        moved += solid(a) != solid(b);
    }
    EXPECT_GT(text, 85 * 60); // 85 labels of some 60 pixels or more
    EXPECT_EQ(moved, 0);
}

// ---- the dialogs ----

GLUI_Control *control_named(GLUI *glui, const char *name)
{
    std::vector<GLUI_Control *> all;
    glui->all_controls(&all);
    for (GLUI_Control *c : all)
        if (c->name == name)
            return c;
    return nullptr;
}

GLUI_Control *control_of_kind(GLUI *glui, GLUI_Kind kind)
{
    std::vector<GLUI_Control *> all;
    glui->all_controls(&all);
    for (GLUI_Control *c : all)
        if (c->kind == kind)
            return c;
    return nullptr;
}

TEST_F(AnnotationsGlTest, DialogsNeedAMolecule)
{
    label_interf();
    dipole_interf();
    EXPECT_EQ(labelglui, nullptr);
    EXPECT_EQ(dipoleglui, nullptr);
    const std::vector<std::string> want = {"No molecule loaded", "No molecule loaded"};
    EXPECT_EQ(recorded('l'), want);
}

TEST_F(AnnotationsGlTest, LabelDialogCopiesItsSwitchesIntoTheCurrentMolecule)
{
    Mol *mol = two_hydrogens();
    label_interf();
    ASSERT_NE(labelglui, nullptr);
    struct Case {
        const char *name;
        int *global, *own;
    };
    const Case cases[] = {{"atom labels", &bit.labels, &mol->labels},
                          {"atom charges", &bit.atm_char, &mol->atm_char},
                          {"atom spin", &bit.atm_spin, &mol->atm_spin},
                          {"labels on top", &bit.lbl_on_top, nullptr},
                          {"hide measure labels", &bit.no_measure_lbl, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GLUI_Control *box = control_named(labelglui, c.name);
        ASSERT_NE(box, nullptr);
        box->user_set_int(1);
        EXPECT_EQ(*c.global, 1);
        if (c.own) {
            EXPECT_EQ(*c.own, 1);
        }
        box->user_set_int(0);
        if (c.own) {
            EXPECT_EQ(*c.own, 0);
        }
    }
    ASSERT_NE(control_named(labelglui, "global label size"), nullptr);
    GLUI_Control *sizes = control_of_kind(labelglui, GLUI_KIND_RADIOGROUP);
    ASSERT_NE(sizes, nullptr);
    std::vector<std::string> names;
    for (GLUI_Control *b : sizes->children)
        names.push_back(b->name);
    const std::vector<std::string> want = {"S", "M", "L", "XL", "scalable"};
    EXPECT_EQ(names, want);
    sizes->user_set_int(3);
    EXPECT_EQ(label_size, 3);

    // Asked for again, the one window comes up; "cancel" destroys it.
    GLUI *first = labelglui;
    label_interf();
    EXPECT_EQ(labelglui, first);
    control_named(labelglui, "cancel")->user_press();
    EXPECT_EQ(labelglui, nullptr);
}

TEST_F(AnnotationsGlTest, DipoleDialogShowsTheMomentAndScalesTheArrow)
{
    Mol *mol = two_hydrogens();
    dipole_interf();
    ASSERT_NE(dipoleglui, nullptr);
    ASSERT_NE(dipoletext, nullptr);
    EXPECT_STREQ(dipoletext->get_name(), "no dipole moment info");
    dipole_interf_cb(DIALOG_CANCEL);
    EXPECT_EQ(dipoletext, nullptr);

    mol->dipole = add_dipole(0.0f, 0.0f, 1.8546f);
    dipole_interf();
    ASSERT_NE(dipoletext, nullptr);
    EXPECT_STREQ(dipoletext->get_name(), "dipole moment:  1.8546 Debye");
    control_named(dipoleglui, "show dipole moment")->user_set_int(1);
    EXPECT_EQ(mol->show_dipole, 1);
    GLUI_Control *scale = control_named(dipoleglui, "dipole scale-factor");
    ASSERT_NE(scale, nullptr);
    scale->user_set_float(0.75f);
    EXPECT_FLOAT_EQ(mol->sc_dipole_ar, 1.5f);
    scale->user_set_float(3.0f); // held at the spinner's limit
    EXPECT_FLOAT_EQ(sc_dipole_ar, 1.0f);
    EXPECT_FLOAT_EQ(mol->sc_dipole_ar, 2.0f);

    // A molecule without a dipole made current: raising the window says so.
    add_mol("second");
    add_atom(1, 0.0f, 0.0f, 0.0f);
    dipole_interf();
    EXPECT_STREQ(dipoletext->get_name(), "no dipole moment info");
}

TEST_F(AnnotationsGlTest, MenuCodesOpenTheDialogsAndPassOthersOn)
{
    static int passed_on = 0;
    MenuHooks saved = menu_hooks;
    menu_hooks.open_dialog = [](int code) { passed_on = code; };
    install_annotation_dialogs();
    install_annotation_dialogs(); // twice keeps one link in the chain
    two_hydrogens();
    menu_hooks.open_dialog(MENU_LABELS);
    EXPECT_NE(labelglui, nullptr);
    menu_hooks.open_dialog(MENU_DIPOLE);
    EXPECT_NE(dipoleglui, nullptr);
    menu_hooks.open_dialog(MENU_SURFACE);
    EXPECT_EQ(passed_on, MENU_SURFACE);
    menu_hooks = saved;
}

} // namespace
