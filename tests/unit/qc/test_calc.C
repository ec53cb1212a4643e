// Grid calculations: the lattice of the calculation box, the .macu records byte by byte, the
// stop paths, the job-priority step, and the electrostatic potential on grids and surfaces.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/box.h"
#include "core/orvalis.h"
#include "io/gaussian.h"
#include "io/molden.h"
#include "io/xyz.h"
#include "qc/adfgrid.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "surface/surflist.h"
#include "tests/support/model_test.h"

namespace
{

class CalcTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        calc_view_hooks = CalcViewHooks{nullptr, nullptr};
        saved_box = box;
    }
    void TearDown() override
    {
        box = saved_box;
        calc_view_hooks = CalcViewHooks{nullptr, nullptr};
        surface_view_hooks.set_vmin_vmax = nullptr;
        ModelTest::TearDown();
    }
    Box saved_box;
};

void set_box(float x1, float x2, float y1, float y2, float z1, float z2, float spacing)
{
    box.x1 = x1;
    box.x2 = x2;
    box.y1 = y1;
    box.y2 = y2;
    box.z1 = z1;
    box.z2 = z2;
    box.cubesize = spacing;
}

std::vector<std::string> info_boxes(void) { return recorded('i'); }

bool has_message(char channel, const std::string &text)
{
    for (const std::string &m : recorded(channel))
        if (m == text)
            return true;
    return false;
}

template <typename T> T word_at(const std::string &bytes, size_t offset)
{
    T value;
    memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

void load_water_orbitals(void) { read_molden(test_data("psi4/h2o_pure.molden").c_str()); }

} // namespace

