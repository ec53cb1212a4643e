// tests/unit/io/test_images.C: the image writers read back by readers of their own (libtiff,
// libjpeg, libpng, a byte-level SGI and PPM parse here, PIL and ImageMagick where installed), and
// the SGI reader on files written here, by ImageMagick, and on broken and hostile files.
#include "core/alloc.h"
#include "core/codes.h"
#include "io/images.h"
#include "tests/support/model_test.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace
{

typedef std::vector<unsigned char> Bytes;

// A smooth test picture (JPEG keeps it well), bottom row first like `pixels`; the corners
// differ so that a flipped or mirrored read shows.
Bytes test_picture(int w, int h)
{
    Bytes p((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char *q = &p[((size_t)y * w + x) * 3];
            q[0] = (unsigned char)(255 * x / (w - 1));
            q[1] = (unsigned char)(255 * y / (h - 1));
            q[2] = (unsigned char)(128 + 100 * std::sin(0.1 * (x + y)));
        }
    return p;
}

void load_pixels(const Bytes &picture)
{
    release_pixels();
    pixels = (unsigned char *)mem_alloc(picture.size());
    memcpy(pixels, picture.data(), picture.size());
}

// Pixel (x, y) of a bottom-first buffer.
const unsigned char *at(const Bytes &p, int w, int x, int y) { return &p[((size_t)y * w + x) * 3]; }

// Reads a TIFF with libtiff into a bottom-first buffer.
Bytes read_tiff(const std::string &path, int *w, int *h, uint16_t *compression, uint32_t *strips,
                std::string *description)
{
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return Bytes();
    uint32_t width = 0, height = 0, rows_per_strip = 0;
    uint16_t samples = 0, bits = 0;
    char *text = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text) && text)
        *description = text;
    *strips = TIFFNumberOfStrips(tif);
    *w = (int)width;
    *h = (int)height;
    Bytes out;
    if (samples == 3 && bits == 8 && rows_per_strip == 1) {
        out.resize((size_t)width * height * 3);
        for (uint32_t row = 0; row < height; row++)
            TIFFReadScanline(tif, &out[(size_t)(height - 1 - row) * width * 3], row, 0);
    }
    TIFFClose(tif);
    return out;
}

