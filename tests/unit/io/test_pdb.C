// tests/unit/io/test_pdb.C: PDB files read as one structure and as models into trajectory
// steps: elements and backbone marks from the fixed columns, CONECT bonds by serial number,
// real files counted line by line, and files that are empty, truncated, binary or hostile.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "io/pdb.h"
#include "io/trajectory.h"
#include "tests/support/model_test.h"

namespace
{

// One atom record in the columns of the format: serial 7-11, name 13-16, residue 18-20,
// position 31-54, element 77-78.
std::string atom_record(const char *record, int serial, const char *name, const char *residue,
                        float x, float y, float z, const char *element = "")
{
    char line[128];
    snprintf(line, sizeof line,
             "%-6s%5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", record, serial,
             name, residue, 1, x, y, z, element);
    return line;
}

std::string atom_record(int serial, const char *name, float x, float y, float z)
{
    return atom_record("ATOM", serial, name, "UNK", x, y, z);
}

// `n` carbons 5 A apart on a line shifted by `shift` in y: far enough that only CONECT
// records join them.
std::string carbon_chain(int n, float shift, int first_serial = 1)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += atom_record(first_serial + i, " C  ", 5.0f * (float)i, shift, 0.0f);
    return text;
}

std::vector<const AtoM *> atoms_of(const Mol *mol)
{
    std::vector<const AtoM *> list;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        list.push_back(a);
    return list;
}

// The covalent bonds as pairs of sequence numbers, lower first, in list order.
std::vector<std::pair<int, int>> bond_pairs(const Mol *mol)
{
    std::vector<std::pair<int, int>> pairs;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        if (b->type != BOND_HYDROGEN)
            pairs.emplace_back(std::min(b->a->name, b->b->name), std::max(b->a->name, b->b->name));
    return pairs;
}

bool bonded(const Mol *mol, int a, int b)
{
    for (const std::pair<int, int> &p : bond_pairs(mol))
        if (p.first == std::min(a, b) && p.second == std::max(a, b))
            return true;
    return false;
}

std::string with_path(std::string message, const char *path)
{
    size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, path);
    return message;
}

// What the test finds in a file by itself, line by line.
struct FileCount {
    int atoms = 0;       // ATOM and HETATM records
    int models = 0;      // MODEL records
    int hydrogens = 0;   // atom records whose element field is " H"
    int sulphurs = 0;    // ... " S"
    float last[3] = {0}; // position of the last atom record
};

FileCount count_file(const std::string &path)
{
    FileCount c;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, 5, "MODEL") == 0)
            c.models++;
        if (line.compare(0, 4, "ATOM") != 0 && line.compare(0, 6, "HETATM") != 0)
            continue;
        c.atoms++;
        std::string element = line.size() >= 78 ? line.substr(76, 2) : "";
        c.hydrogens += element == " H";
        c.sulphurs += element == " S";
        for (int i = 0; i < 3; i++)
            c.last[i] = std::stof(line.substr(30 + 8 * i, 8));
    }
    return c;
}

// Every step holds as many entries as the molecule has atoms, and the molecule shows the last.
void expect_molecule_shows_last_step(const Mol *mol)
{
    ASSERT_GT(dynamics.ntotalsteps, 0);
    EXPECT_EQ(dynamics.molecule, mol);
    EXPECT_EQ(dynamics.current, dynamics.ntotalsteps - 1);
    EXPECT_EQ(trajectory_step_atoms(), mol->natoms);
    const Vector *last = dynamics.trajectory[dynamics.ntotalsteps - 1];
    int i = 0;
    for (const AtoM *a = mol->firstatom; a; a = a->next, i++) {
        EXPECT_EQ(a->coord[0], last[i].x);
        EXPECT_EQ(a->coord[1], last[i].y);
        EXPECT_EQ(a->coord[2], last[i].z);
    }
    EXPECT_EQ(i, mol->natoms);
}

// Three models of the same 20 carbons, model m shifted by m A in y.
std::string three_models(const std::string &after = "", int atoms_of_second = 20)
{
    std::string text = "HEADER    TEST\n";
    for (int m = 0; m < 3; m++) {
        text += "MODEL     " + std::to_string(m + 1) + "\n";
        text += carbon_chain(m == 1 ? atoms_of_second : 20, (float)m);
        text += "ENDMDL\n";
    }
    return text + after + "END\n";
}

} // namespace