TEST_F(CalcTest, LatticeOfTheBox)
{
    struct Case {
        float width, spacing;
        int count;
        float step;
    } cases[] = {
        {4.5f, 0.25f, 19, 0.25f},
        {4.6f, 0.25f, 20, 4.6f / 19},
        {0.1f, 0.25f, 2, 0.1f}, // narrower than one spacing: still one cell
        {3.0f, 10.0f, 2, 3.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        set_box(-1.0f, -1.0f + c.width, 2.0f, 2.0f + c.width, 0.0f, c.width, c.spacing);
        float extent[6];
        int counts[3];
        ASSERT_EQ(define_box(extent, counts), 1);
        for (int a = 0; a < 3; a++) {
            EXPECT_EQ(counts[a], c.count);
            float step = (extent[2 * a + 1] - extent[2 * a]) / (counts[a] - 1);
            EXPECT_NEAR(step, c.step, 1e-6);
            EXPECT_LE(step, c.spacing);
        }
        EXPECT_EQ(extent[0], -1.0f);
        EXPECT_EQ(extent[3], 2.0f + c.width);
    }
}

TEST_F(CalcTest, WaterSpanning1_5AngstromGetsA46NodeAxis)
{
    // The fitted box is 4.5 A wide along x; at the smooth default of 0.1 A that is 46 nodes
    // (the water HOMO's surface then has thousands of triangles, not three hundred).
    TempFile xyz("3\nwater\nO 0.0 0.0 0.0\nH 0.75 0.58 0.0\nH -0.75 0.58 0.0\n", ".xyz");
    read_xyz(xyz.path()); // bond perception fits the box
    ASSERT_NE(actualmol, nullptr);
    EXPECT_FLOAT_EQ(box.x2 - box.x1, 4.5f);
    float extent[6];
    int counts[3];
    ASSERT_EQ(define_box(extent, counts), 1);
    EXPECT_EQ(counts[0], 46);
}

TEST_F(CalcTest, EmptyOrInvertedBoxIsRefused)
{
    struct Case {
        float x1, x2, spacing;
        const char *message;
    } cases[] = {
        {1.0f, 1.0f, 0.25f, "bad box: x2 - x1 = 0\nmust be greater than 0"},
        {1.0f, -2.0f, 0.25f, "bad box: x2 - x1 = -3\nmust be greater than 0"},
        {NAN, 2.0f, 0.25f, "bad box: x2 - x1 = nan\nmust be greater than 0"},
        {0.0f, 2.0f, 0.0f, "bad box: the lattice spacing\nmust be greater than 0"},
        {0.0f, 2.0f, -0.5f, "bad box: the lattice spacing\nmust be greater than 0"},
        {0.0f, 20000.0f, 0.25f, "too many nodes along x:\nat most 32767; use a wider spacing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        clear_recorded_messages();
        set_box(c.x1, c.x2, 0.0f, 1.0f, 0.0f, 1.0f, c.spacing);
        float extent[6];
        int counts[3];
        EXPECT_EQ(define_box(extent, counts), 0);
        ASSERT_EQ(info_boxes().size(), 1u);
        EXPECT_EQ(info_boxes()[0], c.message);
    }
    // calcdens stops before it writes anything.
    load_water_orbitals();
    OutFile out(".macu");
    snprintf(filename, sizeof filename, "%s", out.path.c_str());
    set_box(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.25f);
    calcdens(CALC_ORBITAL);
    EXPECT_FALSE(file_present(out.path));
    EXPECT_EQ(actualmol->got_macufile, 0);
}

TEST_F(CalcTest, MacuFileRecordsAndValues)
{
    load_water_orbitals();
    molOrb = &actualmol->alphaOrbital[4];
    grid_fast = 0; // the point evaluators node by node; the fast path has its own tests
    const float extent[6] = {-1.0f, 1.1f, -0.7f, 0.9f, -0.5f, 0.6f};
    const int counts[3] = {5, 4, 3};
    OutFile out(".macu");
    testing::internal::CaptureStdout();
    ASSERT_EQ(process_calc(out.path.c_str(), extent, counts, CALC_ORBITAL), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "...\n");
    std::string bytes = read_file(out.path);
    const int nx = 5, ny = 4, nz = 3;
    ASSERT_EQ(bytes.size(), 44u + nz * (8u + 4u * nx * ny));
    EXPECT_EQ(word_at<int32_t>(bytes, 0), 36);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(word_at<float>(bytes, 4 + 4 * i), extent[i]);
    EXPECT_EQ(word_at<int32_t>(bytes, 28), nx);
    EXPECT_EQ(word_at<int32_t>(bytes, 32), ny);
    EXPECT_EQ(word_at<int32_t>(bytes, 36), nz);
    EXPECT_EQ(word_at<int32_t>(bytes, 40), 36);
    // The nodes by repeated single-precision addition, x fastest.
    ASSERT_TRUE(alloc_chi());
    float dx = (extent[1] - extent[0]) / (nx - 1), dy = (extent[3] - extent[2]) / (ny - 1),
          dz = (extent[5] - extent[4]) / (nz - 1);
    float z = extent[4];
    for (int k = 0; k < nz; k++, z += dz) {
        size_t record = 44 + k * (8 + 4 * nx * ny);
        EXPECT_EQ(word_at<int32_t>(bytes, record), 4 * nx * ny);
        EXPECT_EQ(word_at<int32_t>(bytes, record + 4 + 4 * nx * ny), 4 * nx * ny);
        float y = extent[2];
        for (int j = 0; j < ny; j++, y += dy) {
            float x = extent[0];
            for (int i = 0; i < nx; i++, x += dx) {
                float expected = (float)calc_point(x, y, z);
                EXPECT_EQ(word_at<float>(bytes, record + 4 + 4 * (j * nx + i)), expected)
                    << i << " " << j << " " << k;
            }
        }
    }
    EXPECT_EQ(chi != nullptr, true); // ours; the run released its own
    free_chi();
    std::vector<std::string> notes = recorded('g');
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], "calculating 33%");
    EXPECT_EQ(notes[2], "calculating 100%");
    EXPECT_EQ(density, nullptr);
}

