// Surface files: .ms and .dtv dot files read into a dot surface and written back, SLD files
// written from isosurfaces and checked byte by byte with a reader of the test's own, SLD files
// of both versions read back (pairs, properties, group tags), and refused files: wrong magic,
// truncated at every byte, hostile headers, out-of-range triangles.
#include <array>
#include <cstdint>
#include <vector>

#include "core/alloc.h"
#include "core/box.h"
#include "core/codes.h"
#include "core/log.h"
#include "io/dispatch.h"
#include "surface/dotfiles.h"
#include "surface/dots.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

class DotFilesTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        orbcubesize = 0.25f;
    }
    void TearDown() override
    {
        SurfaceTest::TearDown();
        mem_fail_after(-1);
    }
};

char *path_of(const TempFile &f) { return const_cast<char *>(f.path()); }
char *path_of(OutFile &f) { return &f.path[0]; }

int count_surfaces(const Mol *mol)
{
    int n = 0;
    for (const Surface *s = mol->firstsurf; s; s = s->next)
        n++;
    return n;
}

// A sphere of radius 1 from the grid of x^2 + y^2 + z^2.
Surface *sphere(void)
{
    molecule_with_grid(cube_grid(2.0f, 17),
                       [](float x, float y, float z) { return x * x + y * y + z * z; });
    cutoff = 1.0f;
    bit.addsurf = 1;
    bit.both_signs = 0;
    EXPECT_EQ(cubes(), 1);
    return actualsurf;
}

// The two lobes of a p orbital, partners of opposite sign; returns the positive one.
Surface *p_lobes(void)
{
    molecule_with_grid(cube_grid(3.0f, 21), [](float x, float y, float z) {
        return x * std::exp(-(x * x + y * y + z * z));
    });
    cutoff = 0.1f;
    bit.addsurf = 1;
    bit.both_signs = 1;
    EXPECT_EQ(cubes(), 1);
    Surface *s = actualsurf;
    EXPECT_NE(s->second, nullptr);
    return s->contour > 0.0f ? s : s->second;
}

// ---- SLD bytes, little-endian, written and read by the test itself ----

void le32(std::string &s, uint32_t u)
{
    for (int k = 0; k < 4; k++)
        s.push_back((char)(u >> (8 * k) & 0xff));
}

void le32i(std::string &s, int32_t v) { le32(s, (uint32_t)v); }

void le16(std::string &s, int16_t v)
{
    uint16_t u = (uint16_t)v;
    s.push_back((char)(u & 0xff));
    s.push_back((char)(u >> 8));
}

void lef(std::string &s, float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    le32(s, u);
}

void patch32(std::string &s, size_t offset, int32_t v)
{
    std::string w;
    le32i(w, v);
    s.replace(offset, 4, w);
}

struct ByteReader {
    const std::string &s;
    size_t at;
    bool ok = true;
    uint32_t u32()
    {
        if (at + 4 > s.size()) {
            ok = false;
            return 0;
        }
        uint32_t u = 0;
        for (int k = 0; k < 4; k++)
            u |= (uint32_t)(unsigned char)s[at + k] << (8 * k);
        at += 4;
        return u;
    }
    int32_t i32() { return (int32_t)u32(); }
    float f32()
    {
        uint32_t u = u32();
        float f;
        memcpy(&f, &u, 4);
        return f;
    }
    int16_t i16()
    {
        if (at + 2 > s.size()) {
            ok = false;
            return 0;
        }
        uint16_t u = (uint16_t)((unsigned char)s[at] | (unsigned char)s[at + 1] << 8);
        at += 2;
        return (int16_t)u;
    }
};

