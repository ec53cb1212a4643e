// tests/unit/io/test_cli_info.C: orvalis-cli info: one JSON document with the molecules, the
// trajectory and the messages, its exit status, and floats that read back unchanged.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/obabel.h"
#include "tests/support/model_test.h"

namespace
{

using nlohmann::json;

struct CliRun {
    int status;
    std::string out;
};

CliRun run_info(const std::string &option, const std::string &path)
{
    CliRun run;
    run.status = run_command(
        std::string(cli_path()) + " info " + option + " '" + path + "' 2>/dev/null", &run.out);
    return run;
}

json parse(const CliRun &run)
{
    json doc = json::parse(run.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << run.out;
    return doc;
}

std::string example(const char *name)
{
    return std::string(ORVALIS_SOURCE_DIR) + "/examples/" + name;
}

struct Atom {
    std::string symbol;
    float x, y, z;
};

// The last frame of a multi-frame file, read independently of the program.
std::vector<Atom> last_frame(const std::string &path)
{
    std::ifstream in(path);
    std::vector<Atom> frame;
    std::string line;
    while (std::getline(in, line)) {
        int n = atoi(line.c_str());
        if (n <= 0)
            break;
        std::getline(in, line); // title
        frame.clear();
        for (int i = 0; i < n && std::getline(in, line); i++) {
            std::istringstream s(line);
            Atom a;
            std::string x, y, z;
            s >> a.symbol >> x >> y >> z;
            a.x = strtof(x.c_str(), nullptr);
            a.y = strtof(y.c_str(), nullptr);
            a.z = strtof(z.c_str(), nullptr);
            frame.push_back(a);
        }
    }
    return frame;
}

int bonds_of_type(const json &mol, const char *type)
{
    int n = 0;
    for (const json &b : mol["bonds"])
        n += b["type"] == type;
    return n;
}

} // namespace

TEST(CliInfo, WaterDimerHasItsHydrogenBond)
{
    CliRun run = run_info("-xyz", example("water_dimer.xyz"));
    ASSERT_EQ(run.status, 0);
    json doc = parse(run);
    ASSERT_EQ(doc["molecules"].size(), 1u);
    const json &mol = doc["molecules"][0];
    EXPECT_EQ(mol["file"], example("water_dimer.xyz"));
    EXPECT_EQ(mol["natoms"], 6);
    // Stored count, hydrogen bonds included; the log counts the covalent ones.
    EXPECT_EQ(mol["nbonds"], 5);
    EXPECT_EQ(mol["n_h_bonds"], 1);
    ASSERT_EQ(bonds_of_type(mol, "hydrogen"), 1);
    for (const json &b : mol["bonds"])
        if (b["type"] == "hydrogen") {
            EXPECT_EQ(b["a"], 2); // the donor's hydrogen
            EXPECT_EQ(b["b"], 4); // the acceptor's oxygen
        }
    EXPECT_EQ(bonds_of_type(mol, "single"), 4);
    const json &atom = mol["atoms"][4];
    EXPECT_EQ(atom["name"], 5);
    EXPECT_EQ(atom["symbol"], "H");
    EXPECT_EQ(atom["ord"], 1);
    EXPECT_EQ(atom["x"].get<float>(), 3.54308f);
    EXPECT_EQ(atom["z"].get<float>(), 0.75695f);
    EXPECT_NEAR(mol["mass"].get<double>(), 2 * 15.9994 + 4 * 1.00794, 1e-3);
    for (const char *key : {"charge", "multiplicity", "nElectrons", "nAlpha", "nBeta", "alphaBeta",
                            "nBasisFunctions", "nMolecularOrbitals", "firstOrbital", "lastOrbital"})
        EXPECT_TRUE(mol.contains(key)) << key;
    EXPECT_TRUE(mol["orbitals"]["alpha"].empty());
    EXPECT_TRUE(mol["orbitals"]["beta"].empty());
    EXPECT_TRUE(mol["frequencies"].empty());
    EXPECT_TRUE(mol["dipole"].is_null());
    EXPECT_TRUE(doc["trajectory"]["molecule"].is_null());
    EXPECT_EQ(doc["trajectory"]["ntotalsteps"], 0);
    EXPECT_EQ(doc["log"], json({"water_dimer.xyz", "6 atoms and 4 bonds", "total mass = 36.03"}));
    EXPECT_TRUE(doc["info"].empty());
}

TEST(CliInfo, MmcifSdfAndCompressedFilesGiveTheSameDocument)
{
    struct Case {
        const char *option, *file;
        bool needs_obabel;
        int molecules, natoms, doubles;
        long steps;
    };
    const Case cases[] = {
        // Perceived double bonds as Open Babel 3.1 perceives them in the same coordinates
        // (2HKB: its last model, the one shown).
        {"-cif", "cif/4oz7.cif", false, 1, 181, 32, 0},
        {"-cif", "cif/2hkb_cut.cif", false, 1, 59, 7, 10},
        {"-obabel", "obabel/HEM.sdf", true, 1, 75, 15, 0},
        {"-obabel", "obabel/uracil_two.sdf", true, 2, 12, 3, 0},
        {"-obabel", "obabel/water_trajectory.gro", true, 1, 3, 0, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (c.needs_obabel && !have_obabel())
            continue;
        CliRun run = run_info(c.option, test_data(c.file));
        ASSERT_EQ(run.status, 0);
        json doc = parse(run);
        ASSERT_EQ(doc["molecules"].size(), (size_t)c.molecules);
        const json &mol = doc["molecules"].back();
        EXPECT_EQ(mol["natoms"], c.natoms);
        // Double bonds: perceived for mmCIF, the file's own for SDF, in one JSON form.
        EXPECT_EQ(bonds_of_type(mol, "double"), c.doubles);
        EXPECT_EQ(doc["trajectory"]["ntotalsteps"], c.steps);
        EXPECT_TRUE(doc["info"].empty());

        // The same file gzip-compressed gives the same document but for the file's name.
        std::string name = c.file;
        OutFile packed(("-" + name.substr(name.find('/') + 1) + ".gz").c_str());
        std::string out;
        ASSERT_EQ(run_command("gzip -c '" + test_data(c.file) + "' > '" + packed.path + "'", &out),
                  0);
        CliRun gz = run_info(c.option, packed.path);
        ASSERT_EQ(gz.status, 0);
        json gz_doc = parse(gz);
        for (json *d : {&doc, &gz_doc}) {
            for (json &m : (*d)["molecules"])
                m.erase("file");
            (*d).erase("log");
        }
        EXPECT_EQ(gz_doc, doc);
    }
}

TEST(CliInfo, BenzeneRingAlternates)
{
    CliRun run = run_info("-xyz", example("benzene.xyz"));
    ASSERT_EQ(run.status, 0);
    json mol = parse(run)["molecules"][0];
    EXPECT_EQ(mol["natoms"], 12);
    EXPECT_EQ(mol["nbonds"], 12);
    EXPECT_EQ(bonds_of_type(mol, "double"), 3);
    EXPECT_EQ(bonds_of_type(mol, "single"), 9);
}

TEST(CliInfo, MultiFrameFilesGiveTheirFramesAsSteps)
{
    struct Case {
        std::string path;
        int frames;
    };
    const Case cases[] = {{test_data("xyz/orca_example_MEP_trj.xyz"), 10},
                          {shared_data("xyz/vmd_water.xyz"), 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (!file_present(c.path)) {
            FAIL() << "not present: " << c.path;
        }
        CliRun run = run_info("-mxyz", c.path);
        ASSERT_EQ(run.status, 0);
        json doc = parse(run);
        EXPECT_EQ(doc["trajectory"]["molecule"], 1);
        EXPECT_EQ(doc["trajectory"]["ntotalsteps"], c.frames);
        EXPECT_EQ(doc["trajectory"]["current"], c.frames - 1);
        std::vector<Atom> expected = last_frame(c.path);
        const json &atoms = doc["molecules"][0]["atoms"];
        ASSERT_EQ(atoms.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_EQ(atoms[i]["symbol"], expected[i].symbol);
            EXPECT_EQ(atoms[i]["x"].get<float>(), expected[i].x);
            EXPECT_EQ(atoms[i]["y"].get<float>(), expected[i].y);
            EXPECT_EQ(atoms[i]["z"].get<float>(), expected[i].z);
        }
    }
}

TEST(CliInfo, ExitStatusTellsBuiltRefusedAndUsage)
{
    TempFile empty("");
    CliRun refused = run_info("-xyz", empty.path());
    EXPECT_EQ(refused.status, 1);
    json doc = parse(refused);
    EXPECT_TRUE(doc["molecules"].empty());
    EXPECT_EQ(doc["info"], json({std::string("No atoms in ") + empty.path() + " !"}));

    CliRun missing = run_info("-mxyz", "/nonexistent/none.xyz");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(parse(missing)["info"], json({"Can't open file\n/nonexistent/none.xyz !"}));

    std::string out;
    EXPECT_EQ(run_command(std::string(cli_path()) + " info -xyz 2>/dev/null", &out), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(run_info("-nosuchtype", example("benzene.xyz")).status, 2);
}

TEST(CliInfo, NormalisationOfTheOrbitalsRead)
{
    // The convention the check adopted and the deviation it leaves, per molecule; null where
    // nothing was checked (no orbitals).
    struct Case {
        const char *option, *file, *convention;
    } cases[] = {
        {"-mld", "psi4/hf_qz_cart.molden", "components normalised like x^l"},
        {"-mld", "nwchem/hf_qz_pure_nwchem.molden", "primitive-normalised coefficients"},
        {"-mld", "psi4/oh_qz_uhf.molden", "standard"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        CliRun run = run_info(c.option, test_data(c.file));
        ASSERT_EQ(run.status, 0);
        json doc = parse(run);
        const json &n = doc["molecules"][0]["normalisation"];
        ASSERT_TRUE(n.is_object());
        EXPECT_EQ(n["convention"], c.convention);
        EXPECT_LT(n["max_deviation"].get<double>(), 1e-6);
    }
    CliRun plain = run_info("-xyz", example("water_dimer.xyz"));
    ASSERT_EQ(plain.status, 0);
    EXPECT_TRUE(parse(plain)["molecules"][0]["normalisation"].is_null());
}
