// tests/unit/io/test_gzip.C: gzip-compressed input: inflating members, truncated and corrupt
// streams, the seekable stream the line reader gets, and real files of several readers read
// compressed with the same result and messages as plain.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/alloc.h"
#include "core/codes.h"
#include "core/orvalis.h"
#include "io/cif.h"
#include "io/gcubecoor.h"
#include "io/gzip.h"
#include "io/linereader.h"
#include "io/pdb.h"
#include "io/xyz.h"
#include "surface/grid.h"
#include "tests/support/model_test.h"

namespace
{

// `plain` as one gzip member, written by zlib itself.
std::string gzip_bytes(const std::string &plain)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, plain.size()) + 64, '\0');
    z.next_in = (Bytef *)plain.data();
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef *)&out[0];
    z.avail_out = (uInt)out.size();
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Inflated {
    int ok;
    std::string data;
    std::string error;
};

Inflated gunzip(const std::string &packed)
{
    char *out = nullptr;
    size_t size = 0;
    const char *error = nullptr;
    Inflated r;
    r.ok = gunzip_buffer((const unsigned char *)packed.data(), packed.size(), &out, &size, &error);
    if (r.ok) {
        r.data.assign(out, size);
        EXPECT_EQ(out[size], '\0');
        mem_free(out);
    } else {
        r.error = error ? error : "";
    }
    return r;
}

std::string with_path(std::string message, const char *path)
{
    size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, path);
    return message;
}

std::vector<float> coordinates(const Mol *mol)
{
    std::vector<float> v;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        v.insert(v.end(), a->coord, a->coord + 3);
    return v;
}

std::vector<short> elements(const Mol *mol)
{
    std::vector<short> v;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        v.push_back(a->ord);
    return v;
}

} // namespace

TEST(Gunzip, MembersPaddingTruncationAndCorruption)
{
    const std::string text = "HETATM    1  O   HOH     1       0.000   0.000   0.000\n";
    const std::string one = gzip_bytes(text), two = gzip_bytes("second\n");
    std::string flipped = one;
    flipped[one.size() / 2] ^= 0x55;
    std::string bad_crc = one;
    bad_crc[one.size() - 6] ^= 0x01; // inside the CRC-32 of the trailer
    struct Case {
        const char *what;
        std::string packed;
        int ok;
        std::string data_or_error;
    };
    const Case cases[] = {
        {"one member", one, 1, text},
        {"two members, as `cat a.gz b.gz` makes", one + two, 1, text + "second\n"},
        {"zeros after the stream (tape padding)", one + std::string(512, '\0'), 1, text},
        {"an empty member", gzip_bytes(""), 1, ""},
        {"other data after the stream", one + "junk", 0, "data after the gzip stream"},
        {"cut in the trailer", one.substr(0, one.size() - 3), 0, "truncated gzip data"},
        {"cut in the data", one.substr(0, one.size() / 2), 0, "truncated gzip data"},
        {"the header alone", one.substr(0, 10), 0, "truncated gzip data"},
        {"the magic alone", one.substr(0, 2), 0, "truncated gzip data"},
        {"a wrong check sum", bad_crc, 0, "incorrect data check"},
        {"no gzip data", text, 0, "not in gzip format"},
        {"nothing", "", 0, "empty gzip file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Inflated r = gunzip(c.packed);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(c.ok ? r.data : r.error, c.data_or_error);
    }
    // A flipped byte in the deflate data is refused, whatever zlib calls the fault.
    Inflated r = gunzip(flipped);
    EXPECT_EQ(r.ok, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST(Gunzip, LargeOutputGrowsPastTheFirstGuess)
{
    // 8 MB of one repeated line packs into a few KB, far past four times the packed size.
    std::string plain;
    for (int i = 0; i < 100000; i++)
        plain += "ATOM      1  C   UNK A   1       1.000   2.000   3.000  1.00  0.00\n"
                 "REMARK\n";
    std::string packed = gzip_bytes(plain);
    ASSERT_LT(packed.size() * 100, plain.size());
    Inflated r = gunzip(packed);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.data, plain);
}

TEST_F(ModelTest, OpenInputGivesASeekableStreamOfTheInflatedBytes)
{
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += "line " + std::to_string(i) + "\n";
    struct Case {
        const char *what, *suffix;
        std::string content;
    };
    const Case cases[] = {
        {"plain", ".txt", text},
        {"named .gz", ".txt.gz", gzip_bytes(text)},
        {"compressed without the name", ".txt", gzip_bytes(text)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.content, c.suffix);
        FILE *fp = open_input(file.path(), "r");
        ASSERT_TRUE(fp);
        std::string read;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, fp)) > 0)
            read.append(buffer, n);
        EXPECT_EQ(read, text);
        // The readers seek back to remembered lines and measure the file from its end.
        ASSERT_EQ(fseek(fp, 0L, SEEK_END), 0);
        EXPECT_EQ(ftell(fp), (long)text.size());
        long middle = (long)text.find("line 1000\n");
        ASSERT_EQ(fseek(fp, middle, SEEK_SET), 0);
        ASSERT_TRUE(fgets(buffer, sizeof buffer, fp));
        EXPECT_STREQ(buffer, "line 1000\n");
        EXPECT_EQ(ftell(fp), middle + 10);
        ASSERT_EQ(fseek(fp, -10, SEEK_CUR), 0);
        EXPECT_EQ(ftell(fp), middle);
        EXPECT_NE(fseek(fp, -1, SEEK_SET), 0);
        fclose(fp);

        char *data = nullptr;
        size_t size = 0;
        ASSERT_EQ(read_input_file(file.path(), &data, &size), 1);
        EXPECT_EQ(std::string(data, size), text);
        mem_free(data);
    }
    EXPECT_EQ(recorded('l'), std::vector<std::string>{});
}