TEST_F(CalcTest, StopPathsLeaveNoFile)
{
    load_water_orbitals();
    const float extent[6] = {-1, 1, -1, 1, -1, 1};
    const int counts[3] = {3, 3, 3};
    testing::internal::CaptureStderr();
    EXPECT_EQ(process_calc("/nonexistent-dir/x.macu", extent, counts, CALC_ORBITAL), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "can't open .macu file /nonexistent-dir/x.macu: No such file or directory\n");

    // The Molden file holds no density matrices.
    datasource = DS_DENSITY_MATRIX;
    OutFile out(".macu");
    testing::internal::CaptureStderr();
    EXPECT_EQ(process_calc(out.path.c_str(), extent, counts, CALC_DENSITY), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't generate the density matrix!\n");
    EXPECT_FALSE(file_present(out.path));
    EXPECT_EQ(chi, nullptr);
    EXPECT_EQ(density, nullptr);

    // From coefficients the density matrix is made and announced.
    datasource = DS_COEFFICIENTS;
    testing::internal::CaptureStdout();
    EXPECT_EQ(process_calc(out.path.c_str(), extent, counts, CALC_DENSITY), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "density matrix generated...\n...\n");
    EXPECT_EQ(density, nullptr);
}

TEST_F(CalcTest, OrbitalGridIsLoadedAndTheJobStepClearsTheKey)
{
    load_water_orbitals();
    molOrb = &actualmol->alphaOrbital[4];
    OutFile out(".macu");
    snprintf(filename, sizeof filename, "%s", out.path.c_str());
    set_box(-2.0f, 2.0f, -2.5f, 2.5f, -2.0f, 1.5f, 0.3f);
    static int pending, panel_enabled;
    pending = CALC_ORBITAL;
    panel_enabled = 0;
    calc_view_hooks.action_key = &pending;
    calc_view_hooks.enable_main_panel = [] { panel_enabled++; };
    testing::internal::CaptureStdout();
    select_job_priority();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(panel_enabled, 1);
    EXPECT_EQ(child_action_key, CALC_ORBITAL);
    Mol *mol = actualmol;
    EXPECT_EQ(mol->got_macufile, 1);
    EXPECT_EQ(mol->box.nx, 15);
    EXPECT_EQ(mol->box.ny, 18);
    EXPECT_EQ(mol->box.nz, 13);
    EXPECT_NE(mol->firstsurf, nullptr); // the default isosurfaces
    EXPECT_EQ(recorded('g').front(), "calculating");
}

TEST_F(CalcTest, MepGridIsWrittenButNotLoaded)
{
    read_gauss(test_data("gaussian/g98_water_zmatrix_nosym.log").c_str());
    ASSERT_NE(actualmol, nullptr);
    ASSERT_EQ(actualmol->charges, 1);
    OutFile out(".macu");
    snprintf(filename, sizeof filename, "%s", out.path.c_str());
    set_box(-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f, 0.5f);
    testing::internal::CaptureStdout();
    calcdens(CALC_MEP);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(actualmol->got_macufile, 0);
    EXPECT_EQ(read_file(out.path).size(), 44u + 9 * (8 + 4 * 81));
    std::vector<std::string> log = recorded('l');
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "");
    EXPECT_EQ(log.back(), "MEP: 3D-grid generation done");
    // A node: (x1, y1, z1) + one step in x.
    std::string bytes = read_file(out.path);
    EXPECT_EQ(word_at<float>(bytes, 48 + 4), (float)calc_mep(-1.5f, -2.0f, -2.0f));
}

TEST_F(CalcTest, MepWithoutAtomicChargesIsRefused)
{
    load_water_orbitals(); // a Molden file gives no charges
    ASSERT_EQ(actualmol->charges, 0);
    OutFile out(".macu");
    snprintf(filename, sizeof filename, "%s", out.path.c_str());
    set_box(-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f, 0.5f);
    calcdens(CALC_MEP);
    EXPECT_FALSE(file_present(out.path));
    EXPECT_EQ(info_boxes(), std::vector<std::string>{"no atomic charges: the MEP is zero"});
    EXPECT_FALSE(has_message('l', "MEP: 3D-grid generation done"));

    Surfdot dots[2] = {{{0, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 0}}};
    Surface surf;
    memset(&surf, 0, sizeof surf);
    surf.dot = dots;
    surf.npts = 2;
    mep_dot_surface(&surf);
    EXPECT_EQ(surf.val, nullptr);
    EXPECT_EQ(info_boxes().size(), 2u);
}