// A unit tetrahedron with outward winding, shifted by `dx`.
const float tetra_points[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const int tetra_tris[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

struct SldFixture {
    bool old = false;
    int t_flag = 1;
    int nqual = 0;
    int tetrahedra = 1;        // 4 points and 4 triangles each, the k-th shifted by 3k along x
    std::vector<int16_t> tags; // one per point when tagged
};

float property(int q, int i) { return 100.0f * q + (float)i; }
float normal_component(int i, int k) { return 0.1f * (float)(i + 1) + (float)k; }

size_t point_bytes(const SldFixture &c)
{
    if (c.old)
        return 24 + (c.t_flag & 1 ? 4 : 0) + (c.t_flag & 2 ? 2 : 0) + (c.t_flag & 4 ? 2 : 0) +
               (c.t_flag & 8 ? 4 : 0);
    return 12 + (c.t_flag & 1 ? 12 : 0) + (c.t_flag & 2 ? 2 : 0) + 4 * (size_t)c.nqual;
}

// The bytes of an SLD file after the layout tables; `data_end` gets the offset past the points.
std::string sld_file(const SldFixture &c, size_t *data_end = nullptr)
{
    const int npts = 4 * c.tetrahedra, ntri = 4 * c.tetrahedra;
    std::string s;
    le32i(s, c.old ? -4711 : -4712);
    le32i(s, c.old ? 36 : 40 + 30 * c.nqual);
    le32i(s, 12);
    le32i(s, (int32_t)point_bytes(c));
    le32i(s, ntri);
    le32i(s, npts);
    le32i(s, npts + ntri - 2);
    le32i(s, 3);
    if (!c.old)
        le32i(s, c.nqual);
    le32i(s, c.t_flag);
    for (int q = 0; !c.old && q < c.nqual; q++) {
        char name[30] = {};
        snprintf(name, sizeof name, "prop%d", q + 1);
        s.append(name, 30);
    }
    for (int t = 0; t < c.tetrahedra; t++)
        for (const auto &tri : tetra_tris)
            for (int k = 0; k < 3; k++)
                le32i(s, 4 * t + tri[k]);
    for (int i = 0; i < npts; i++) {
        for (int k = 0; k < 3; k++)
            lef(s, tetra_points[i % 4][k] + (k == 0 ? 3.0f * (float)(i / 4) : 0.0f));
        if (c.old || (c.t_flag & 1))
            for (int k = 0; k < 3; k++)
                lef(s, normal_component(i, k));
        int16_t tag = c.tags.empty() ? 0 : c.tags[(size_t)i];
        if (c.old) {
            if (c.t_flag & 1)
                lef(s, property(0, i));
            if (c.t_flag & 2)
                le16(s, tag);
            if (c.t_flag & 4)
                le16(s, 999);
            if (c.t_flag & 8)
                lef(s, -999.0f);
        } else {
            if (c.t_flag & 2)
                le16(s, tag);
            for (int q = 0; q < c.nqual; q++)
                lef(s, property(q, i));
        }
    }
    if (data_end)
        *data_end = s.size();
    s += "\n\nGenerated by a test\n\n";
    return s;
}

std::vector<int16_t> two_groups(void) { return {16, 16, 16, 16, 7, 7, 7, 7}; }

void expect_tetra(const Surface *s, int shift)
{
    ASSERT_EQ(s->npts, 4);
    ASSERT_EQ(s->ntri, 4);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(s->dot[i].v[k], tetra_points[i][k] + (k == 0 ? 3.0f * shift : 0.0f));
    for (int t = 0; t < 4; t++) {
        EXPECT_EQ(s->tri[t].p1, (unsigned)tetra_tris[t][0]);
        EXPECT_EQ(s->tri[t].p2, (unsigned)tetra_tris[t][1]);
        EXPECT_EQ(s->tri[t].p3, (unsigned)tetra_tris[t][2]);
    }
    EXPECT_NEAR(compute_volume(s), 1.0 / 6.0, 1e-6);
}

std::string last_box(void)
{
    std::vector<std::string> boxes = recorded('i');
    return boxes.empty() ? std::string() : boxes.back();
}

} // namespace

// ---- .ms dot files ----

TEST_F(DotFilesTest, FarDotsReadBackWithTheirSigns)
{
    // "%9.3f" of -1234.567 fills its field from column 13, where the reader began one column
    // late and read +1234.567.
    const std::array<float, 3> far[] = {
        {-1234.567f, 0.5f, 2.0f}, {1.0f, -9999.999f, -1000.0f}, {-99999.5f, 12345.678f, -0.001f}};
    Surface *iso = sphere();
    ASSERT_GT(iso->npts, 3);
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            iso->dot[i].v[k] = far[i][(size_t)k];
    OutFile out(".ms");
    write_ms(path_of(out));
    bit.addsurf = 0;
    read_dots(path_of(out));
    Surface *dots = actualsurf;
    ASSERT_NE(dots, iso);
    for (const auto &p : far) {
        SCOPED_TRACE(testing::Message() << p[0] << " " << p[1] << " " << p[2]);
        float best = 1e30f;
        for (int i = 0; i < dots->npts; i++) {
            float d = 0.0f;
            for (int k = 0; k < 3; k++)
                d = std::max(d, std::fabs(dots->dot[i].v[k] - p[(size_t)k]));
            best = std::min(best, d);
        }
        EXPECT_LT(best, 0.01f);
    }
    // A file in the nine-character layout of other writers: the sign sits in column 13.
    reset_all_globals();
    add_mol("dots");
    TempFile nine("XXX    1   H-1234.567    0.500    2.000 SC  0.098\n"
                  "XXX    1   H-1234.000    1.500    2.000 SC  0.098\n"
                  "XXX    1   H   1.000-9999.999    2.000 SC  0.098\n",
                  ".ms");
    read_dots(path_of(nine));
    ASSERT_NE(actualsurf, nullptr);
    ASSERT_EQ(actualsurf->npts, 3);
    float lowest_x = 0.0f, lowest_y = 0.0f;
    for (int i = 0; i < 3; i++) {
        lowest_x = std::min(lowest_x, actualsurf->dot[i].v[0]);
        lowest_y = std::min(lowest_y, actualsurf->dot[i].v[1]);
    }
    EXPECT_NEAR(lowest_x, -1234.567f, 0.01f);
    EXPECT_NEAR(lowest_y, -9999.999f, 0.01f);
}

TEST_F(DotFilesTest, WriteMsReadsBackWithinTheJitterWithoutNormals)
{
    Surface *iso = sphere();
    ASSERT_GT(iso->npts, 100);
    const int npts = iso->npts;
    std::vector<Surfdot> before(iso->dot, iso->dot + npts);
    OutFile out(".ms");
    write_ms(path_of(out));

    // Every line in the writer's layout, with the area for the default spacing 0.25.
    const std::string text = read_file(out.path);
    char first[80];
    snprintf(first, sizeof first, "XXX    1   H%9.3f%9.3f%9.3f SC  0.098\n", before[0].v[0],
             before[0].v[1], before[0].v[2]);
    EXPECT_EQ(text.substr(0, strlen(first)), first);
    std::vector<std::array<float, 3>> written;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        EXPECT_EQ(line.size(), 49u);
        EXPECT_EQ(line[40], 'S');
        std::array<float, 3> p;
        ASSERT_EQ(sscanf(line.c_str() + 12, "%f%f%f", &p[0], &p[1], &p[2]), 3);
        written.push_back(p);
    }
    ASSERT_EQ((int)written.size(), npts);

    bit.addsurf = 0; // the dot surface replaces the sphere
    read_dots(path_of(out));
    Mol *mol = actualmol;
    ASSERT_EQ(count_surfaces(mol), 1);
    Surface *dots = actualsurf;
    EXPECT_EQ(dots->type, 'o');
    ASSERT_EQ(dots->npts, npts);
    EXPECT_EQ(dots->ntri, 0);
    EXPECT_EQ(dots->tri, nullptr);
    EXPECT_EQ(current_dot_surface(), dots);
    EXPECT_EQ(dotstate.dot, dots->dot);
    EXPECT_EQ(dotstate.npts, npts);
    EXPECT_EQ(dotstate.nonormals, 1);
    EXPECT_EQ(got_dots, 1);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    int moved = 0;
    for (int i = 0; i < npts; i++)
        for (int k = 0; k < 3; k++) {
            const float v = dots->dot[i].v[k];
            EXPECT_NEAR(v, written[(size_t)i][k], 1.0001e-4f);
            EXPECT_NEAR(v, before[(size_t)i].v[k], 0.0005f + 1.0001e-4f);
            EXPECT_EQ(dots->dot[i].n[k], 0.0f);
            moved += v != written[(size_t)i][k];
            lo[k] = std::min(lo[k], v);
            hi[k] = std::max(hi[k], v);
        }
    EXPECT_GT(moved, 3 * npts / 2); // the jitter moved nearly every coordinate
    EXPECT_EQ(dotstate.xmin, lo[0]);
    EXPECT_EQ(dotstate.xmax, hi[0]);
    EXPECT_EQ(dotstate.zmin, lo[2]);
    EXPECT_EQ(dotstate.zmax, hi[2]);
    // 0.098 < 0.1: the area is the bounding box's surface shared among the points.
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    const float area = 2.0f * (dx * dy + dx * dz + dy * dz) / (float)npts;
    EXPECT_FLOAT_EQ(dotstate.area, area);
    EXPECT_FLOAT_EQ(dotcubesize, std::sqrt(area) * 0.8f);
    EXPECT_EQ(angle_degrees, 10.0f);
    EXPECT_EQ(dihedral_degrees, 40.0f);
    char count[32];
    snprintf(count, sizeof count, "   %d points", npts);
    EXPECT_TRUE(has_line('l', count));

    // The jitter is seeded with the point count: a second read gives the same points.
    std::vector<Surfdot> first_read(dots->dot, dots->dot + npts);
    bit.addsurf = 1;
    read_dots(path_of(out));
    ASSERT_EQ(count_surfaces(mol), 2);
    for (int i = 0; i < npts; i++)
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(actualsurf->dot[i].v[k], first_read[(size_t)i].v[k]);
}

