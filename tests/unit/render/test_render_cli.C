// tests/unit/render/test_render_cli.C: orvalis-cli render draws off screen, without a display:
// water in ball and stick has the background at its corners, a red oxygen and white hydrogens
// where the view transform puts them, and the HOMO's two lobes in their two colours on either
// side of the molecule, the same from surface buffers as from client arrays; bad requests are
// refused without a file.
#include "tests/support/model_test.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb; // rows from the top, as in the file
    // Pixel (x, y) counted from the bottom left, as the renderer prints positions.
    const unsigned char *at(int x, int y) const
    {
        return &rgb[((size_t)(h - 1 - y) * (size_t)w + (size_t)x) * 3];
    }
};

bool read_png(const std::string &path, Picture *p)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    p->rgb.resize(PNG_IMAGE_SIZE(image));
    p->w = (int)image.width;
    p->h = (int)image.height;
    return png_image_finish_read(&image, nullptr, p->rgb.data(), 0, nullptr) != 0;
}

struct Atom {
    int ord;
    float x, y;
};

// Runs orvalis-cli render on the water log with the extra arguments; the atoms' pixels it
// prints into *atoms. The exit status.
int render_water(const std::string &args, const std::string &out, std::vector<Atom> *atoms,
                 std::string *text = nullptr)
{
    std::string output;
    const std::string command = std::string(cli_path()) + " render -gau '" +
                                test_data("gaussian/g09_qp2_h2o_ccpvdz_gfprint.log") + "' " + args +
                                " --positions --out '" + out + "' 2>&1";
    // No display may be needed.
    unsetenv("DISPLAY");
    const int status = run_command(command, &output);
    if (text)
        *text = output;
    std::istringstream lines(output);
    std::string word;
    while (lines >> word)
        if (word == "atom") {
            Atom a;
            int name;
            lines >> name >> a.ord >> a.x >> a.y;
            atoms->push_back(a);
        }
    return status;
}

// Red with the light's highlight on it.
bool red(const unsigned char *p) { return p[0] > 150 && p[0] > p[1] + 80 && p[0] > p[2] + 80; }
bool white(const unsigned char *p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }
bool blue(const unsigned char *p) { return p[2] > 120 && p[0] < 60 && p[1] < 60; }
bool black(const unsigned char *p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

class RenderCliTest : public ModelTest
{
};

TEST_F(RenderCliTest, WaterInBallAndStickShowsItsAtomsWhereTheyStand)
{
    OutFile out(".png");
    std::vector<Atom> atoms;
    ASSERT_EQ(render_water("--model ball --size 400 300", out.path, &atoms), 0);
    Picture p;
    ASSERT_TRUE(read_png(out.path, &p));
    EXPECT_EQ(p.w, 400);
    EXPECT_EQ(p.h, 300);
    const int corners[4][2] = {{0, 0}, {399, 0}, {0, 299}, {399, 299}};
    for (const auto &c : corners)
        EXPECT_TRUE(black(p.at(c[0], c[1]))) << c[0] << "," << c[1];
    ASSERT_EQ(atoms.size(), 3u);
    int hydrogens = 0;
    for (const Atom &a : atoms) {
        ASSERT_TRUE(a.x >= 2 && a.x < 398 && a.y >= 2 && a.y < 298) << a.x << "," << a.y;
        // The centre and its 8 neighbours two pixels away: a shifted picture fails here.
        for (int dx = -2; dx <= 2; dx += 2)
            for (int dy = -2; dy <= 2; dy += 2) {
                const unsigned char *q = p.at((int)a.x + dx, (int)a.y + dy);
                if (a.ord == 8)
                    EXPECT_TRUE(red(q)) << "O at " << a.x << "," << a.y;
                else
                    EXPECT_TRUE(white(q)) << "H at " << a.x << "," << a.y;
            }
        hydrogens += a.ord == 1;
    }
    EXPECT_EQ(hydrogens, 2);
    // The molecule fills the picture: the two hydrogens stand far apart.
    const float dx = atoms[0].x - atoms[2].x, dy = atoms[0].y - atoms[2].y;
    EXPECT_GT(dx * dx + dy * dy, 80.0f * 80.0f);
}

TEST_F(RenderCliTest, TheHomoShowsBothLobesOnEitherSideOfTheMolecule)
{
    OutFile plain(".png"), orbital(".png");
    std::vector<Atom> atoms;
    ASSERT_EQ(render_water("--model ball --size 400 300", plain.path, &atoms), 0);
    atoms.clear();
    ASSERT_EQ(
        render_water("--model ball --size 400 300 --orbital 5 --cutoff 0.05", orbital.path, &atoms),
        0);
    Picture a, b;
    ASSERT_TRUE(read_png(plain.path, &a));
    ASSERT_TRUE(read_png(orbital.path, &b));
    ASSERT_EQ(atoms.size(), 3u);
    // Count the colours of the two lobes and where they lie left and right of the oxygen.
    float oxygen_x = 0.0f;
    for (const Atom &atom : atoms)
        if (atom.ord == 8)
            oxygen_x = atom.x;
    long blue_plain = 0, blue_left = 0, blue_right = 0, white_plain = 0, white_left = 0,
         white_right = 0;
    for (int y = 0; y < b.h; y++)
        for (int x = 0; x < b.w; x++) {
            blue_plain += blue(a.at(x, y));
            white_plain += white(a.at(x, y));
            const bool left = x < oxygen_x;
            if (blue(b.at(x, y)))
                (left ? blue_left : blue_right)++;
            if (white(b.at(x, y)))
                (left ? white_left : white_right)++;
        }
    EXPECT_EQ(blue_plain, 0);
    // Each lobe covers thousands of pixels, almost all on its own side of the nodal plane.
    const long blue_count = blue_left + blue_right, white_count = white_left + white_right;
    EXPECT_GT(blue_count, 3000);
    EXPECT_GT(white_count, white_plain + 3000);
    EXPECT_GT(std::max(blue_left, blue_right), 20 * std::min(blue_left, blue_right));
    EXPECT_EQ(blue_left > blue_right, white_right > white_left);
    EXPECT_TRUE(black(b.at(0, 0)));
}

// The lobes drawn off screen from vertex buffers are the picture the client arrays give.
TEST_F(RenderCliTest, TheLobesFromSurfaceBuffersAreTheOldPathsPicture)
{
    OutFile buffered(".png"), old(".png");
    std::vector<Atom> atoms;
    const std::string args = "--model ball --size 400 300 --orbital 5 --cutoff 0.05";
    ASSERT_EQ(render_water(args, buffered.path, &atoms), 0);
    setenv("ORVALIS_SURFACE_VBO", "0", 1);
    const int status = render_water(args, old.path, &atoms);
    unsetenv("ORVALIS_SURFACE_VBO");
    ASSERT_EQ(status, 0);
    Picture a, b;
    ASSERT_TRUE(read_png(buffered.path, &a));
    ASSERT_TRUE(read_png(old.path, &b));
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    long lobe = 0, differ = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        lobe += a.rgb[i + 2] > a.rgb[i] + 60; // blue
        int d = 0;
        for (int k = 0; k < 3; k++)
            d = std::max(d, std::abs((int)a.rgb[i + k] - (int)b.rgb[i + k]));
        differ += d > 8;
    }
    EXPECT_GT(lobe, 3000);
    EXPECT_LE(differ, 10);
}