TEST_F(CalcTest, MepOnTheSurfacePoints)
{
    read_gauss(test_data("gaussian/g98_water_zmatrix_nosym.log").c_str());
    ASSERT_NE(actualmol, nullptr);
    const int n = 1000;
    std::vector<Surfdot> dots(n);
    for (int i = 0; i < n; i++) { // a spiral over a sphere of 2 A
        double z = 1.0 - 2.0 * (i + 0.5) / n, r = sqrt(1.0 - z * z), phi = i * 2.399963;
        dots[i].v[0] = (float)(2.0 * r * cos(phi));
        dots[i].v[1] = (float)(2.0 * r * sin(phi));
        dots[i].v[2] = (float)(2.0 * z);
    }
    Surface surf;
    memset(&surf, 0, sizeof surf);
    surf.dot = dots.data();
    surf.npts = n;
    static Surface *ranged;
    ranged = nullptr;
    surface_view_hooks.set_vmin_vmax = [](Surface *sp) { ranged = sp; };
    mep_dot_surface(&surf);
    ASSERT_NE(surf.val, nullptr);
    float low = 1e30f, high = -1e30f;
    for (int i = 0; i < n; i++) {
        float expected = (float)calc_mep(dots[i].v[0], dots[i].v[1], dots[i].v[2]);
        ASSERT_EQ(surf.val[i], expected) << i;
        low = std::min(low, expected);
        high = std::max(high, expected);
    }
    EXPECT_EQ(surf.vmin, low);
    EXPECT_EQ(surf.vmax, high);
    EXPECT_LT(low, 0.0f); // near the oxygen
    EXPECT_EQ(surf.textype, TEXTYPE_OBJECT_LINEAR);
    EXPECT_EQ(surf.texenv, TEXENV_MODULATE);
    EXPECT_EQ(ranged, &surf);

    // One point only: a range of one value would divide by zero in the colour scale.
    surf.npts = 1;
    mep_dot_surface(&surf);
    EXPECT_LT(surf.vmin, surf.val[0]);
    EXPECT_GT(surf.vmax, surf.val[0]);
    mem_free(surf.val);

    // No memory for the values: the surface stays as it was.
    surf.val = nullptr;
    surf.npts = n;
    clear_recorded_messages();
    mem_fail_after(0);
    mep_dot_surface(&surf);
    mem_fail_after(-1);
    EXPECT_EQ(surf.val, nullptr);
    EXPECT_EQ(info_boxes(), std::vector<std::string>{"can't allocate memory for the quality"});
}

TEST_F(CalcTest, AdfOrbitalsWithoutCoefficientsGoToTheAdfUtilities)
{
    load_water_orbitals();
    Mol *mol = actualmol;
    for (int i = 0; i < mol->nMolecularOrbitals; i++)
        mol->alphaOrbital[i].flag = WF_ADF_ALPHA;
    mem_free(mol->alphaOrbital[0].coefficient);
    mol->alphaOrbital[0].coefficient = nullptr;
    OutFile out(".macu");
    const float extent[6] = {-1, 1, -1, 1, -1, 1};
    const int counts[3] = {3, 3, 3};
    // Not evaluated here: the grid goes to the ADF grid utility, which gets an input file (the
    // orbital has no label, so there is nothing to ask it for).
    for (int key : {CALC_ORBITAL, CALC_DENSITY, CALC_MEP}) {
        SCOPED_TRACE(key);
        clear_recorded_messages();
        EXPECT_EQ(process_calc(out.path.c_str(), extent, counts, key), 1);
        EXPECT_FALSE(file_present(out.path));
        if (key == CALC_ORBITAL) {
            EXPECT_EQ(info_boxes(),
                      std::vector<std::string>{"densf can't compute this\nfor an ADF molecule"});
        } else {
            EXPECT_TRUE(info_boxes().empty());
            EXPECT_TRUE(file_present(adf_input_path()));
        }
    }
    remove_adf_files();
}
