// The line reader: over-long lines are cut, never read as a second line, NUL bytes included.
#include "io/linereader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io/gamess.h"
#include "io/gaussian.h"
#include "io/molden.h"
#include "io/pdb.h"
#include "io/xyz.h"
#include "tests/support/model_test.h"

TEST_F(ModelTest, LineReaderDropsTheRestOfOverlongLines)
{
    struct Case {
        const char *what;
        std::string first_line;
    };
    const Case cases[] = {
        {"plain", std::string(300, 'x')},
        {"with a NUL byte", std::string("ab") + '\0' + std::string(300, 'y')},
        {"exactly the buffer", std::string(254, 'z')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.first_line + "\nsecond\n");
        LineReader in;
        ASSERT_TRUE(open_reader(&in, file.path()));
        ASSERT_NE(read_line(&in), nullptr);
        ASSERT_NE(read_line(&in), nullptr);
        EXPECT_STREQ(in.line, "second\n");
        EXPECT_EQ(read_line(&in), nullptr);
        close_reader(&in);
    }
}

TEST_F(ModelTest, FindLastLineStandsAfterTheLastOccurrence)
{
    TempFile file("a 1\nb\na 2\nc\n");
    LineReader in;
    ASSERT_TRUE(open_reader(&in, file.path()));
    ASSERT_NE(find_last_line(&in, "a "), nullptr);
    EXPECT_STREQ(in.line, "a 2\n");
    ASSERT_NE(read_line(&in), nullptr);
    EXPECT_STREQ(in.line, "c\n");
    EXPECT_EQ(find_last_line(&in, "zzz"), nullptr);
    close_reader(&in);
}

TEST_F(ModelTest, TextLinesEndInOneNewlineWhateverCarriageReturnsPrecedeIt)
{
    struct Case {
        const char *text, *first, *second;
    } cases[] = {{"one\ntwo", "one\n", "two"},
                 {"one\r\ntwo\r", "one\n", "two"},
                 {"one\r\r\ntwo\r\r", "one\n", "two"},
                 {"one\r\r\r\n\r\n", "one\n", "\n"},
                 {"in\rside\r\n", "in\rside\n", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        TempFile file(c.text);
        LineReader in;
        ASSERT_TRUE(open_reader(&in, file.path()));
        ASSERT_NE(read_text_line(&in), nullptr);
        EXPECT_STREQ(in.line, c.first);
        if (c.second) {
            ASSERT_NE(read_text_line(&in), nullptr);
            EXPECT_STREQ(in.line, c.second);
        } else {
            EXPECT_EQ(read_text_line(&in), nullptr);
        }
        close_reader(&in);
    }
}

TEST_F(ModelTest, FindLastTextLineReadsCrLfLinesAndKeepsThePositionWhenAbsent)
{
    const char text[] = "a 1\r\nb\r\na 2\r\nc\r\n";
    serve_from_memory("crlf.out", text, sizeof text - 1);
    LineReader in;
    ASSERT_TRUE(open_reader(&in, "crlf.out"));
    ASSERT_NE(read_text_line(&in), nullptr);
    long after_first = tell_reader(&in);
    EXPECT_EQ(find_last_text_line(&in, "zzz"), nullptr);
    EXPECT_EQ(tell_reader(&in), after_first);
    ASSERT_NE(find_last_text_line(&in, "a "), nullptr);
    EXPECT_STREQ(in.line, "a 2\n");
    EXPECT_EQ(in.previous_line, 8); // where "a 2" begins: a reader seeks back to it
    ASSERT_NE(read_text_line(&in), nullptr);
    EXPECT_STREQ(in.line, "c\n");
    close_reader(&in);
    serve_from_memory(nullptr, nullptr, 0);
}

TEST_F(ModelTest, FileSizeAndSeekingLeaveThePositionWhereTheReaderWants)
{
    TempFile file("one\ntwo\nthree\n");
    LineReader in;
    ASSERT_TRUE(open_reader(&in, file.path()));
    ASSERT_NE(read_line(&in), nullptr);
    EXPECT_EQ(file_size(&in), 14);
    ASSERT_NE(read_line(&in), nullptr);
    EXPECT_STREQ(in.line, "two\n");
    seek_reader(&in, 0);
    ASSERT_NE(read_line(&in), nullptr);
    EXPECT_STREQ(in.line, "one\n");
    close_reader(&in);
}

TEST(LineReaderBlank, OnlyWhiteSpaceIsBlank)
{
    for (const char *blank : {"", "\n", " \t\r\n", "\f\v "})
        EXPECT_EQ(is_blank(blank), 1) << '"' << blank << '"';
    for (const char *text : {"x", " 1\n", "\t.\n", "\n\n-"})
        EXPECT_EQ(is_blank(text), 0) << '"' << text << '"';
}

TEST_F(ModelTest, ServedBytesReplaceOnlyTheFileOfTheirName)
{
    // NUL bytes and a missing final newline come through as from a file; an empty buffer
    // opens and ends at once; any other name still opens the file system.
    const char bytes[] = {'a', 'b', '\0', 'c', '\n', 'l', 'a', 's', 't'};
    serve_from_memory("in-memory.xyz", bytes, sizeof bytes);
    LineReader in;
    ASSERT_TRUE(open_reader(&in, "in-memory.xyz"));
    EXPECT_EQ(file_size(&in), (long)sizeof bytes);
    ASSERT_NE(read_line(&in), nullptr);
    EXPECT_STREQ(in.line, "ab");
    ASSERT_NE(read_line(&in), nullptr);
    EXPECT_STREQ(in.line, "last");
    EXPECT_EQ(read_line(&in), nullptr);
    close_reader(&in);
    EXPECT_FALSE(open_reader(&in, "/nonexistent/in-memory.xyz"));

    serve_from_memory("empty.xyz", nullptr, 0);
    FILE *fp = open_input("empty.xyz", "rb");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fgetc(fp), EOF);
    fclose(fp);

    serve_from_memory(nullptr, nullptr, 0);
    EXPECT_FALSE(open_reader(&in, "empty.xyz")); // no such file once the serving ends
}

