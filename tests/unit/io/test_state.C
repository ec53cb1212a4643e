// tests/unit/io/test_state.C: the model-wide reset. After a session that read files, chose an
// orbital and changed settings, reset_model_state() must leave the program as a fresh process
// finds it: a file read then gives what orvalis-cli, started anew, reports for it.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/box.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/pick_math.h"
#include "interact/state.h"
#include "io/readers.h"
#include "io/state.h"
#include "qc/evaluate.h"
#include "surface/connolly.h"
#include "surface/cubes.h"
#include "surface/dots.h"
#include "tests/support/model_test.h"

namespace
{

using nlohmann::json;

// A session that leaves traces in many units: two readers, an orbital chosen, chains
// numbered, and settings away from their start values.
void use_the_program(void)
{
    ASSERT_EQ(run_molecule_reader(LOAD_GAUSSIAN,
                                  test_data("gaussian/g09_qp2_h2o_ccpvdz_gfprint.log").c_str()),
              1);
    ASSERT_TRUE(actualmol && actualmol->alphaOrbital);
    molOrb = &actualmol->alphaOrbital[0];
    datasource = DS_DENSITY_MATRIX;
    ASSERT_EQ(run_molecule_reader(LOAD_PDB, test_data("real/pdb/1bcu.pdb").c_str()), 1);
    for (int i = 0; i < 3; i++)
        add_ter(actualmol->firstatom, actualmol->firstatom->next);
    xyzformat = 1;
    max_h_bond = 3.5f;
    bit.keepbonds = 0;
    bit.multiple_bonds = 0;
    orbcubesize = 0.5f;
    dotcubesize = 1.0f;
    probe_radius = 2.0f;
    angle_degrees = 30.0f;
    pick_bond_factor = 1.0f;
    for (int i = 0; i < 40; i++)
        logprint("filler");
}

struct Summary {
    int natoms, nbonds, n_h_bonds;
    std::vector<std::string> log;
};

// What orvalis-cli, a fresh process, reports for the file.
Summary fresh_process(const char *option, const std::string &path)
{
    std::string out;
    EXPECT_EQ(run_command(std::string(cli_path()) + " info " + option + " '" + path + "'", &out),
              0);
    json doc = json::parse(out, nullptr, false);
    Summary s = {-1, -1, -1, {}};
    if (doc.is_discarded() || doc["molecules"].empty()) {
        ADD_FAILURE() << out;
        return s;
    }
    const json &m = doc["molecules"].back();
    s.natoms = m["natoms"];
    s.nbonds = m["nbonds"];
    s.n_h_bonds = m["n_h_bonds"];
    for (const json &line : doc["log"])
        s.log.push_back(line);
    return s;
}

Summary this_process(void)
{
    Summary s = {-1, -1, -1, recorded('l')};
    if (actualmol) {
        s.natoms = actualmol->natoms;
        s.nbonds = actualmol->nbonds;
        s.n_h_bonds = actualmol->n_h_bonds;
    }
    return s;
}

class ResetTest : public ModelTest
{
};

TEST_F(ResetTest, AFileReadAfterTheResetGivesWhatAFreshProcessGives)
{
    struct Case {
        int code;
        const char *option;
        const char *file;
    };
    const Case cases[] = {{LOAD_PDB, "-pdb", "real/pdb/2hkb.pdb"},
                          {LOAD_GAUSSIAN, "-gau", "gaussian/g98_water_zmatrix_nosym.log"},
                          {LOAD_XYZ, "-xyz", "xyz/avogadro_methane-num.xyz"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = test_data(c.file);
        use_the_program();
        reset_model_state();
        EXPECT_EQ(firstmol, nullptr);
        EXPECT_TRUE(recorded_messages().empty());
        ASSERT_EQ(run_molecule_reader(c.code, path.c_str()), 1);
        const Summary here = this_process(), fresh = fresh_process(c.option, path);
        EXPECT_EQ(here.natoms, fresh.natoms);
        EXPECT_EQ(here.nbonds, fresh.nbonds);
        EXPECT_EQ(here.n_h_bonds, fresh.n_h_bonds);
        EXPECT_EQ(here.log, fresh.log);
    }
}

// Chains are numbered from 0 since start-up; the reset is a start-up, so chains made after it
// are numbered as in a fresh process, whatever was made before.
TEST_F(ResetTest, ChainColoursStartAgainAfterTheReset)
{
    auto chain_colours = [] {
        Mol *mol = add_mol("chains");
        AtoM *a = add_atom(6, 0.0f, 0.0f, 0.0f);
        AtoM *b = add_atom(6, 1.5f, 0.0f, 0.0f);
        for (int i = 0; i < 3; i++)
            add_ter(a, b);
        std::vector<int> colours;
        for (const Ter *t = mol->firstter; t; t = t->next)
            colours.push_back(t->colindex);
        return colours;
    };
    const std::vector<int> first = chain_colours();
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2}));
    use_the_program();
    reset_model_state();
    EXPECT_EQ(chain_colours(), first);
}

// The settings and selections of every model folder are back at their start values.
TEST_F(ResetTest, SettingsAndSelectionsReturnToTheirStartValues)
{
    struct Setting {
        const char *name;
        float *value;
    };
    const Setting settings[] = {{"max_h_bond", &max_h_bond},
                                {"orbcubesize", &orbcubesize},
                                {"dotcubesize", &dotcubesize},
                                {"probe_radius", &probe_radius},
                                {"angle_degrees", &angle_degrees},
                                {"pick_bond_factor", &pick_bond_factor},
                                {"box.x1", &box.x1},
                                {"box.x2", &box.x2}};
    std::vector<float> start;
    for (const Setting &s : settings)
        start.push_back(*s.value);
    const int start_format = xyzformat;
    use_the_program();
    reset_model_state();
    for (size_t i = 0; i < start.size(); i++) {
        SCOPED_TRACE(settings[i].name);
        EXPECT_EQ(*settings[i].value, start[i]);
    }
    EXPECT_EQ(xyzformat, start_format);
    EXPECT_EQ(bit.keepbonds, 1);
    EXPECT_EQ(bit.multiple_bonds, 1);
    EXPECT_EQ(molOrb, nullptr);
    EXPECT_EQ(datasource, DS_COEFFICIENTS);
}

} // namespace