TEST_F(DotFilesTest, MsReaderSkipsAtomRecordsKeepsNormalsAndCutsLongLines)
{
    add_mol("dots");
    std::string path = test_data("dots/octahedron_normals.ms");
    read_dots(&path[0]);
    Surface *s = actualsurf;
    ASSERT_NE(s, nullptr);
    // Two atom records ('A' in column 41) and the tail of the line longer than 98 characters
    // are no points.
    ASSERT_EQ(s->npts, 6);
    EXPECT_EQ(dotstate.nonormals, 0);
    const float expected[6][3] = {{1.5f, 0, 0},  {-1.5f, 0, 0}, {0, 1.5f, 0},
                                  {0, -1.5f, 0}, {0, 0, 1.5f},  {0, 0, -1.5f}};
    for (int i = 0; i < 6; i++)
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(s->dot[i].v[k], expected[i][k], 1.0001e-4f);
            EXPECT_EQ(s->dot[i].n[k], expected[i][k] / 1.5f);
        }
    // The largest area (0.5) lies within [0.1, (zmax - zmin) / 2] and is kept.
    EXPECT_EQ(dotstate.area, 0.5f);
    EXPECT_FLOAT_EQ(dotcubesize, std::sqrt(0.5f) * 0.8f);
    EXPECT_STREQ(dotstate.dot_name, "octahedron_normals.ms");
    EXPECT_STREQ(s->name, "octahedron_normals.ms");
    EXPECT_TRUE(has_line('l', "octahedron_normals.ms"));
}

TEST_F(DotFilesTest, DotNameIsThePartAfterTheLastSeparatorCutTo29Characters)
{
    struct Case {
        const char *file;
        const char *name;
    };
    const Case cases[] = {
        {"plain.ms", "plain.ms"},
        {"dir\\sub\\back.ms", "back.ms"},
        {"a_name_of_more_than_twenty_nine_characters.ms", "a_name_of_more_than_twenty_ni"}};
    const char *dir = getenv("TMPDIR");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        reset_all_globals();
        add_mol("dots");
        std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + c.file;
        FILE *fp = fopen(path.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        fputs("XXX    1   H    0.000    0.000    1.000 SC  0.500\n", fp);
        fputs("XXX    1   H    1.000    0.000    0.000 SC  0.500\n", fp);
        fclose(fp);
        read_dots(&path[0]);
        remove(path.c_str());
        ASSERT_NE(actualsurf, nullptr);
        EXPECT_STREQ(dotstate.dot_name, c.name);
        EXPECT_EQ(actualsurf->npts, 2);
    }
}

