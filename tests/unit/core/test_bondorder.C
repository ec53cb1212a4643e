// tests/unit/core/test_bondorder.C: bond orders from geometry against RDKit's Kekule forms of
// the same molecules (tests/data/bondorders: RDKit-embedded structures with their reference
// table), against Open Babel on a ligand of a crystal structure without hydrogens, and on a
// real Gaussian imidazole and a whole protein.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/bondorder.h"
#include "core/bonds.h"
#include "core/codes.h"
#include "core/orvalis.h"
#include "io/gaussian.h"
#include "io/pdb.h"
#include "io/xyz.h"
#include "tests/support/model_test.h"

namespace
{

int order_of(short type)
{
    return type == BOND_SINGLE ? 1 : type == BOND_DOUBLE ? 2 : type == BOND_TRIPLE ? 3 : 0;
}

// Per-atom sums of the covalent bond orders, in atom order.
std::vector<int> valences(const Mol *mol)
{
    std::map<const AtoM *, int> sum;
    for (const Bond *b = mol->firstbond; b; b = b->next) {
        sum[b->a] += order_of(b->type);
        sum[b->b] += order_of(b->type);
    }
    std::vector<int> out;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        out.push_back(sum[a]);
    return out;
}

int count_type(const Mol *mol, short type)
{
    int n = 0;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        n += b->type == type;
    return n;
}

const AtoM *atom_number(const Mol *mol, int name)
{
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        if (a->name == name)
            return a;
    return nullptr;
}

short type_between(const Mol *mol, int a, int b)
{
    for (const Bond *bond = mol->firstbond; bond; bond = bond->next)
        if ((bond->a->name == a && bond->b->name == b) ||
            (bond->a->name == b && bond->b->name == a))
            return bond->type;
    return 0;
}

} // namespace

TEST_F(ModelTest, BondOrdersAgreeWithRdkitKekuleForms)
{
    // Imidazole, pyridine, the nucleobases, porphine, caffeine, naphthalene, styrene,
    // acetonitrile, acetic acid: a Kekule structure's per-atom bond-order sums are those of
    // every other, so they and the numbers of double and triple bonds are compared.
    std::ifstream table(test_data("bondorders/rdkit_reference.txt"));
    ASSERT_TRUE(table.good());
    std::string line;
    int molecules = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string name, sums;
        int doubles = 0, triples = 0;
        in >> name >> doubles >> triples >> sums;
        SCOPED_TRACE(name);
        std::vector<int> expected;
        std::istringstream s(sums);
        for (std::string v; std::getline(s, v, ',');)
            expected.push_back(std::stoi(v));
        reset_all_globals();
        xyzformat = 0;
        read_xyz(test_data("bondorders/" + name + ".xyz").c_str());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(valences(actualmol), expected);
        EXPECT_EQ(count_type(actualmol, BOND_DOUBLE), doubles);
        EXPECT_EQ(count_type(actualmol, BOND_TRIPLE), triples);
        for (const AtoM *a = actualmol->firstatom; a; a = a->next)
            EXPECT_EQ(a->nbonds, expected[(size_t)a->name - 1]) << "atom " << a->name;
        molecules++;
    }
    EXPECT_EQ(molecules, 12);
}

TEST_F(ModelTest, BondOrdersOfRealStructures)
{
    // Imidazole from Gaussian (N1-H, C2, N3, C4, C5): C2=N3 (1.29 A) and C4=C5 double; the
    // valence rule made only one double bond.
    read_gauss(test_data("gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out").c_str());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(count_type(actualmol, BOND_DOUBLE), 2);
    for (const AtoM *a = actualmol->firstatom; a; a = a->next)
        EXPECT_EQ(a->nbonds, a->ord == 6 ? 4 : a->ord == 7 ? 3 : 1) << "atom " << a->name;

    // Thrombin (1BCU, no hydrogens): Open Babel 3.1 perceives 484 double bonds; ours differ
    // only where resonance or tautomers leave a choice (carboxylates, histidines, arginine)
    // and at tryptophan's NE1, which stays the N-H of indole. No chain carbon (lysine) and no
    // glycine CA gets a double bond.
    reset_all_globals();
    read_pdb(test_data("real/pdb/1bcu.pdb").c_str());
    ASSERT_NE(actualmol, nullptr);
    // 485 with each CONECT pair joined once (479 while nine pairs were joined twice and took
    // valence twice).
    EXPECT_EQ(count_type(actualmol, BOND_DOUBLE), 485);
    EXPECT_EQ(count_type(actualmol, BOND_TRIPLE), 0);
    int carbons_over_four = 0;
    for (const AtoM *a = actualmol->firstatom; a; a = a->next)
        carbons_over_four += a->ord == 6 && a->nbonds > 4;
    EXPECT_EQ(carbons_over_four, 0);
}

TEST_F(ModelTest, ProflavineWithoutHydrogensKeepsItsAminoGroups)
{
    // The PRL ligand of 1BCU alone: seven double bonds in the acridine, as Open Babel finds;
    // the amino nitrogens (C-N 1.35 A) stay single, not imines.
    std::ifstream pdb(test_data("real/pdb/1bcu.pdb"));
    std::string text, line;
    while (std::getline(pdb, line))
        if (line.rfind("HETATM", 0) == 0 && line.substr(17, 3) == "PRL")
            text += line + "\n";
    TempFile ligand(text + "END\n", ".pdb");
    read_pdb(ligand.path());
    ASSERT_NE(actualmol, nullptr);
    ASSERT_EQ(actualmol->natoms, 16);
    EXPECT_EQ(count_type(actualmol, BOND_DOUBLE), 7);
    EXPECT_EQ(type_between(actualmol, 3, 15), BOND_SINGLE);
    EXPECT_EQ(type_between(actualmol, 6, 16), BOND_SINGLE);
    EXPECT_EQ(atom_number(actualmol, 15)->nbonds, 1);
    EXPECT_EQ(pi_bonds_wanted(actualmol, atom_number(actualmol, 15)), 0);
    EXPECT_EQ(pi_bonds_wanted(actualmol, atom_number(actualmol, 13)), 1);
}