// ---- atom records ----

TEST_F(ModelTest, AtomRecordsGiveTheElementAndTheBackboneMarks)
{
    struct Case {
        const char *record, *name, *residue, *element;
        int ord;
        bool main;
    };
    const Case cases[] = {
        {"ATOM", " N  ", "ALA", "", 7, true},
        {"ATOM", " CA ", "ALA", "", 6, true},
        {"ATOM", " C  ", "ALA", "", 6, true},
        {"ATOM", " CB ", "ALA", "", 6, false},
        {"ATOM", " O  ", "ALA", "", 8, false},
        {"ATOM", " SG ", "CYS", "", 16, true},
        {"ATOM", " SD ", "MET", "", 16, false},
        {"HETATM", " CA ", "GLY", "", 6, true},   // HETATM records are read like ATOM records
        {"HETATM", "CA  ", " CA", "", 20, false}, // calcium: the symbol is in columns 13-14
        {"HETATM", "CA  ", " CA", "CA", 20, false},
        {"ATOM", "1HG1", "VAL", "", 1, false}, // a leading digit is skipped
        // Four-character hydrogen names start in column 13: the element field says hydrogen.
        {"ATOM", "HO5'", " DC", " H", 1, false},
        {"ATOM", "HG21", "ILE", " H", 1, false},
        {"ATOM", "HO5'", " DC", "", 67, false}, // without it the name reads as holmium
        {"HETATM", "SE  ", "MSE", "SE", 34, false},
        {"ATOM", " N  ", "ALA", "Q9", 7, true}, // no element: the name decides
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.record) + " '" + c.name + "' " + c.residue + " " + c.element);
        reset_all_globals();
        TempFile file(atom_record(c.record, 1, c.name, c.residue, 1.5f, -2.25f, 3.125f, c.element));
        read_pdb(file.path());
        ASSERT_TRUE(actualmol);
        ASSERT_EQ(actualmol->natoms, 1);
        const AtoM *a = actualmol->firstatom;
        EXPECT_EQ(a->ord, c.ord);
        EXPECT_EQ((bool)a->main, c.main);
        EXPECT_EQ(a->coord[0], 1.5f);
        EXPECT_EQ(a->coord[1], -2.25f);
        EXPECT_EQ(a->coord[2], 3.125f);
        EXPECT_TRUE(recorded('i').empty());
    }
}

TEST_F(ModelTest, DecipherAddsOneAtomToTheCurrentMolecule)
{
    Mol *mol = add_mol("by hand");
    decipher(atom_record(7, " CA ", 1.0f, 2.0f, 3.0f).c_str());
    decipher("ATOM      8  CA  ALA A   1"); // no position: no atom
    decipher("HETATM    9 ZN    ZN A 301      -1.000  -2.000  -3.000\r\n");
    // Coordinates that fill their fields touch; a writer keeping no columns is read freely.
    decipher("ATOM     10  O   HOH A   2    1234.5672345.678-999.999  1.00  0.00           O");
    decipher("ATOM 11 O HOH 2                1.5 2.25 -3.125");
    ASSERT_EQ(mol->natoms, 4);
    EXPECT_EQ(mol->firstatom->ord, 6);
    EXPECT_TRUE(mol->firstatom->main);
    EXPECT_EQ(mol->firstatom->name, 1); // atoms are numbered in the order read
    std::vector<const AtoM *> atoms = atoms_of(mol);
    EXPECT_EQ(atoms[1]->ord, 30);
    EXPECT_EQ(atoms[1]->coord[2], -3.0f);
    EXPECT_EQ(atoms[2]->coord[0], 1234.567f);
    EXPECT_EQ(atoms[2]->coord[1], 2345.678f);
    EXPECT_EQ(atoms[2]->coord[2], -999.999f);
    EXPECT_EQ(atoms[3]->coord[0], 1.5f);
    EXPECT_EQ(atoms[3]->coord[1], 2.25f);
    EXPECT_EQ(atoms[3]->coord[2], -3.125f);
}