TEST_F(DotFilesTest, CurrentDotSurfaceIsNullOnceItsSurfaceIsGone)
{
    TempFile ms("XXX    1   H    0.000    0.000    1.000 SC  0.500\n"
                "XXX    1   H    1.000    0.000    0.000 SC  0.500\n"
                "XXX    1   H    0.000    1.000    0.000 SC  0.500\n",
                ".ms");
    struct Case {
        const char *how;
        void (*remove)(void);
    };
    const Case cases[] = {{"delete_surface", [] { delete_surface(); }},
                          {"del_actualsurf", [] { del_actualsurf(actualsurf); }},
                          {"free_mol", [] { free_mol(actualmol); }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        reset_all_globals();
        add_mol("keeps");
        add_mol("dots");
        read_dots(path_of(ms));
        ASSERT_NE(current_dot_surface(), nullptr);
        c.remove();
        EXPECT_EQ(current_dot_surface(), nullptr);
        EXPECT_EQ(dotstate.surfptr, nullptr);
        EXPECT_EQ(dotstate.dot, nullptr);
        EXPECT_EQ(dotstate.npts, 0);
    }
}

// ---- .dtv dot files with values ----

TEST_F(DotFilesTest, DtvReaderSkipsCommentsAndKeepsValuesInFileOrder)
{
    add_mol("dots");
    std::string path = test_data("dots/four_points_comments.dtv");
    read_dots_with_val(&path[0]);
    Surface *s = actualsurf;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->npts, 4);
    ASSERT_NE(s->val, nullptr);
    const float values[4] = {0.5f, -1.25f, 2.0f, 0.0f};
    const float z[4] = {1.0f, 0.0f, 0.0f, -1.0f};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s->val[i], values[i]);
        EXPECT_NEAR(s->dot[i].v[2], z[i], 1.0001e-4f);
        EXPECT_EQ(s->dot[i].n[0], 0.0f);
        EXPECT_EQ(s->dot[i].n[2], 0.0f);
    }
    EXPECT_EQ(s->vmin, -1.25f);
    EXPECT_EQ(s->vmax, 2.0f);
    EXPECT_EQ(dotstate.nonormals, 1);
    // The largest area, 0.7, lies within [0.1, (zmax - zmin) / 2 = 1] and is kept.
    EXPECT_EQ(dotstate.area, 0.7f);
    EXPECT_EQ(got_dots, 1);
}

TEST_F(DotFilesTest, DotsWithValuesRoundTripAndARefusalWithoutValues)
{
    Surface *iso = sphere();
    OutFile out(".dtv");
    write_dots_with_value(path_of(out));
    EXPECT_EQ(last_box(), "No values on surface points!\nUse \"save ms");
    EXPECT_FALSE(file_present(out.path));

    iso->val = (float *)mem_calloc((size_t)iso->npts, sizeof(float));
    for (int i = 0; i < iso->npts; i++)
        iso->val[i] = iso->dot[i].v[2] * 10.0f;
    write_dots_with_value(path_of(out));
    const std::string text = read_file(out.path);
    char first[100];
    snprintf(first, sizeof first, "%12.6f %12.6f %12.6f   0.098 %12.6f\n", iso->dot[0].v[0],
             iso->dot[0].v[1], iso->dot[0].v[2], iso->val[0]);
    EXPECT_EQ(text.substr(0, strlen(first)), first);
    read_dots_with_val(path_of(out));
    Surface *s = actualsurf;
    ASSERT_NE(s, iso);
    ASSERT_EQ(s->npts, iso->npts);
    for (int i = 0; i < s->npts; i++)
        EXPECT_NEAR(s->val[i], iso->val[i], 5e-7f * 10.0f + 1e-6f);
}

// ---- SLD files written from isosurfaces ----

TEST_F(DotFilesTest, SldPairKeepsEachLobesColourWhicheverIsCurrent)
{
    // The negative lobe current: it was written first and came back in the positive colour.
    for (bool negative_current : {false, true}) {
        SCOPED_TRACE(negative_current);
        reset_all_globals();
        Surface *positive = p_lobes();
        actualsurf = negative_current ? positive->second : positive;
        OutFile out(".sld");
        write_sld(path_of(out));
        bit.addsurf = 0;
        read_sld(path_of(out));
        Surface *first = actualmol->firstsurf;
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->second, nullptr);
        const int base = (int)surface_view_hooks.surface_mat_base;
        EXPECT_LT(first->matindex - base, SURFACE_MATERIAL_BANK);
        EXPECT_GE(first->second->matindex - base, SURFACE_MATERIAL_BANK);
        // x e^(-r^2): the positive lobe lies at x > 0.
        for (int i = 0; i < first->npts; i++)
            ASSERT_GT(first->dot[i].v[0], 0.0f) << i;
        for (int i = 0; i < first->second->npts; i++)
            ASSERT_LT(first->second->dot[i].v[0], 0.0f) << i;
    }
}