TEST_F(ModelTest, ReadersTakeOnlyRegularFiles)
{
    // A link to /dev/zero or /dev/urandom was read forever; a pipe blocked in the open.
    char dir[] = "/tmp/orvalis-special-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/pipe.xyz", zero = std::string(dir) + "/zero.log",
                      random = std::string(dir) + "/random.molden";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(symlink("/dev/urandom", random.c_str()), 0);
    struct Reader {
        const char *name;
        void (*read)(const char *);
    } readers[] = {{"xyz", read_xyz},
                   {"gaussian", read_gauss},
                   {"molden", read_molden},
                   {"pdb", read_pdb},
                   {"gamess", read_gamess}};
    for (const std::string &path : {fifo, zero, random, std::string(dir)}) {
        for (const Reader &r : readers) {
            SCOPED_TRACE(path + " " + r.name);
            reset_all_globals();
            alarm(20); // a reader that still blocks ends the test instead of hanging it
            testing::internal::CaptureStderr();
            r.read(path.c_str());
            const std::string err = testing::internal::GetCapturedStderr();
            alarm(0);
            EXPECT_EQ(firstmol, nullptr);
            EXPECT_NE(err.find(path + ": not a regular file"), std::string::npos) << err;
            bool logged = false;
            for (const std::string &line : recorded('l'))
                logged = logged || line == "not a regular file";
            EXPECT_TRUE(logged);
        }
    }
    unlink(fifo.c_str());
    unlink(zero.c_str());
    unlink(random.c_str());
    rmdir(dir);
}