// Reads a JPEG with libjpeg into a bottom-first buffer.
Bytes read_jpeg(const std::string &path, int *w, int *h)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return Bytes();
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, fp);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    *w = (int)info.output_width;
    *h = (int)info.output_height;
    Bytes out((size_t)*w * *h * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out[(size_t)(*h - 1 - (int)info.output_scanline) * *w * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(fp);
    return out;
}

unsigned be16(const std::string &s, size_t at)
{
    return (unsigned)(unsigned char)s[at] << 8 | (unsigned char)s[at + 1];
}

unsigned be32(const std::string &s, size_t at) { return be16(s, at) << 16 | be16(s, at + 2); }

// An SGI file of separate channel planes (rows bottom first), verbatim or run-length
// encoded by the simplest valid encoding: runs of equal bytes, literal copies otherwise.
std::string sgi_file(int w, int h, const std::vector<Bytes> &planes, bool rle)
{
    const int z = (int)planes.size();
    std::string header(512, '\0');
    auto put16 = [&](size_t at, unsigned v) {
        header[at] = (char)(v >> 8);
        header[at + 1] = (char)v;
    };
    put16(0, 474);
    header[2] = rle ? 1 : 0;
    header[3] = 1;
    put16(4, z == 1 ? 2 : 3);
    put16(6, (unsigned)w);
    put16(8, (unsigned)h);
    put16(10, (unsigned)z);
    header[19] = (char)255;
    if (!rle) {
        std::string out = header;
        for (const Bytes &plane : planes)
            out.append(plane.begin(), plane.end());
        return out;
    }
    std::string body, starts, sizes;
    const size_t table = (size_t)h * z * 4;
    auto put32 = [](std::string &s, unsigned v) {
        for (int k = 3; k >= 0; k--)
            s += (char)(v >> (8 * k));
    };
    for (int c = 0; c < z; c++)
        for (int y = 0; y < h; y++) {
            const unsigned char *row = &planes[(size_t)c][(size_t)y * w];
            std::string enc;
            for (int x = 0; x < w;) {
                int run = 1;
                while (x + run < w && run < 127 && row[x + run] == row[x])
                    run++;
                if (run > 2) {
                    enc += (char)run;
                    enc += (char)row[x];
                    x += run;
                    continue;
                }
                int lit = 0;
                while (x + lit < w && lit < 127 &&
                       !(x + lit + 2 < w && row[x + lit] == row[x + lit + 1] &&
                         row[x + lit] == row[x + lit + 2]))
                    lit++;
                if (lit == 0)
                    lit = 1;
                enc += (char)(0x80 | lit);
                enc.append((const char *)row + x, (size_t)lit);
                x += lit;
            }
            enc += '\0';
            put32(starts, (unsigned)(512 + 2 * table + body.size()));
            put32(sizes, (unsigned)enc.size());
            body += enc;
        }
    return header + starts + sizes + body;
}

// The red, green and blue planes of a bottom-first RGB buffer.
std::vector<Bytes> planes_of(const Bytes &rgb, int w, int h)
{
    std::vector<Bytes> planes(3, Bytes((size_t)w * h));
    for (size_t i = 0; i < (size_t)w * h; i++)
        for (int c = 0; c < 3; c++)
            planes[(size_t)c][i] = rgb[i * 3 + (size_t)c];
    return planes;
}

// Top-left-origin pixel (x, y) of an image as PIL reads it: "r g b", or "" without PIL.
std::string pil_pixel(const std::string &path, int x, int y)
{
    std::string out;
    const std::string cmd = "/usr/bin/python3 -c 'import sys; from PIL import Image; "
                            "im = Image.open(sys.argv[1]).convert(\"RGB\"); "
                            "print(*im.getpixel((int(sys.argv[2]), int(sys.argv[3]))))' '" +
                            path + "' " + std::to_string(x) + " " + std::to_string(y) +
                            " 2>/dev/null";
    if (run_command(cmd, &out) != 0)
        return "";
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string rgb_text(const unsigned char *p)
{
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
}

class ImagesTest : public ModelTest
{
  protected:
    void TearDown() override
    {
        release_pixels();
        ModelTest::TearDown();
    }
};

const int W = 37, H = 23; // odd sizes: no row padding may creep in

TEST_F(ImagesTest, TiffFilesReadBackUprightWithTheirTags)
{
    const Bytes picture = test_picture(W, H);
    const int codes[] = {IMAGE_FORMAT_TIFF, IMAGE_FORMAT_TIFF_LZW, IMAGE_FORMAT_TIFF_PACKBITS};
    for (int code : codes) {
        SCOPED_TRACE(code);
        OutFile out(".tif");
        load_pixels(picture);
        writetiff(out.path.c_str(), IMAGE_DESCRIPTION, W, H, code);
        EXPECT_EQ(pixels, nullptr);
        const std::string raw = read_file(out.path);
        ASSERT_GE(raw.size(), 2u);
        EXPECT_EQ(raw.substr(0, 2), "MM"); // big-endian
        int w = 0, h = 0;
        uint16_t compression = 0;
        uint32_t strips = 0;
        std::string description;
        const Bytes back = read_tiff(out.path, &w, &h, &compression, &strips, &description);
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        EXPECT_EQ(compression, code);
        EXPECT_EQ(strips, (uint32_t)H); // one row a strip
        EXPECT_EQ(description, "orvalis");
        EXPECT_EQ(back, picture);
    }
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(ImagesTest, JpegReadsBackWithinTheLossOfItsQuality)
{
    const Bytes picture = test_picture(W * 2, H * 2);
    OutFile out(".jpg");
    load_pixels(picture);
    writejpeg(out.path.c_str(), W * 2, H * 2, 95);
    EXPECT_EQ(pixels, nullptr);
    int w = 0, h = 0;
    const Bytes back = read_jpeg(out.path, &w, &h);
    ASSERT_EQ(w, W * 2);
    ASSERT_EQ(h, H * 2);
    ASSERT_EQ(back.size(), picture.size());
    double sum = 0.0;
    int worst = 0;
    for (size_t i = 0; i < back.size(); i++) {
        const int d = std::abs((int)back[i] - (int)picture[i]);
        sum += d;
        worst = std::max(worst, d);
    }
    EXPECT_LT(sum / (double)back.size(), 2.0);
    EXPECT_LT(worst, 40);
    // The bottom-left corner of the buffer is the bottom-left of the picture: no red, green.
    const unsigned char *corner = at(back, w, 0, 0);
    EXPECT_LT(corner[0], 20);
    EXPECT_LT(corner[1], 20);
    const unsigned char *top_right = at(back, w, w - 1, h - 1);
    EXPECT_GT(top_right[0], 235);
    EXPECT_GT(top_right[1], 235);
}

TEST_F(ImagesTest, JpegQualityChangesTheFile)
{
    const Bytes picture = test_picture(64, 64);
    OutFile low(".jpg"), high(".jpg");
    load_pixels(picture);
    writejpeg(low.path.c_str(), 64, 64, 10);
    load_pixels(picture);
    writejpeg(high.path.c_str(), 64, 64, 100);
    EXPECT_LT(read_file(low.path).size(), read_file(high.path).size());
}

TEST_F(ImagesTest, SgiRgbHasTheHeaderAndPlanesBottomRowFirst)
{
    const Bytes picture = test_picture(W, H);
    OutFile out(".rgb");
    load_pixels(picture);
    writergb_rle(out.path.c_str(), IMAGE_DESCRIPTION, W, H);
    EXPECT_EQ(pixels, nullptr);
    const std::string raw = read_file(out.path);
    ASSERT_EQ(raw.size(), 512u + 3u * W * H);
    EXPECT_EQ(be16(raw, 0), 474u);
    EXPECT_EQ(raw[2], 0); // verbatim
    EXPECT_EQ(raw[3], 1);
    EXPECT_EQ(be16(raw, 4), 3u);
    EXPECT_EQ(be16(raw, 6), (unsigned)W);
    EXPECT_EQ(be16(raw, 8), (unsigned)H);
    EXPECT_EQ(be16(raw, 10), 3u);
    EXPECT_EQ(be32(raw, 12), 0u);
    EXPECT_EQ(be32(raw, 16), 255u);
    EXPECT_EQ(raw.substr(24, 8), std::string("orvalis\0", 8));
    EXPECT_EQ(raw.substr(32, 512 - 32), std::string(512 - 32, '\0'));
    const std::vector<Bytes> planes = planes_of(picture, W, H);
    for (int c = 0; c < 3; c++)
        EXPECT_EQ(raw.substr(512 + (size_t)c * W * H, (size_t)W * H),
                  std::string(planes[(size_t)c].begin(), planes[(size_t)c].end()));
}

TEST_F(ImagesTest, PilSeesTheWrittenFilesUpright)
{
    if (pil_pixel("/nonexistent", 0, 0).empty()) {
        // Probe with a file PIL surely reads.
        OutFile probe(".tif");
        load_pixels(test_picture(4, 4));
        writetiff(probe.path.c_str(), IMAGE_DESCRIPTION, 4, 4, IMAGE_FORMAT_TIFF);
        if (pil_pixel(probe.path, 0, 0).empty())
            GTEST_SKIP() << "python3 PIL not installed";
    }
    const Bytes picture = test_picture(W, H);
    OutFile rgb(".rgb"), tif(".tif"), ppm(".ppm");
    load_pixels(picture);
    writergb_rle(rgb.path.c_str(), IMAGE_DESCRIPTION, W, H);
    load_pixels(picture);
    writetiff(tif.path.c_str(), IMAGE_DESCRIPTION, W, H, IMAGE_FORMAT_TIFF_LZW);
    FILE *fp = ppm_begin(ppm.path.c_str(), W, H);
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(ppm_write_band(fp, picture.data(), W, H), 1);
    EXPECT_EQ(ppm_end(fp, 1), 1);
    // PIL counts rows from the top: its row 0 is the last buffer row.
    for (const std::string &path : {rgb.path, tif.path, ppm.path}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(pil_pixel(path, 0, 0), rgb_text(at(picture, W, 0, H - 1)));
        EXPECT_EQ(pil_pixel(path, W - 1, H - 1), rgb_text(at(picture, W, W - 1, 0)));
        EXPECT_EQ(pil_pixel(path, 5, 7), rgb_text(at(picture, W, 5, H - 1 - 7)));
    }
}

TEST_F(ImagesTest, PpmBandsFollowTheHeaderTopRowFirst)
{
    const Bytes picture = test_picture(W, H);
    OutFile out(".ppm");
    FILE *fp = ppm_begin(out.path.c_str(), W, H);
    ASSERT_NE(fp, nullptr);
    // Two bands, the top one first, as the tile rows arrive from the top.
    const int lower = 10, upper = H - lower;
    EXPECT_EQ(ppm_write_band(fp, picture.data() + (size_t)lower * W * 3, W, upper), 1);
    EXPECT_EQ(ppm_write_band(fp, picture.data(), W, lower), 1);
    EXPECT_EQ(ppm_end(fp, 1), 1);
    const std::string header = "P6\n# ppm-file created by ORVALIS\n37 23\n255\n";
    const std::string raw = read_file(out.path);
    ASSERT_EQ(raw.size(), header.size() + picture.size());
    EXPECT_EQ(raw.substr(0, header.size()), header);
    for (int row = 0; row < H; row++) {
        const std::string line = raw.substr(header.size() + (size_t)row * W * 3, (size_t)W * 3);
        const unsigned char *expected = at(picture, W, 0, H - 1 - row);
        EXPECT_EQ(memcmp(line.data(), expected, (size_t)W * 3), 0) << "row " << row;
    }
}

TEST_F(ImagesTest, UnopenableFilesAreReportedAndReleaseThePixels)
{
    const char *bad = "/nonexistent-dir/x.img";
    load_pixels(test_picture(8, 8));
    writetiff(bad, IMAGE_DESCRIPTION, 8, 8, IMAGE_FORMAT_TIFF);
    EXPECT_EQ(pixels, nullptr);
    load_pixels(test_picture(8, 8));
    writejpeg(bad, 8, 8, 75);
    EXPECT_EQ(pixels, nullptr);
    load_pixels(test_picture(8, 8));
    writergb_rle(bad, IMAGE_DESCRIPTION, 8, 8);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(ppm_begin(bad, 8, 8), nullptr);
    const std::string cannot = "Can't open /nonexistent-dir/x.img: No such file or directory";
    EXPECT_EQ(recorded('i'),
              (std::vector<std::string>{cannot + "\n", cannot + "\n", cannot + "\n", cannot}));
}

TEST_F(ImagesTest, WritersWithoutPixelsWriteNothing)
{
    OutFile out(".tif");
    writetiff(out.path.c_str(), IMAGE_DESCRIPTION, 8, 8, IMAGE_FORMAT_TIFF);
    writejpeg(out.path.c_str(), 8, 8, 75);
    EXPECT_EQ(writergb(out.path.c_str(), IMAGE_DESCRIPTION, 8, 8), 0);
    EXPECT_FALSE(file_present(out.path));
}

TEST_F(ImagesTest, FullDiskFailsTheRgbWrite)
{
    if (!file_present("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    load_pixels(test_picture(8, 8));
    EXPECT_EQ(writergb("/dev/full", IMAGE_DESCRIPTION, 8, 8), 0);
    // libjpeg's failure stops this image instead of the program.
    writejpeg("/dev/full", 8, 8, 75);
    EXPECT_EQ(pixels, nullptr);
}

TEST_F(ImagesTest, ImageBytesRefusesWhatCannotBeHeld)
{
    size_t bytes = 0;
    EXPECT_EQ(image_bytes(4000, 4000, &bytes), 1);
    EXPECT_EQ(bytes, 48000000u);
    EXPECT_EQ(image_bytes(0, 10, &bytes), 0);
    EXPECT_EQ(image_bytes(10, -4, &bytes), 0);
    EXPECT_EQ(image_bytes(1L << 40, 1L << 40, &bytes), 0); // the count overflows
    EXPECT_EQ(image_bytes(1L << 30, 1L << 20, &bytes), 0); // 3 PiB: more than any memory
}

// ---- SGI reader ----

TEST_F(ImagesTest, RunLengthAndVerbatimSgiGiveTheSameRgba)
{
    Bytes picture = test_picture(W, H);
    for (int x = 3; x < 30; x++) // a long run for the encoder
        memset(&picture[((size_t)4 * W + x) * 3], 77, 3);
    const std::vector<Bytes> planes = planes_of(picture, W, H);
    TempFile plain(sgi_file(W, H, planes, false), ".rgb");
    TempFile rle(sgi_file(W, H, planes, true), ".rgb");
    int w1 = 0, h1 = 0, c1 = 0, w2 = 0, h2 = 0, c2 = 0;
    unsigned char *a = read_sgi_add_alpha(plain.path(), &w1, &h1, &c1);
    unsigned char *b = read_sgi_add_alpha(rle.path(), &w2, &h2, &c2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w1, W);
    EXPECT_EQ(h1, H);
    EXPECT_EQ(c1, 4);
    EXPECT_EQ(std::vector<int>({w2, h2, c2}), std::vector<int>({W, H, 4}));
    EXPECT_EQ(memcmp(a, b, (size_t)W * H * 4), 0);
    for (size_t i = 0; i < (size_t)W * H; i++) {
        ASSERT_EQ(memcmp(a + i * 4, &picture[i * 3], 3), 0) << "pixel " << i;
        ASSERT_EQ(a[i * 4 + 3], 255);
    }
    mem_free(a);
    mem_free(b);
}

TEST_F(ImagesTest, SgiChannelCountsBecomeRgbaOrLuminanceAlpha)
{
    const int w = 5, h = 3;
    Bytes lum(w * h), alpha(w * h), r(w * h), g(w * h), b(w * h);
    for (int i = 0; i < w * h; i++) {
        lum[i] = (unsigned char)(10 * i);
        alpha[i] = (unsigned char)(200 - i);
        r[i] = (unsigned char)i;
        g[i] = (unsigned char)(i + 50);
        b[i] = (unsigned char)(i + 100);
    }
    struct Case {
        std::vector<Bytes> planes;
        int components;
        std::vector<unsigned char> first_pixel, last_pixel;
    };
    const Case cases[] = {
        {{lum}, 2, {0, 255}, {140, 255}},
        {{lum, alpha}, 2, {0, 200}, {140, 186}},
        {{r, g, b}, 4, {0, 50, 100, 255}, {14, 64, 114, 255}},
        {{r, g, b, alpha}, 4, {0, 50, 100, 200}, {14, 64, 114, 186}},
        {{r, g, b, alpha, lum}, 4, {0, 50, 100, 200}, {14, 64, 114, 186}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.planes.size());
        for (bool rle : {false, true}) {
            TempFile file(sgi_file(w, h, c.planes, rle), ".rgb");
            int rw = 0, rh = 0, rc = 0;
            unsigned char *p = read_sgi_add_alpha(file.path(), &rw, &rh, &rc);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(rc, c.components);
            const size_t n = (size_t)c.components;
            EXPECT_EQ(std::vector<unsigned char>(p, p + n), c.first_pixel);
            EXPECT_EQ(std::vector<unsigned char>(p + (w * h - 1) * n, p + w * h * n), c.last_pixel);
            mem_free(p);
        }
    }
}

TEST_F(ImagesTest, SgiFromImageMagickReadsAsItsPixels)
{
    if (!file_present("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick not installed";
    const Bytes picture = test_picture(W, H);
    OutFile ppm(".ppm"), sgi(".rgb");
    FILE *fp = ppm_begin(ppm.path.c_str(), W, H);
    ASSERT_NE(fp, nullptr);
    ppm_write_band(fp, picture.data(), W, H);
    EXPECT_EQ(ppm_end(fp, 1), 1);
    for (const char *compress : {"None", "RLE"}) {
        SCOPED_TRACE(compress);
        std::string out;
        ASSERT_EQ(run_command(std::string("/usr/bin/convert '") + ppm.path + "' -compress " +
                                  compress + " 'sgi:" + sgi.path + "'",
                              &out),
                  0);
        int w = 0, h = 0, c = 0;
        unsigned char *p = read_sgi_add_alpha(sgi.path.c_str(), &w, &h, &c);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
        ASSERT_EQ(c, 4);
        for (size_t i = 0; i < (size_t)W * H; i++)
            ASSERT_EQ(memcmp(p + i * 4, &picture[i * 3], 3), 0) << "pixel " << i;
        mem_free(p);
    }
}

TEST_F(ImagesTest, BrokenSgiFilesAreRefused)
{
    const int w = 6, h = 4;
    const std::vector<Bytes> planes(3, Bytes(w * h, 9));
    const std::string good = sgi_file(w, h, planes, false);
    const std::string good_rle = sgi_file(w, h, planes, true);
    const size_t table = 512, sizes = 512 + (size_t)h * 3 * 4;
    auto with = [](std::string s, size_t at, const std::string &bytes) {
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        const char *what;
        std::string content;
    };
    const Case cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 12)},
        {"truncated planes", good.substr(0, good.size() - 1)},
        {"zero width", with(good, 6, std::string("\0\0", 2))},
        {"zero channels", with(good, 10, std::string("\0\0", 2))},
        {"two bytes a channel", with(good, 3, "\2")},
        {"huge sizes", with(good, 6, "\xff\xff\xff\xff")},
        {"truncated tables", good_rle.substr(0, 520)},
        {"row outside the file", with(good_rle, table, "\x7f\0\0\0")},
        {"row start in the header", with(good_rle, table, std::string("\0\0\0\x10", 4))},
        {"row longer than any encoding", with(good_rle, sizes, std::string("\0\0\x10\0", 4))},
        {"zero-size row", with(good_rle, sizes, std::string("\0\0\0\0", 4))},
        {"binary noise", std::string(2000, '\xa7')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.content, ".rgb");
        int rw = -1, rh = -1, rc = -1;
        EXPECT_EQ(read_sgi_add_alpha(file.path(), &rw, &rh, &rc), nullptr);
        EXPECT_EQ(rw, -1);
    }
    int rw = 0, rh = 0, rc = 0;
    EXPECT_EQ(read_sgi_add_alpha("/nonexistent/t.rgb", &rw, &rh, &rc), nullptr);
}

TEST_F(ImagesTest, RunsThatOverrunTheRowAreRefused)
{
    // One channel, 4 pixels a row, two rows: the first row's run claims 100 pixels.
    std::string header(512, '\0');
    header[0] = 0x01;
    header[1] = (char)0xda;
    header[2] = 1;
    header[3] = 1;
    header[5] = 2;
    header[7] = 4;
    header[9] = 2;
    header[11] = 1;
    const std::string starts = std::string("\0\0\x02\x10\0\0\x02\x13", 8);
    const std::string sizes = std::string("\0\0\0\x03\0\0\0\x03", 8);
    const std::string rows = std::string("\x64\x05\0\x04\x06\0", 6);
    TempFile file(header + starts + sizes + rows, ".bw");
    ImageRec *image = ImageOpen(file.path());
    ASSERT_NE(image, nullptr);
    unsigned char row[4] = {1, 1, 1, 1};
    EXPECT_EQ(ImageGetRow(image, row, 0, 0), 0);
    EXPECT_EQ(ImageGetRow(image, row, 1, 0), 1);
    EXPECT_EQ(std::vector<unsigned char>(row, row + 4), std::vector<unsigned char>(4, 6));
    EXPECT_EQ(ImageGetRow(image, row, 2, 0), 0); // no such row
    EXPECT_EQ(ImageGetRow(image, row, 0, 1), 0); // no such channel
    ImageClose(image);
    int w = 0, h = 0, c = 0;
    EXPECT_EQ(read_sgi_add_alpha(file.path(), &w, &h, &c), nullptr);
}

TEST_F(ImagesTest, SgiReadFailsCleanlyWhenMemoryRunsOut)
{
    TempFile file(sgi_file(4, 4, std::vector<Bytes>(3, Bytes(16, 1)), true), ".rgb");
    for (long n = 0; n < 8; n++) {
        SCOPED_TRACE(n);
        mem_fail_after(n);
        int w = 0, h = 0, c = 0;
        unsigned char *p = read_sgi_add_alpha(file.path(), &w, &h, &c);
        mem_fail_after(-1);
        mem_free(p); // null while an allocation failed, the image once all succeed
    }
}

} // namespace

// ---- PNG ----

// A PNG read with libpng's own reader as 8-bit RGB, turned bottom row first like `pixels`.
Bytes read_png_bottom_first(const std::string &path, int *w, int *h)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return Bytes();
    image.format = PNG_FORMAT_RGB;
    Bytes top_first(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, top_first.data(), 0, nullptr))
        return Bytes();
    *w = (int)image.width;
    *h = (int)image.height;
    const size_t stride = (size_t)*w * 3;
    Bytes out(top_first.size());
    for (int y = 0; y < *h; y++)
        memcpy(&out[(size_t)y * stride], &top_first[(size_t)(*h - 1 - y) * stride], stride);
    return out;
}

// Files left in a directory besides `keep` (a failed write must leave no temporary behind).
int other_files(const std::string &dir, const std::string &keep)
{
    std::string out;
    run_command("ls -A '" + dir + "'", &out);
    int n = 0;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        if (end > start && out.substr(start, end - start) != keep)
            n++;
        start = end + 1;
    }
    return n;
}