TEST_F(DotFilesTest, SldPairMatchesTheLayoutAndReadsBackAsTwoLinkedIsosurfaces)
{
    Surface *s = p_lobes();
    Surface *p = s->second;
    actualsurf = s;
    const int npts = s->npts + p->npts, ntri = s->ntri + p->ntri;
    OutFile out(".sld");
    write_sld(path_of(out));

    const std::string bytes = read_file(out.path);
    ByteReader r{bytes, 0};
    EXPECT_EQ(r.i32(), -4712);
    const int32_t expected_header[9] = {40, 12, 26, ntri, npts, npts + ntri - 2, 0, 0, 3};
    for (int32_t h : expected_header)
        EXPECT_EQ(r.i32(), h);
    for (const Surface *part : {s, p}) {
        const unsigned offset = part == s ? 0u : (unsigned)s->npts;
        for (int t = 0; t < part->ntri; t++) {
            ASSERT_EQ((unsigned)r.i32(), part->tri[t].p1 + offset);
            ASSERT_EQ((unsigned)r.i32(), part->tri[t].p2 + offset);
            ASSERT_EQ((unsigned)r.i32(), part->tri[t].p3 + offset);
        }
    }
    for (const Surface *part : {s, p})
        for (int i = 0; i < part->npts; i++) {
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(r.f32(), part->dot[i].v[k]);
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(r.f32(), part->dot[i].n[k]);
            ASSERT_EQ(r.i16(), part == s ? 16 : 7);
        }
    ASSERT_TRUE(r.ok);
    char trailer[300];
    snprintf(trailer, sizeof trailer,
             "\n\n    F I L E         \n\n%8d     atoms\n%8d     dots\n%8d     connections\n"
             "%8d     triangles\n\n\nGenerated by ORVALIS\n\n",
             0, npts, npts + ntri - 2, ntri);
    EXPECT_EQ(bytes.substr(r.at), trailer);

    // Read into the same molecule, replacing the pair.
    std::vector<Surfdot> dots_s(s->dot, s->dot + s->npts), dots_p(p->dot, p->dot + p->npts);
    std::vector<Triangle> tris_p(p->tri, p->tri + p->ntri);
    const int s_npts = s->npts, s_ntri = s->ntri, p_npts = p->npts, p_ntri = p->ntri;
    const double s_volume = compute_volume(s), p_volume = compute_volume(p);
    bit.addsurf = 0;
    clear_recorded_messages();
    read_sld(path_of(out));
    Mol *mol = actualmol;
    ASSERT_EQ(count_surfaces(mol), 2);
    Surface *a = mol->firstsurf, *b = a->next;
    EXPECT_EQ(a->type, 'n');
    EXPECT_EQ(b->type, 'n');
    EXPECT_EQ(a->second, b);
    EXPECT_EQ(b->second, a);
    EXPECT_EQ(b->matindex - a->matindex, SURFACE_MATERIAL_BANK + 1);
    ASSERT_EQ(a->npts, s_npts);
    ASSERT_EQ(a->ntri, s_ntri);
    ASSERT_EQ(b->npts, p_npts);
    ASSERT_EQ(b->ntri, p_ntri);
    EXPECT_EQ(memcmp(a->dot, dots_s.data(), dots_s.size() * sizeof(Surfdot)), 0);
    EXPECT_EQ(memcmp(b->dot, dots_p.data(), dots_p.size() * sizeof(Surfdot)), 0);
    EXPECT_EQ(memcmp(b->tri, tris_p.data(), tris_p.size() * sizeof(Triangle)), 0);
    EXPECT_EQ(a->val, nullptr);
    char counts[64];
    snprintf(counts, sizeof counts, " %d dots and %d triangles \n", npts, ntri);
    EXPECT_TRUE(has_line('l', std::string(counts).substr(0, LOG_WIDTH)));
    EXPECT_TRUE(has_line('l', "Exact volume of"));
    EXPECT_NEAR(compute_volume(a), s_volume, 1e-9);
    EXPECT_NEAR(compute_volume(b), p_volume, 1e-9);
    EXPECT_GT(s_volume, 0.0);
}

TEST_F(DotFilesTest, SldSingleSurfaceWithValuesReadsBackAsOneDotSurfaceWithQual)
{
    Surface *iso = sphere();
    iso->val = (float *)mem_calloc((size_t)iso->npts, sizeof(float));
    for (int i = 0; i < iso->npts; i++)
        iso->val[i] = iso->dot[i].v[0] - 2.0f * iso->dot[i].v[1];
    actualmol->natoms = 0;
    OutFile out(".sld");
    write_sld(path_of(out));
    const std::string bytes = read_file(out.path);
    ByteReader r{bytes, 0};
    EXPECT_EQ(r.i32(), -4712);
    const int32_t expected_header[9] = {70, 12, 28, iso->ntri, iso->npts, iso->npts + iso->ntri - 2,
                                        0,  1,  1};
    for (int32_t h : expected_header)
        EXPECT_EQ(r.i32(), h);
    EXPECT_EQ(bytes.substr(r.at, 30), std::string("qual") + std::string(26, '\0'));
    r.at += 30 + 12 * (size_t)iso->ntri;
    for (int i = 0; i < iso->npts; i++) {
        r.at += 24;
        ASSERT_EQ(r.f32(), iso->val[i]);
    }
    EXPECT_EQ(bytes.substr(r.at, 4), "\n\n  ");

    static Texture first_texture;
    surface_view_hooks.first_texture = [] { return &first_texture; };
    bit.addsurf = 1;
    testing::internal::CaptureStdout();
    read_sld(path_of(out));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " loading qual\n");
    Surface *s = actualsurf;
    ASSERT_NE(s, iso);
    EXPECT_EQ(s->type, 'o');
    EXPECT_EQ(s->second, nullptr);
    ASSERT_EQ(s->npts, iso->npts);
    ASSERT_EQ(s->ntri, iso->ntri);
    ASSERT_NE(s->val, nullptr);
    EXPECT_EQ(memcmp(s->val, iso->val, sizeof(float) * (size_t)s->npts), 0);
    EXPECT_EQ(memcmp(s->dot, iso->dot, sizeof(Surfdot) * (size_t)s->npts), 0);
    float lo = iso->val[0], hi = iso->val[0];
    for (int i = 0; i < iso->npts; i++) {
        lo = std::min(lo, iso->val[i]);
        hi = std::max(hi, iso->val[i]);
    }
    EXPECT_EQ(s->vmin, lo);
    EXPECT_EQ(s->vmax, hi);
    EXPECT_EQ(s->texture, &first_texture);
    EXPECT_EQ(s->texenv, TEXENV_MODULATE);
    EXPECT_EQ(s->textype, TEXTYPE_OBJECT_LINEAR);
    EXPECT_NEAR(compute_volume(s), compute_volume(iso), 1e-9);
}