TEST_F(ModelTest, ReadPdbSkipsOtherRecordsAndBuildsNoResidues)
{
    TempFile file("HEADER    TEST\nREMARK   1 ATOM 1 C 0 0 0\n" + carbon_chain(2, 0.0f) +
                  "TER       3      UNK A   1\nSIGATM    1  C\nANISOU    1  C\n" +
                  atom_record("HETATM", 4, " O  ", "HOH", 20.0f, 0.0f, 0.0f) + "MASTER\nEND\n");
    read_pdb(file.path());
    Mol *mol = actualmol;
    ASSERT_TRUE(mol);
    EXPECT_EQ(mol->natoms, 3);
    EXPECT_STREQ(mol->filename, file.path());
    EXPECT_EQ(mol->lastatom->ord, 8);
    EXPECT_EQ(mol->firstter, nullptr);
    EXPECT_EQ(mol->firstresidue, nullptr);
    EXPECT_EQ(mol->nters, 0);
    EXPECT_EQ(mol->nresidues, 0);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
    std::vector<std::string> log = recorded('l');
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "3 atoms and 0 bonds");
}

// ---- CONECT records ----

TEST_F(ModelTest, ConectRecordsJoinTheAtomsTheirSerialsName)
{
    struct Case {
        const char *what;
        std::string atoms, conect;
        std::vector<std::pair<int, int>> bonds; // sequence numbers
    };
    const Case cases[] = {
        {"serials from 1 without gaps",
         carbon_chain(4, 0.0f),
         "CONECT    1    2    4\nCONECT    2    1\nCONECT    2    3\nCONECT    3    2\n",
         {{1, 2}, {2, 3}}}, // only the first partner of a record counts
        // TER records take a serial number: the atoms after one are numbered one lower.
        {"serials with the gap of a TER record",
         carbon_chain(2, 0.0f) + "TER       3      UNK A   1\n" + carbon_chain(2, 20.0f, 4),
         "CONECT    1    4\nCONECT    2    5\nCONECT    4    1\n",
         {{1, 3}, {2, 4}}},
        {"free-format record", carbon_chain(3, 0.0f), "CONECT 1 3\n", {{1, 3}}},
        {"five-digit serials touching",
         carbon_chain(2, 0.0f, 10000),
         "CONECT1000010001\n",
         {{1, 2}}},
        {"serials not in the file",
         carbon_chain(2, 0.0f),
         "CONECT    1    7\nCONECT    9    2\n",
         {}},
        {"the later atom first", carbon_chain(2, 0.0f), "CONECT    2    1\n", {}},
        {"a record before its atoms", "CONECT    1    2\n" + carbon_chain(2, 0.0f), "", {}},
        {"one partner", carbon_chain(2, 0.0f), "CONECT    1\n", {}},
        {"bad numbers",
         carbon_chain(2, 0.0f),
         "CONECT  one  two\nCONECT 99999999999999999999 2\nCONECT\n",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(c.atoms + c.conect + "END\n");
        read_pdb(file.path());
        ASSERT_TRUE(actualmol);
        EXPECT_EQ(bond_pairs(actualmol), c.bonds);
        EXPECT_EQ(actualmol->nbonds, (int)c.bonds.size());
    }
}

TEST_F(ModelTest, ConectPairsWithinBondingDistanceAreJoinedOnce)
{
    // Bond perception after the records looked at no existing bond, so a CONECT pair close
    // enough to bond was joined twice and one "del bond" seemed to do nothing (1bcu: 9 pairs).
    auto at = [](int serial, const char *name, float x, float y) {
        return atom_record(serial, name, x, y, 0.0f);
    };
    const std::string ethane_like = at(1, " C  ", 0.0f, 0.0f) + at(2, " C  ", 1.53f, 0.0f) +
                                    at(3, " N  ", 3.0f, 0.3f) + at(4, " C  ", 9.0f, 0.0f);
    struct Case {
        const char *what;
        std::string conect;
        std::vector<std::pair<int, int>> bonds;
    } cases[] = {
        {"no records", "", {{1, 2}, {2, 3}}},
        {"a record for a close pair", "CONECT    1    2\n", {{1, 2}, {2, 3}}},
        {"records for both close pairs, both ways",
         "CONECT    1    2\nCONECT    2    1\nCONECT    2    3\nCONECT    3    2\n",
         {{1, 2}, {2, 3}}},
        {"a close and a far pair",
         "CONECT    2    3\nCONECT    1    4\n",
         {{2, 3}, {1, 4}, {1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(ethane_like + c.conect + "END\n");
        read_pdb(file.path());
        ASSERT_TRUE(actualmol);
        std::vector<std::pair<int, int>> pairs = bond_pairs(actualmol);
        const std::set<std::pair<int, int>> distinct(pairs.begin(), pairs.end());
        EXPECT_EQ(distinct.size(), pairs.size());
        const std::set<std::pair<int, int>> expected(c.bonds.begin(), c.bonds.end());
        EXPECT_EQ(distinct, expected);
        EXPECT_EQ(actualmol->nbonds, (int)c.bonds.size());
    }
}

TEST_F(ModelTest, ConectRecordsOfRepeatedSerialsNameTheBlockJustRead)
{
    // Five waters, serials 1-3 in each block, each block's CONECT records after it.
    read_pdb(test_data("pdb/water_trajectory_no_model.pdb").c_str());
    Mol *mol = actualmol;
    ASSERT_TRUE(mol);
    ASSERT_EQ(mol->natoms, 15);
    // O-H1 from the records, O-H2 perceived (H1 already has its one bond): two per water.
    std::vector<std::pair<int, int>> pairs = bond_pairs(mol);
    EXPECT_EQ(pairs.size(), 10u);
    const std::set<std::pair<int, int>> distinct(pairs.begin(), pairs.end());
    EXPECT_EQ(distinct.size(), pairs.size());
    for (int w = 0; w < 5; w++) {
        EXPECT_TRUE(bonded(mol, 3 * w + 1, 3 * w + 2));
        EXPECT_TRUE(bonded(mol, 3 * w + 1, 3 * w + 3));
    }
}

// ---- real files as one structure ----

TEST_F(ModelTest, ReadPdbOfRealFiles)
{
    struct Case {
        std::string path;
        int atoms;    // counted by hand (grep -c '^ATOM\|^HETATM')
        int backbone; // N, CA and C of each residue and the SG of each CYS (awk on the names)
        int first_ord;
    };
    const Case cases[] = {
        {test_data("pdb/crystal-maker.pdb"), 8, 0, 54},    // ANISOU records skipped
        {test_data("pdb/water_trajectory.pdb"), 15, 0, 8}, // all five models
        {test_data("pdb/water_trajectory_no_model.pdb"), 15, 0, 8},
        {shared_data("pdb/1bcu.pdb"), 2581, 285 * 3 + 8, 7}, // 2317 ATOM + 264 HETATM
        {shared_data("pdb/2hkb.pdb"), 7570, 0, 8},           // ten models of 757 atoms
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (!file_present(c.path)) {
            FAIL() << "not present: " << c.path;
        }
        reset_all_globals();
        FileCount count = count_file(c.path);
        ASSERT_EQ(count.atoms, c.atoms);
        read_pdb(c.path.c_str());
        Mol *mol = actualmol;
        ASSERT_TRUE(mol);
        EXPECT_TRUE(recorded('i').empty());
        ASSERT_EQ(mol->natoms, c.atoms);
        EXPECT_EQ(mol->firstatom->ord, c.first_ord);
        EXPECT_EQ(mol->lastatom->coord[0], count.last[0]);
        EXPECT_EQ(mol->lastatom->coord[2], count.last[2]);
        int main = 0, hydrogens = 0, sulphurs = 0, holmium = 0;
        for (const AtoM *a : atoms_of(mol)) {
            main += a->main;
            hydrogens += a->ord == 1;
            sulphurs += a->ord == 16;
            holmium += a->ord == 67;
        }
        EXPECT_EQ(main, c.backbone);
        if (count.hydrogens + count.sulphurs > 0) {
            EXPECT_EQ(hydrogens, count.hydrogens);
            EXPECT_EQ(sulphurs, count.sulphurs);
        }
        EXPECT_EQ(holmium, 0); // 2HKB names 40 hydroxyl hydrogens "HO5'" and "HO3'"
        EXPECT_EQ(mol->firstter, nullptr);
        EXPECT_EQ(mol->firstresidue, nullptr);
        EXPECT_EQ(dynamics.ntotalsteps, 0);
    }
}

TEST_F(ModelTest, ConectRecordsOfARealProteinJoinTheRightAtoms)
{
    std::string path = shared_data("pdb/1bcu.pdb");
    if (!file_present(path)) {
        FAIL() << "not present: " << path;
    }
    // The first two serials of each CONECT record, and where the file puts those atoms.
    std::vector<std::vector<float>> at(3000);
    std::vector<std::pair<int, int>> conect;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, 4, "ATOM") == 0 || line.compare(0, 6, "HETATM") == 0)
            at[std::stoi(line.substr(6, 5))] = {std::stof(line.substr(30, 8)),
                                                std::stof(line.substr(38, 8)),
                                                std::stof(line.substr(46, 8))};
        else if (line.compare(0, 6, "CONECT") == 0 &&
                 std::stoi(line.substr(11, 5)) > std::stoi(line.substr(6, 5)))
            conect.emplace_back(std::stoi(line.substr(6, 5)), std::stoi(line.substr(11, 5)));
    }
    // Four disulfide bridges and five bonds of the ligands, 1.33 to 2.04 A long (computed
    // from the file); by atom order, past the three TER records, they would be 2.5 to 9.5 A.
    ASSERT_EQ(conect.size(), 9u);
    read_pdb(path.c_str());
    Mol *mol = actualmol;
    ASSERT_TRUE(mol);
    for (const std::pair<int, int> &p : conect) {
        SCOPED_TRACE(std::to_string(p.first) + "-" + std::to_string(p.second));
        bool found = false;
        for (const Bond *b = mol->firstbond; b && !found; b = b->next)
            found = std::vector<float>(b->a->coord, b->a->coord + 3) == at[p.first] &&
                    std::vector<float>(b->b->coord, b->b->coord + 3) == at[p.second];
        EXPECT_TRUE(found);
    }
    for (const Bond *b = mol->firstbond; b; b = b->next)
        EXPECT_LT(dist(b->a->coord, b->b->coord), 2.6f);
}

// ---- models as trajectory steps ----

TEST_F(ModelTest, ModelsBecomeStepsAndTheMoleculeShowsTheLast)
{
    // CONECT records after the last model apply to the molecule.
    TempFile file(three_models("CONECT    1   20\nCONECT    2    3\n"));
    readmultipdb(file.path());
    Mol *mol = actualmol;
    ASSERT_TRUE(mol);
    EXPECT_TRUE(recorded('i').empty());
    EXPECT_EQ(mol->natoms, 20);
    EXPECT_EQ(dynamics.ntotalsteps, 3);
    EXPECT_EQ(dynamics.current, 2);
    expect_molecule_shows_last_step(mol);
    EXPECT_EQ(mol->firstatom->coord[1], 2.0f); // the third model
    EXPECT_EQ(dynamics.trajectory[0][19].x, 95.0f);
    EXPECT_EQ(dynamics.trajectory[1][0].y, 1.0f);
    EXPECT_EQ(bond_pairs(mol), (std::vector<std::pair<int, int>>{{1, 20}, {2, 3}}));
    EXPECT_STREQ(mol->filename, file.path());
}

TEST_F(ModelTest, BlocksOfAtomRecordsBecomeStepsWithoutModelRecords)
{
    struct Case {
        const char *what;
        std::string text;
        int steps, atoms;
        float last_y; // y of the molecule's first atom
    };
    const std::string block1 = carbon_chain(3, 1.0f), block2 = carbon_chain(3, 2.0f);
    const Case cases[] = {
        {"blocks separated by END", block1 + "END\n" + block2 + "END\n", 2, 3, 2.0f},
        {"TER, SIGATM, ANISOU and SIGUIJ inside a block",
         carbon_chain(2, 1.0f) + "TER\nSIGATM\n" + atom_record(3, " C  ", 0.0f, 1.0f, 9.0f) +
             "ANISOU\nSIGUIJ\n" + "END\n" + block2,
         2, 3, 2.0f},
        {"an ATOM block, TER, then HETATM",
         block1 + "TER\n" + atom_record("HETATM", 5, " O  ", "HOH", 30.0f, 1.0f, 0.0f), 1, 4, 1.0f},
        // A model opened by MODEL but starting with another record is found as a block.
        {"models with a title line first",
         "MODEL 1\nCOMPND x\n" + block1 + "ENDMDL\nMODEL 2\nCOMPND y\n" + block2 + "ENDMDL\n", 2, 3,
         2.0f},
        {"MODEL records without ENDMDL", "MODEL 1\n" + block1 + "MODEL 2\n" + block2, 2, 3, 2.0f},
        {"one structure", block1, 1, 3, 1.0f},
        // Atom records after the last model are no part of it: the molecule matches the steps.
        {"atom records after the last model",
         "MODEL 1\n" + block1 + "ENDMDL\nMODEL 2\n" + block2 + "ENDMDL\n" +
             atom_record("HETATM", 9, "ZN  ", " ZN", 50.0f, 0.0f, 0.0f),
         2, 3, 2.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(c.text);
        readmultipdb(file.path());
        ASSERT_TRUE(actualmol);
        EXPECT_TRUE(recorded('i').empty());
        EXPECT_EQ(dynamics.ntotalsteps, c.steps);
        EXPECT_EQ(actualmol->natoms, c.atoms);
        expect_molecule_shows_last_step(actualmol);
        EXPECT_EQ(actualmol->firstatom->coord[1], c.last_y);
    }
}

TEST_F(ModelTest, ModelsOfAnotherAtomCountAreRejected)
{
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"second model of 19 atoms", three_models("", 19)},
        {"second model of 21 atoms", three_models("", 21)},
        {"second block of 2 atoms", carbon_chain(3, 0.0f) + "END\n" + carbon_chain(2, 0.0f)},
        // The second model is far larger than the first: it must not run past the step.
        {"second model of 5000 atoms", "MODEL 1\n" + carbon_chain(1, 0.0f) + "ENDMDL\nMODEL 2\n" +
                                           carbon_chain(5000, 0.0f) + "ENDMDL\n"},
        {"an atom record without a position",
         three_models() + "MODEL 4\n" + carbon_chain(19, 0.0f) + "ATOM     20  C\nENDMDL\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        Mol *before = add_mol("kept.pdb");
        add_atom(8, 0.0f, 0.0f, 0.0f);
        TempFile file(c.text);
        readmultipdb(file.path());
        EXPECT_EQ(recorded('i'),
                  std::vector<std::string>{with_path("Error in:\n%s !", file.path())});
        EXPECT_EQ(firstmol, before);
        EXPECT_EQ(before->next, nullptr);
        EXPECT_EQ(actualmol, before);
        EXPECT_EQ(dynamics.ntotalsteps, 0);
        EXPECT_EQ(dynamics.trajectory, nullptr);
    }
}

TEST_F(ModelTest, ReadMultiPdbOfRealFiles)
{
    struct Case {
        std::string path;
        int steps, atoms;
        int covalent; // -1: not checked
    };
    // 2HKB, one model of the DNA duplex CTCGGCGCCATC/GATGGCGCCGAG: bonds = atoms - 2 strands +
    // 60 rings (24 sugars, 24 bases, 12 of them purines with a second ring) = 815.
    const Case cases[] = {
        {test_data("pdb/water_trajectory.pdb"), 5, 3, 2},
        {test_data("pdb/water_trajectory_no_model.pdb"), 5, 3, 2},
        {test_data("pdb/crystal-maker.pdb"), 1, 8, -1},
        {shared_data("pdb/1bcu.pdb"), 1, 2581, -1},  // one block: TER does not end it
        {shared_data("pdb/2hkb.pdb"), 10, 757, 815}, // ten MODEL records, TER inside each
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (!file_present(c.path)) {
            FAIL() << "not present: " << c.path;
        }
        reset_all_globals();
        FileCount count = count_file(c.path);
        ASSERT_EQ(count.atoms, c.steps * c.atoms);
        readmultipdb(c.path.c_str());
        Mol *mol = actualmol;
        ASSERT_TRUE(mol);
        EXPECT_TRUE(recorded('i').empty());
        EXPECT_EQ(mol->natoms, c.atoms);
        EXPECT_EQ(dynamics.ntotalsteps, c.steps);
        expect_molecule_shows_last_step(mol);
        EXPECT_EQ(mol->lastatom->coord[0], count.last[0]);
        EXPECT_EQ(mol->lastatom->coord[1], count.last[1]);
        EXPECT_EQ(mol->lastatom->coord[2], count.last[2]);
        if (c.covalent >= 0) {
            EXPECT_EQ((int)bond_pairs(mol).size(), c.covalent);
        }
    }
}

TEST_F(ModelTest, RealModelsKeepTheirOwnCoordinates)
{
    // Models 1 and 5 of the water trajectory, first atom, as the file writes them.
    readmultipdb(test_data("pdb/water_trajectory.pdb").c_str());
    ASSERT_EQ(dynamics.ntotalsteps, 5);
    EXPECT_EQ(dynamics.trajectory[0][0].x, 3.341f);
    EXPECT_EQ(dynamics.trajectory[0][0].y, 0.264f);
    EXPECT_EQ(dynamics.trajectory[0][2].z, 3.364f);
    EXPECT_EQ(dynamics.trajectory[4][0].x, actualmol->firstatom->coord[0]);
    // The CONECT records of the last model: O-H1 ("1 2 3" takes the first partner), O-H2
    // perceived.
    EXPECT_EQ(bond_pairs(actualmol), (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}}));
}