TEST_F(ImagesTest, PngReadsBackAsThePixelsWritten)
{
    OutFile out(".png");
    const Bytes picture = test_picture(W, H);
    load_pixels(picture);
    ASSERT_EQ(writepng(out.path.c_str(), W, H), 1);
    EXPECT_EQ(pixels, nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(read_png_bottom_first(out.path, &w, &h), picture);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    // ImageMagick, a reader of its own, sees the same top-left and bottom-right pixels.
    std::string text;
    if (run_command("convert '" + out.path + "' -format '%[pixel:p{0,0}] %[pixel:p{36,22}]' " +
                        "info: 2>/dev/null",
                    &text) == 0) {
        const unsigned char *tl = at(picture, W, 0, H - 1), *br = at(picture, W, W - 1, 0);
        char expected[100];
        snprintf(expected, sizeof expected, "srgb(%d,%d,%d) srgb(%d,%d,%d)", tl[0], tl[1], tl[2],
                 br[0], br[1], br[2]);
        EXPECT_EQ(text, expected);
    }
}

TEST_F(ImagesTest, FailedPngWritesKeepTheOldFileAndSaySo)
{
    char dir_template[] = "/tmp/orvalis-png-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template, target = dir + "/old.png";
    const std::string old_content = "the picture that was there";
    FILE *fp = fopen(target.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fputs(old_content.c_str(), fp);
    fclose(fp);
    // Noise compresses badly: the file needs far more than the 4 KiB a file may have here.
    const int w = 100, h = 100;
    Bytes noise((size_t)w * h * 3);
    unsigned int seed = 12345;
    for (unsigned char &b : noise)
        b = (unsigned char)((seed = seed * 1103515245u + 12345u) >> 24);
    struct Case {
        const char *what;
        bool limit_size;
        std::string path;
    } cases[] = {
        {"the file size limit is reached", true, target},
        {"the directory does not exist", false, dir + "/missing/new.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_recorded_messages();
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
        if (c.limit_size) {
            rlimit small = saved;
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        const int ok = write_png(c.path.c_str(), noise.data(), w, h);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, old_handler);
        EXPECT_EQ(ok, 0);
        const std::vector<std::string> box = recorded('i');
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0].rfind("Can't write " + c.path + ": ", 0), 0u) << box[0];
        EXPECT_NE(box[0].find(c.limit_size ? strerror(EFBIG) : strerror(ENOENT)), std::string::npos)
            << box[0];
        EXPECT_EQ(read_file(target), old_content);
        EXPECT_EQ(other_files(dir, "old.png"), 0);
    }
    // Without the limit the same picture replaces the old file.
    ASSERT_EQ(write_png(target.c_str(), noise.data(), w, h), 1);
    int rw = 0, rh = 0;
    EXPECT_EQ(read_png_bottom_first(target, &rw, &rh), noise);
    EXPECT_EQ(other_files(dir, "old.png"), 0);
    unlink(target.c_str());
    rmdir(dir.c_str());
}

TEST_F(ImagesTest, PngIsChosenByTheNameEnding)
{
    const struct {
        const char *name;
        int png;
    } cases[] = {{"a.png", 1}, {"dir/B.PNG", 1}, {".png", 0}, {"a.png.jpg", 0},
                 {"apng", 0},  {"a.pn", 0},      {nullptr, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(png_file_name(c.name), c.png) << (c.name ? c.name : "(null)");
}