// ---- SLD files of both versions made by the test ----

TEST_F(DotFilesTest, SeveralPropertiesAreReadOnlyWhenOneIsChosen)
{
    SldFixture layout;
    layout.nqual = 3;
    TempFile file(sld_file(layout), ".sld");
    struct Case {
        int prop1, prop2;
        int val_q, val1_q; // -1: no surface / no second values
    };
    const Case cases[] = {
        {0, 0, -1, -1}, {4, 0, -1, -1}, {2, 3, 1, 2}, {3, 0, 2, -1}, {1, 9, 0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.prop1 << " " << c.prop2);
        reset_all_globals();
        Mol *mol = add_mol("props");
        if (c.prop1 == 0 && c.prop2 == 0)
            read_sld(path_of(file));
        else
            read_sld2(path_of(file), c.prop1, c.prop2);
        if (c.val_q < 0) {
            EXPECT_EQ(mol->firstsurf, nullptr);
            // Without a choice the box names what there is to choose.
            if (c.prop1 == 0) {
                EXPECT_EQ(recorded('i'),
                          std::vector<std::string>{"choose one of the 3 properties:\n"
                                                   "1 prop1, 2 prop2, 3 prop3"});
            } else {
                EXPECT_TRUE(recorded('i').empty());
            }
            continue;
        }
        Surface *s = actualsurf;
        ASSERT_NE(s, nullptr);
        expect_tetra(s, 0);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(s->val[i], property(c.val_q, i));
        if (c.val1_q < 0) {
            EXPECT_EQ(s->val1, nullptr);
        } else {
            ASSERT_NE(s->val1, nullptr);
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(s->val1[i], property(c.val1_q, i));
            EXPECT_EQ(s->vmin1, property(c.val1_q, 0));
            EXPECT_EQ(s->vmax1, property(c.val1_q, 3));
        }
    }
}

TEST_F(DotFilesTest, GroupTagsSplitAPairOnlyWhenTheyCountTwoGroups)
{
    struct Case {
        const char *what;
        bool old;
        int t_flag, nqual;
        std::vector<int16_t> tags;
        int surfaces;
    };
    const Case cases[] = {
        {"new, tags 16 and 7", false, 3, 0, two_groups(), 2},
        {"new, values and tags", false, 3, 2, two_groups(), 2},
        {"new, first tag 0 counts no group", false, 3, 0, {0, 0, 0, 0, 5, 5, 5, 5}, 1},
        {"new, three groups", false, 3, 0, {1, 1, 1, 1, 2, 2, 2, 3}, 1},
        {"new, no tags", false, 1, 0, {}, 1},
        {"old, value, tag and skipped words", true, 15, 0, two_groups(), 2},
        {"old, tag only", true, 2, 0, two_groups(), 2},
        {"old, nothing after the normal", true, 0, 0, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        Mol *mol = add_mol("pair");
        SldFixture layout;
        layout.old = c.old;
        layout.t_flag = c.t_flag;
        layout.nqual = c.nqual;
        layout.tetrahedra = 2;
        layout.tags = c.tags;
        TempFile file(sld_file(layout), ".sld");
        read_sld2(path_of(file), c.nqual ? 2 : 0, 0);
        ASSERT_EQ(count_surfaces(mol), c.surfaces);
        Surface *a = mol->firstsurf;
        const bool values = c.nqual > 0 || (c.old && (c.t_flag & 1));
        const int q = c.nqual ? 1 : 0;
        if (c.surfaces == 1) {
            EXPECT_EQ(a->type, 'o');
            EXPECT_EQ(a->npts, 8);
            EXPECT_EQ(a->ntri, 8);
            EXPECT_EQ(a->second, nullptr);
            EXPECT_NEAR(compute_volume(a), 2.0 / 6.0, 1e-6);
            continue;
        }
        Surface *b = a->next;
        EXPECT_EQ(a->type, 'n');
        EXPECT_EQ(b->type, 'n');
        EXPECT_EQ(a->second, b);
        EXPECT_EQ(b->second, a);
        expect_tetra(a, 0);
        expect_tetra(b, 1);
        for (int i = 0; i < 4; i++)
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(a->dot[i].n[k], normal_component(i, k));
                EXPECT_EQ(b->dot[i].n[k], normal_component(i + 4, k));
            }
        ASSERT_EQ(a->val != nullptr, values);
        ASSERT_EQ(b->val != nullptr, values);
        for (int i = 0; values && i < 4; i++) {
            EXPECT_EQ(a->val[i], property(q, i));
            EXPECT_EQ(b->val[i], property(q, i + 4));
        }
        if (values) {
            EXPECT_EQ(a->vmin, property(q, 0));
            EXPECT_EQ(a->vmax, property(q, 3));
        }
    }
}