TEST_F(RenderCliTest, BadRequestsAreRefusedWithoutAFile)
{
    const struct {
        const char *args;
        int status;
        const char *says;
    } cases[] = {
        {"--model balls --size 400 300", 2, "--model takes"},
        {"--model ball", 2, "--size is needed"},
        {"--model ball --size 4 3", 2, "--size takes"},
        {"--model ball --size 400 300 --orbital 5", 2, "--orbital and --cutoff go together"},
        {"--model ball --size 400 300 --orbital 99 --cutoff 0.05", 1, "orbital 99 is not held"},
        {"--model ball --size 400 300 --orbital 5 --cutoff -1", 2, "--cutoff takes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        OutFile out(".png");
        std::vector<Atom> atoms;
        std::string text;
        EXPECT_EQ(render_water(c.args, out.path, &atoms, &text), c.status);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_FALSE(file_present(out.path));
    }
    OutFile jpeg(".jpg");
    std::vector<Atom> atoms;
    std::string text;
    EXPECT_EQ(render_water("--model ball --size 400 300", jpeg.path, &atoms, &text), 2);
    EXPECT_NE(text.find(".png"), std::string::npos) << text;
}

} // namespace

namespace
{

TEST_F(RenderCliTest, AMissingRendererIsNamedAndFails)
{
    // ORVALIS names a directory with the element table but no renderer.
    char dir_template[] = "/tmp/orvalis-norender-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    ASSERT_EQ(
        run_command("cp '" + std::string(ORVALIS_SOURCE_DIR) + "/data/atoms.data' '" + dir + "/'",
                    nullptr),
        0);
    OutFile out(".png");
    std::string text;
    const int status =
        run_command("ORVALIS='" + dir + "' PATH=/usr/bin:/bin " + cli_path() + " render -gau '" +
                        test_data("gaussian/g09_qp2_h2o_ccpvdz_gfprint.log") +
                        "' --model ball --size 400 300 --out '" + out.path + "' 2>&1",
                    &text);
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("off-screen renderer " + dir + "/orvalis-render is missing"),
              std::string::npos)
        << text;
    EXPECT_FALSE(file_present(out.path));
    run_command("rm -rf '" + dir + "'", nullptr);
}

} // namespace