TEST(LineReaderNumbers, RowsOfNumbersStopAtTheFirstWordThatIsNone)
{
    struct Case {
        const char *text;
        int max, count;
        double first, last;
    };
    const Case cases[] = {
        {"  1.5 -2.0e-1  3\n", 8, 3, 1.5, 3.0},
        {"-1.0-2.0+3.5", 8, 3, -1.0, 3.5}, // run together by their signs
        {"1 2 x 4", 8, 2, 1.0, 2.0},
        {"1 2 3 4", 2, 2, 1.0, 2.0},
        {"1 inf 3", 8, 1, 1.0, 1.0}, // not finite
        {"", 8, 0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double v[8] = {0};
        ASSERT_EQ(read_numbers(c.text, v, c.max), c.count);
        if (c.count) {
            EXPECT_DOUBLE_EQ(v[0], c.first);
            EXPECT_DOUBLE_EQ(v[c.count - 1], c.last);
        }
    }
}

TEST(LineReaderNumbers, OrbitalNumbersStandAloneOnTheirLine)
{
    struct Case {
        const char *text;
        int max, count;
    };
    const Case cases[] = {
        {"   1    2    3\n", 5, 3},
        {"   1    2    3    4    5    6\n", 5, 0}, // more than a block holds
        {"   1  2.5\n", 5, 0},
        {"   0    1\n", 5, 0},
        {"   1 S\n", 5, 0},
        {" 1073741823\n", 5, 1}, // INT_MAX / 2
        {" 1073741824\n", 5, 0},
        {"\n", 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int numbers[6];
        EXPECT_EQ(read_orbital_numbers(c.text, numbers, c.max), c.count);
    }
}

TEST(LineReaderNumbers, CoefficientRowsSkipTheirLeadingNumbers)
{
    struct Case {
        const char *text;
        int skip, n, ok;
        double last;
    };
    const Case cases[] = {
        {" 1 1 0.5 -0.25 1.0E+00", 2, 3, 1, 1.0},
        {" 1 2-0.5-0.25", 2, 2, 1, -0.25}, // a punch line's fields run together
        {" 1 1 0.5", 2, 2, 0, 0.0},        // fewer than asked
        {" x 1 0.5", 2, 1, 0, 0.0},        // no leading number
        {" 0.1 0.2 0.3 junk", 0, 3, 1, 0.3},
        {" 0.1 nan 0.3", 0, 3, 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double v[4] = {0};
        ASSERT_EQ(read_number_row(c.text, c.skip, v, c.n), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v[c.n - 1], c.last);
        }
    }
}

// The quick readers give the value strtof and strtod give (glibc's, correctly rounded) for
// every plain decimal: random ones of every length and place of the point, and the floats'
// halfway cases, which the double in between must not round twice.
TEST(LineReaderNumbers, QuickNumbersReadWhatStrtodReads)
{
    std::vector<std::string> texts = {
        "0",
        "-0.0",
        "1.",
        ".5",
        "-.5",
        "16777217",
        "16777219",
        "0.1",
        "52.248",
        "-0.07085033",
        "1e5",
        "1.5E-3",
        "123456789012345",
        "1234567890123456",
        "0.0000000000000000000001",
        "3.4028235e38",
        "0.33333334326744079589843750",
        "1.00000005960464477539062500001",
        "16777217.000000000000001",
        "0.000000059604644775390625",
    };
    uint64_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (unsigned)(seed >> 33);
    };
    for (int i = 0; i < 200000; i++) {
        std::string t = next() % 4 == 0 ? "-" : "";
        const int before = (int)(next() % 9), after = (int)(next() % 14);
        for (int k = 0; k < before; k++)
            t += (char)('0' + next() % 10);
        if (after > 0 || before == 0) {
            t += '.';
            for (int k = 0; k < (after > 0 ? after : 1); k++)
                t += (char)('0' + next() % 10);
        }
        texts.push_back(t);
    }
    // Coefficients as programs print them: 16 to 19 digits and an exponent.
    for (int i = 0; i < 200000; i++) {
        std::string t = next() % 2 ? "-" : "";
        t += (char)('0' + next() % 10);
        t += '.';
        const int digits = 15 + (int)(next() % 4);
        for (int k = 0; k < digits; k++)
            t += (char)('0' + next() % 10);
        char exponent[16];
        snprintf(exponent, sizeof exponent, "%c%c%02u", next() % 2 ? 'e' : 'E',
                 next() % 5 ? '-' : '+', next() % 40);
        texts.push_back(t + exponent);
    }
    // Decimals next to the points halfway between two doubles, in the same form.
    for (int i = 0; i < 20000; i++) {
        const double d = (double)(next() % 1000000 + 1) * 1e-9 + (double)next() * 1e-19;
        char text[64];
        const long double halfway = ((long double)d + (long double)std::nextafter(d, 1.0)) / 2;
        snprintf(text, sizeof text, "%.18Le", halfway);
        texts.push_back(text);
    }
    // Decimals of 15 digits next to the point halfway between two floats, where rounding the
    // double to a float could go the wrong way.
    for (int i = 0; i < 20000; i++) {
        const float f = (float)(next() % 100000) / 7.0f + 1.0f;
        double halfway = ((double)f + (double)std::nextafter(f, 2e9f)) / 2.0;
        char text[64];
        snprintf(text, sizeof text, "%.15g", halfway);
        texts.push_back(text);
    }
    int checked = 0;
    for (const std::string &t : texts) {
        const std::string line = "  " + t + " next";
        float f = -1.0f;
        double d = -1.0;
        const char *after_f = quick_float(line.c_str(), &f);
        const char *after_d = quick_double(line.c_str(), &d);
        if (!after_f || !after_d)
            continue; // left to the slow way
        char *end;
        const float want_f = strtof(line.c_str(), &end);
        const double want_d = strtod(line.c_str(), &end);
        ASSERT_EQ(after_f, end) << t;
        ASSERT_EQ(after_d, end) << t;
        ASSERT_EQ(memcmp(&f, &want_f, sizeof f), 0) << t;
        ASSERT_EQ(memcmp(&d, &want_d, sizeof d), 0) << t;
        checked++;
    }
    EXPECT_GT(checked, 400000);
}