TEST_F(DotFilesTest, PointsWithoutNormalsGetTheNormalsOfTheirTriangles)
{
    add_mol("tetra");
    SldFixture layout;
    layout.t_flag = 0;
    TempFile file(sld_file(layout), ".sld");
    read_sld(path_of(file));
    Surface *s = actualsurf;
    ASSERT_NE(s, nullptr);
    expect_tetra(s, 0);
    const float third = 1.0f / std::sqrt(3.0f);
    const float expected[4][3] = {{-third, -third, -third}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(s->dot[i].n[k], expected[i][k], 1e-6f);
}

// ---- refused SLD files ----

TEST_F(DotFilesTest, OtherMagicNumbersAndEmptyFilesAreRefused)
{
    std::string small_end; // -4712 in the other byte order
    small_end += "\xff\xff\xed\x98";
    const std::string cases[] = {"", "\x98\xed", std::string("\0\0\0\0", 4), small_end,
                                 "SLD surface file\n"};
    Mol *mol = add_mol("magic");
    for (const std::string &c : cases) {
        SCOPED_TRACE(c.size());
        clear_recorded_messages();
        TempFile file(c, ".sld");
        read_sld(path_of(file));
        EXPECT_EQ(last_box(), "wrong magic number");
        EXPECT_EQ(mol->firstsurf, nullptr);
    }
}

TEST_F(DotFilesTest, TruncatedSldFilesAreRefusedAtEveryCutAndKeepTheSurfaceThere)
{
    for (bool old : {false, true}) {
        SldFixture layout;
        layout.old = old;
        layout.t_flag = 3;
        layout.nqual = old ? 0 : 1;
        layout.tetrahedra = 2;
        layout.tags = two_groups();
        size_t data_end = 0;
        const std::string whole = sld_file(layout, &data_end);
        for (size_t cut = 4; cut <= whole.size(); cut++) {
            SCOPED_TRACE(testing::Message() << (old ? "old " : "new ") << cut);
            reset_all_globals();
            Mol *mol = add_mol("cut");
            Surface *kept = add_surface('o', nullptr, nullptr, 0.0f, nullptr, 0, 0, 0, "kept");
            bit.addsurf = 0;
            TempFile file(whole.substr(0, cut), ".sld");
            testing::internal::CaptureStdout();
            read_sld(path_of(file));
            testing::internal::GetCapturedStdout();
            if (cut >= data_end) { // only the trailer is missing
                ASSERT_EQ(count_surfaces(mol), 2);
                continue;
            }
            ASSERT_EQ(count_surfaces(mol), 1);
            EXPECT_EQ(mol->firstsurf, kept);
            EXPECT_EQ(last_box().rfind("Can't read the SLD file:\n", 0), 0u) << last_box();
        }
    }
}

TEST_F(DotFilesTest, HostileSldHeadersAreRefusedBeforeAnythingIsAllocated)
{
    SldFixture layout;
    layout.t_flag = 3;
    layout.nqual = 1;
    layout.tetrahedra = 2;
    layout.tags = two_groups();
    const std::string whole = sld_file(layout);
    // Offsets of the header words after the magic number.
    enum { HEADLEN = 4, TRILEN = 8, DOTLEN = 12, NTRI = 16, NPTS = 20, NQUAL = 32, TFLAG = 36 };
    const size_t first_triangle = 40 + 30;
    const size_t second_part_triangle = first_triangle + 4 * 12; // the first of tetrahedron 2
    struct Case {
        const char *what;
        size_t offset;
        int32_t value;
        const char *reason;
    };
    const Case cases[] = {
        {"negative triangles", NTRI, -1, "negative counts in the header"},
        {"negative points", NPTS, -8, "negative counts in the header"},
        {"negative properties", NQUAL, -1, "negative counts in the header"},
        {"no points", NPTS, 0, "no points"},
        {"huge points", NPTS, INT32_MAX, "the file is shorter than\nits header says"},
        {"huge triangles", NTRI, INT32_MAX, "the file is shorter than\nits header says"},
        {"more points", NPTS, 20, "the file is shorter than\nits header says"},
        {"huge properties", NQUAL, INT32_MAX, "the lengths in the header\ndon't match its flags"},
        {"triangle length", TRILEN, 16, "the lengths in the header\ndon't match its flags"},
        {"point length", DOTLEN, 24, "the lengths in the header\ndon't match its flags"},
        {"flags without tags", TFLAG, 1, "the lengths in the header\ndon't match its flags"},
        {"header length", HEADLEN, 40, "the lengths in the header\ndon't match its flags"},
        {"index = npts", first_triangle, 8, "a triangle uses a point\nthat is not in the file"},
        {"index < 0", first_triangle + 4, -1, "a triangle uses a point\nthat is not in the file"},
        {"huge index", first_triangle + 8, INT32_MAX,
         "a triangle uses a point\nthat is not in the file"},
        {"pair joined", second_part_triangle, 1, "a triangle joins the surface\nand its partner"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        Mol *mol = add_mol("hostile");
        std::string bytes = whole;
        patch32(bytes, c.offset, c.value);
        TempFile file(bytes, ".sld");
        testing::internal::CaptureStdout();
        read_sld(path_of(file));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(mol->firstsurf, nullptr);
        EXPECT_EQ(last_box(), std::string("Can't read the SLD file:\n") + c.reason);
    }
}

// ---- messages ----

TEST_F(DotFilesTest, ReadersNeedAMoleculeAndWritersASurface)
{
    TempFile ms("XXX    1   H    0.000    0.000    1.000 SC  0.500\n", ".ms");
    TempFile sld(sld_file(SldFixture()), ".sld");
    OutFile out(".out");
    struct Case {
        const char *what;
        void (*run)(char *);
        char *path;
        char channel;
        const char *message;
    };
    const Case cases[] = {
        {"read_dots", read_dots, path_of(ms), 'l', "load a molecule first"},
        {"read_dots_with_val", read_dots_with_val, path_of(ms), 'l', "load a molecule first"},
        {"read_sld", read_sld, path_of(sld), 'l', "Load a molecule first!"},
        {"write_sld", write_sld, path_of(out), 'i', "No surface to save!"},
        {"write_ms", write_ms, path_of(out), 'i', "No surface to save!"},
        {"write_dots_with_value", write_dots_with_value, path_of(out), 'i', "No surface to save!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        if (c.channel == 'i')
            add_mol("no surface");
        c.run(c.path);
        EXPECT_EQ(recorded_messages().back().channel, c.channel);
        EXPECT_EQ(recorded_messages().back().text, c.message);
        EXPECT_FALSE(file_present(out.path));
        for (Mol *mol = firstmol; mol; mol = mol->next)
            EXPECT_EQ(mol->firstsurf, nullptr);
        EXPECT_EQ(got_dots, 0);
    }
}

TEST_F(DotFilesTest, FilesThatDoNotOpenChangeNothing)
{
    char missing[] = "/nonexistent-dir/none.file";
    struct Case {
        void (*run)(char *);
        const char *message;
    };
    const Case cases[] = {
        {read_dots, "Can't open /nonexistent-dir/none.file\n"},
        {read_dots_with_val, "Can't open /nonexistent-dir/none.file\n"},
        {read_sld, "Can't open /nonexistent-dir/none.file \n"},
        {write_sld, "Can't open /nonexistent-dir/none.file: No such file or directory\n"},
        {write_ms, "Can't open /nonexistent-dir/none.file: No such file or directory\n"},
        {write_dots_with_value,
         "Can't open /nonexistent-dir/none.file: No such file or directory\n"}};
    Surface *iso = sphere();
    iso->val = (float *)mem_calloc((size_t)iso->npts, sizeof(float));
    bit.addsurf = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        clear_recorded_messages();
        c.run(missing);
        EXPECT_EQ(last_box(), c.message);
        EXPECT_EQ(actualmol->firstsurf, iso);
        EXPECT_EQ(iso->next, nullptr);
    }
}

TEST_F(DotFilesTest, DotFilesWithoutPointsAddNothing)
{
    const std::string cases[] = {"", "\n\n", "pff    1   O    0.000    0.000    0.000 A\n",
                                 "# only a comment\n", std::string("\0\0\0\n", 4)};
    for (const std::string &c : cases) {
        for (void (*reader)(char *) : {read_dots, read_dots_with_val}) {
            reset_all_globals();
            Mol *mol = add_mol("empty");
            TempFile file(c, ".ms");
            reader(path_of(file));
            EXPECT_EQ(mol->firstsurf, nullptr);
            EXPECT_EQ(last_box(), std::string("No surface points in ") + file.path() + "\n");
            EXPECT_EQ(got_dots, 0);
        }
    }
}

TEST_F(DotFilesTest, AllocationFailuresShowTheirMessageAndAddNothing)
{
    TempFile ms("XXX    1   H    0.000    0.000    1.000 SC  0.500\n", ".ms");
    std::string dtv_path = test_data("dots/four_points_comments.dtv");
    SldFixture layout;
    layout.nqual = 2;
    layout.t_flag = 3;
    layout.tetrahedra = 2;
    layout.tags = two_groups();
    TempFile sld(sld_file(layout), ".sld");
    layout.old = true;
    layout.t_flag = 15;
    TempFile old_sld(sld_file(layout), ".sld");
    struct Case {
        long succeed;
        int reader; // 0 ms, 1 dtv, 2 sld with properties 1 and 2, 3 older sld
        const char *message;
    };
    const Case cases[] = {
        {0, 0, "Can't allocate enough memory for the dots"},
        {1, 0, "Can't reallocate enough memory for the dots"},
        {0, 1, "Can't allocate enough memory for the dots"},
        {1, 1, "can't allocate the value array"},
        {0, 2, " Can't allocate memory for the triangles !"},
        {1, 2, " Can't allocate memory for the points !"},
        {2, 2, " Can't allocate memory for the values !"},
        {3, 2, " Can't allocate memory for the second values !"},
        {4, 2, " Can't allocate memory for the second set of triangles !"},
        {5, 2, " Can't reallocate memory for the first set of triangles !"},
        {6, 2, " Can't allocate memory for the second set of points !"},
        {7, 2, " Can't reallocate memory for the first set of points !"},
        {2, 3, " Can't allocate memory for the values !"},
        {6, 3, " Can't allocate memory for the first set of points !"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        reset_all_globals();
        Mol *mol = add_mol("memory");
        mem_fail_after(c.succeed);
        if (c.reader == 0)
            read_dots(path_of(ms));
        else if (c.reader == 1)
            read_dots_with_val(&dtv_path[0]);
        else
            read_sld2(path_of(c.reader == 2 ? sld : old_sld), 1, 2);
        mem_fail_after(-1);
        EXPECT_EQ(last_box(), c.message);
        EXPECT_EQ(mol->firstsurf, nullptr);
    }
}

TEST_F(DotFilesTest, FileOperationsWriteAndReadEachKind)
{
    struct Case {
        int save, load;
        const char *suffix;
        char type; // of the surface read back
    };
    const Case cases[] = {{SAVE_MS, LOAD_MS, ".ms", 'o'},
                          {SAVE_DOTS_WITH_VALUE, LOAD_DOTS_WITH_VALUE, ".dtv", 'o'},
                          {SAVE_SLD, LOAD_SLD, ".sld", 'o'}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        reset_all_globals();
        Surface *iso = sphere();
        iso->val = (float *)mem_calloc((size_t)iso->npts, sizeof(float));
        OutFile out(c.suffix);
        copy_text(filename, sizeof filename, out.path.c_str());
        testing::internal::CaptureStdout();
        timer_cb(c.save);
        timer_cb(c.load);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(recorded('i').empty()) << recorded('i').front();
        ASSERT_EQ(count_surfaces(actualmol), 2);
        EXPECT_EQ(actualsurf->type, c.type);
        EXPECT_EQ(actualsurf->npts, iso->npts);
    }
}