TEST_F(ModelTest, CompressedFilesReadAsThePlainOnes)
{
    struct Case {
        const char *what, *file;
        void (*read)(const char *path);
    };
    const Case cases[] = {
        {"PDB", "pdb/crystal-maker.pdb", read_pdb},
        {"PDB models", "pdb/water_trajectory.pdb", readmultipdb},
        {"XYZ frames", "xyz/orca_example_MEP_trj.xyz", readmultixyz},
        {"mmCIF models", "cif/2hkb_cut.cif", read_cif},
        {"mmCIF links", "cif/4oz7.cif", read_cif},
        {"cube coordinates", "cube/cubegen_h2o_5points.cube", read_gcubecoor},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string plain_path = test_data(c.file);
        std::string plain = read_file(plain_path);
        ASSERT_FALSE(plain.empty());
        reset_all_globals();
        c.read(plain_path.c_str());
        ASSERT_TRUE(actualmol);
        const int natoms = actualmol->natoms, nbonds = actualmol->nbonds;
        const long steps = dynamics.ntotalsteps;
        const std::vector<float> xyz = coordinates(actualmol);
        const std::vector<short> ords = elements(actualmol);
        const std::vector<std::string> log = recorded('l');

        reset_all_globals();
        std::string name = c.file;
        name = name.substr(name.rfind('/') + 1);
        TempFile packed(gzip_bytes(plain), "-" + name + ".gz");
        c.read(packed.path());
        ASSERT_TRUE(actualmol);
        EXPECT_EQ(actualmol->natoms, natoms);
        EXPECT_EQ(actualmol->nbonds, nbonds);
        EXPECT_EQ(dynamics.ntotalsteps, steps);
        EXPECT_EQ(coordinates(actualmol), xyz);
        EXPECT_EQ(elements(actualmol), ords);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{});
        // The same log but for the file name line.
        std::vector<std::string> packed_log = recorded('l');
        ASSERT_EQ(packed_log.size(), log.size());
        size_t differ = 0;
        for (size_t i = 0; i < log.size(); i++)
            differ += log[i] != packed_log[i];
        EXPECT_LE(differ, 1u);
    }
}

TEST_F(ModelTest, CompressedGridFilesReadAsThePlainOnes)
{
    std::string plain_path = test_data("cube/cubegen_h2o_rhf_sph_mo.cube");
    std::string plain = read_file(plain_path);
    read_gcubecoor(plain_path.c_str());
    ASSERT_TRUE(actualmol);
    ASSERT_EQ(read_gcube(plain_path.c_str(), GRID_LOAD), 1);
    const float low = cubemin, high = cubemax, first = actualmol->cube_value[0][0][0];

    reset_all_globals();
    TempFile packed(gzip_bytes(plain), ".cube.gz");
    read_gcubecoor(packed.path());
    ASSERT_TRUE(actualmol);
    ASSERT_EQ(read_gcube(packed.path(), GRID_LOAD), 1);
    EXPECT_EQ(cubemin, low);
    EXPECT_EQ(cubemax, high);
    EXPECT_EQ(actualmol->cube_value[0][0][0], first);
}

TEST_F(ModelTest, CorruptCompressedFilesAreRefusedWithTheReadersMessage)
{
    const std::string pdb = read_file(test_data("pdb/crystal-maker.pdb"));
    const std::string packed = gzip_bytes(pdb);
    struct Case {
        const char *what;
        std::string content;
        const char *suffix;
        const char *reason;
    };
    std::string bad_crc = packed;
    bad_crc[packed.size() - 6] ^= 0x01;
    const Case cases[] = {
        {"truncated", packed.substr(0, packed.size() / 2), ".pdb.gz", "truncated gzip data"},
        {"a wrong check sum", bad_crc, ".pdb.gz", "incorrect data check"},
        {"named .gz but plain", pdb, ".pdb.gz", "not in gzip format"},
        {"empty and named .gz", "", ".pdb.gz", "empty gzip file"},
        {"the magic on a binary file", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xff\xff", 12),
         ".pdb", "invalid block type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(c.content, c.suffix);
        read_pdb(file.path());
        EXPECT_EQ(recorded('i'),
                  std::vector<std::string>{with_path("Can't open file\n%s !", file.path())});
        std::vector<std::string> log = recorded('l');
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], "can't inflate");
        EXPECT_EQ(log[2], c.reason);
        EXPECT_EQ(firstmol, nullptr);

        // The mmCIF reader, which reads the file whole, says the same.
        reset_all_globals();
        read_cif(file.path());
        EXPECT_EQ(recorded('i'),
                  std::vector<std::string>{with_path("Can't open file\n%s !", file.path())});
        EXPECT_EQ(firstmol, nullptr);
    }
}