TEST_F(ModelTest, ReadMultiPdbReplacesTheTrajectoryOfAnEarlierFile)
{
    TempFile first(three_models()), second(carbon_chain(3, 0.0f) + "END\n" + carbon_chain(3, 1.0f));
    readmultipdb(first.path());
    Mol *old = actualmol;
    readmultipdb(second.path());
    ASSERT_TRUE(actualmol);
    EXPECT_NE(actualmol, old);
    EXPECT_EQ(dynamics.ntotalsteps, 2);
    expect_molecule_shows_last_step(actualmol);
    free_mol(actualmol);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
    EXPECT_EQ(dynamics.molecule, nullptr);
}

TEST_F(ModelTest, StepMemoryFailuresAreReported)
{
    struct Case {
        long succeed; // allocations that succeed before one fails
        const char *message;
    };
    // add_mol comes after the steps; step 1 allocates the pointer array and its coordinates,
    // step 2 grows the array first. The models are then read again as blocks.
    const Case cases[] = {{0, "can't allocate dyna pointer\n"},
                          {1, "can't allocate timestep dyna[0]\n"},
                          {2, "can't reallocate dyna pointer\n"},
                          {3, "can't allocate timestep dyna[1]\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        reset_all_globals();
        TempFile file(three_models());
        mem_fail_after(c.succeed);
        readmultipdb(file.path());
        mem_fail_after(-1);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        ASSERT_TRUE(actualmol);
        EXPECT_EQ(dynamics.ntotalsteps, 3);
        expect_molecule_shows_last_step(actualmol);
    }
}

TEST_F(ModelTest, AddPdbStepStoresOneModelAndStopsAtItsEnd)
{
    std::string text = "MODEL 1\n" + carbon_chain(2, 0.0f) + "ENDMDL\nMODEL 2\n" +
                       carbon_chain(2, 4.0f) + "TER\nENDMDL\n";
    TempFile file(text);
    LineReader r;
    ASSERT_TRUE(open_reader(&r, file.path()));
    begin_trajectory();
    EXPECT_EQ(addPDBstep(&r, 8), 2);
    ASSERT_TRUE(read_line(&r));
    EXPECT_STREQ(r.line, "ENDMDL\n");
    long second = (long)text.find("MODEL 2\n") + 8;
    EXPECT_EQ(addPDBstep(&r, second), 2);
    EXPECT_EQ(dynamics.ntotalsteps, 2);
    EXPECT_EQ(dynamics.trajectory[1][1].y, 4.0f);
    // A step from a place without atom records stores nothing.
    EXPECT_EQ(addPDBstep(&r, 0), 0);
    EXPECT_EQ(dynamics.ntotalsteps, 2);
    close_reader(&r);
    begin_trajectory();
}

// ---- hostile files ----

TEST_F(ModelTest, BadPdbFilesAreRefusedWithoutLeavingAMolecule)
{
    struct Case {
        const char *what;
        std::string content;
        const char *single, *multi; // the messages of read_pdb and readmultipdb; %s: the path
    };
    const char binary[] = "\x7f"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\xff\xfe\n\x01";
    const std::string long_junk(5000, 'x');
    const char *no_atoms = "No atoms in\n%s !", *error = "Error in:\n%s !";
    // An atom record that cannot be read leaves read_pdb without atoms; readmultipdb counts it
    // into its model and then fails to read it.
    const Case cases[] = {
        {"empty file", "", no_atoms, no_atoms},
        {"no atom records", "HEADER    X\nREMARK\nCONECT    1    2\nEND\n", no_atoms, no_atoms},
        {"binary", std::string(binary, sizeof binary - 1), no_atoms, no_atoms},
        {"NUL bytes in atom records",
         std::string("ATOM  \0   1  C   UNK A   1       1.000   2.000   3.000\n", 56) +
             std::string("ATOM\0\n", 6),
         no_atoms, error},
        {"truncated atom records", "ATOM\nATOM      1  CA  ALA A   1       1.000\nHETATM", no_atoms,
         error},
        {"bad numbers",
         "ATOM      1  C   UNK A   1       one     two   three\n"
         "ATOM      2  C   UNK A   1         nan   0.000   0.000\n"
         "ATOM      3  C   UNK A   1       1e999   0.000   0.000\n",
         no_atoms, error},
        {"MODEL records without atoms", "MODEL 1\nENDMDL\nMODEL 2\nENDMDL\n", no_atoms, no_atoms},
        // The rest of an over-long line must not come back as a record of its own.
        {"long lines",
         "REMARK " + long_junk + "ATOM      1  C   UNK A   1       1.000   2.000   3.000\n" +
             "ATOM      1  C   UNK A   1 " + long_junk + " 1.0 2.0 3.0\n",
         no_atoms, error},
    };
    for (const Case &c : cases) {
        for (int multi = 0; multi < 2; multi++) {
            SCOPED_TRACE(std::string(c.what) + (multi ? " (multi)" : " (single)"));
            reset_all_globals();
            Mol *before = add_mol("kept.pdb");
            add_atom(8, 0.0f, 0.0f, 0.0f);
            TempFile file(c.content);
            if (multi)
                readmultipdb(file.path());
            else
                read_pdb(file.path());
            EXPECT_EQ(recorded('i'),
                      std::vector<std::string>{with_path(multi ? c.multi : c.single, file.path())});
            EXPECT_EQ(firstmol, before);
            EXPECT_EQ(before->next, nullptr);
            EXPECT_EQ(actualmol, before);
            EXPECT_EQ(dynamics.ntotalsteps, 0);
            EXPECT_EQ(dynamics.trajectory, nullptr);
        }
    }
}

TEST_F(ModelTest, AtomRecordsWithoutAPositionAreSkippedAndCounted)
{
    TempFile file(carbon_chain(2, 0.0f) + "ATOM      3  C   UNK A   1       1.000\n" +
                  "HETATM    4  O   HOH A   1         nan   0.000   0.000\n");
    read_pdb(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 2);
    std::vector<std::string> log = recorded('l');
    EXPECT_NE(std::find(log.begin(), log.end(), "2 atom lines without x y z"), log.end());
}

TEST_F(ModelTest, ReadersReportAPdbFileThatDoesNotOpen)
{
    const char *path = "/nonexistent/dir/none.pdb";
    read_pdb(path);
    readmultipdb(path);
    std::string expected = std::string("Can't open file\n") + path + " !";
    EXPECT_EQ(recorded('i'), (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(firstmol, nullptr);
}

TEST_F(ModelTest, ManyModelsAndLargeModelsReadWhole)
{
    // 1000 models of 2 atoms, and one model of 12000 atoms.
    std::string many;
    for (int m = 0; m < 1000; m++)
        many += "MODEL " + std::to_string(m + 1) + "\n" + carbon_chain(2, (float)m) + "ENDMDL\n";
    TempFile file(many);
    readmultipdb(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(dynamics.ntotalsteps, 1000);
    EXPECT_EQ(actualmol->firstatom->coord[1], 999.0f);

    reset_all_globals();
    std::string large = "MODEL 1\n";
    for (int i = 0; i < 12000; i++)
        large += atom_record(i % 99999 + 1, " C  ", (float)(i % 100) * 3.0f,
                             (float)(i / 100) * 3.0f, 0.0f);
    TempFile big(large + "ENDMDL\n");
    readmultipdb(big.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 12000);
    EXPECT_EQ(dynamics.ntotalsteps, 1);
    expect_molecule_shows_last_step(actualmol);
}
