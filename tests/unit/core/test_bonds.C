// Bond perception: covalent bonds from the radii, hydrogen bonds, bond orders, the cell grid on
// sparse and hostile input, and the calculation box it fits.
#include "core/bonds.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/alloc.h"
#include "core/bondorder.h"
#include "core/box.h"
#include "core/orvalis.h"
#include "tests/support/model_test.h"

namespace
{

struct Placed {
    int ord;
    float x, y, z;
};

Mol *molecule(const std::vector<Placed> &atoms)
{
    Mol *mol = add_mol("test.xyz");
    for (const Placed &p : atoms)
        add_atom(p.ord, p.x, p.y, p.z);
    return mol;
}

int count_bonds(const Mol *mol, short type)
{
    int n = 0;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        n += b->type == type;
    return n;
}

int list_length(const Mol *mol)
{
    int n = 0;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        n++;
    return n;
}

std::set<std::pair<int, int>> bonded_pairs(const Mol *mol, bool hydrogen)
{
    std::set<std::pair<int, int>> pairs;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        if ((b->type == BOND_HYDROGEN) == hydrogen)
            pairs.insert({std::min(b->a->name, b->b->name), std::max(b->a->name, b->b->name)});
    return pairs;
}

AtoM *atom_named(const Mol *mol, int name)
{
    for (AtoM *a = mol->firstatom; a; a = a->next)
        if (a->name == name)
            return a;
    return nullptr;
}

bool logged(const char *text)
{
    for (const std::string &line : recorded('l'))
        if (line == text)
            return true;
    return false;
}

const float OH = 0.9572f;
const float HOH_HALF = 104.52f / 2 * (float)M_PI / 180;

// One water molecule at (x, y, z), its bisector along `dir` (+1 or -1 on x).
void add_water(std::vector<Placed> *atoms, float x, float y, float z, float dir = 1.0f)
{
    atoms->push_back({8, x, y, z});
    atoms->push_back({1, x + dir * OH * cosf(HOH_HALF), y + OH * sinf(HOH_HALF), z});
    atoms->push_back({1, x + dir * OH * cosf(HOH_HALF), y - OH * sinf(HOH_HALF), z});
}

// Donor water with one O-H along +x, and an acceptor oxygen `gap` beyond that hydrogen whose
// hydrogens point away (angles at the acceptor near 128 degrees) or back (near 52).
std::vector<Placed> water_dimer(float gap, bool hydrogens_away = true)
{
    std::vector<Placed> atoms = {
        {8, 0, 0, 0}, {1, OH, 0, 0}, {1, OH * cosf(2 * HOH_HALF), OH * sinf(2 * HOH_HALF), 0}};
    add_water(&atoms, OH + gap, 0.0f, 0.0f, hydrogens_away ? 1.0f : -1.0f);
    return atoms;
}

std::vector<Placed> benzene(bool hydrogens)
{
    std::vector<Placed> atoms;
    for (int i = 0; i < 6; i++) {
        float t = (float)M_PI / 3 * i;
        atoms.push_back({6, 1.39f * cosf(t), 1.39f * sinf(t), 0});
    }
    if (hydrogens)
        for (int i = 0; i < 6; i++) {
            float t = (float)M_PI / 3 * i;
            atoms.push_back({1, 2.48f * cosf(t), 2.48f * sinf(t), 0});
        }
    return atoms;
}

// Waters on a jittered cubic lattice, `spacing` apart.
std::vector<Placed> water_lattice(int n, float spacing)
{
    std::vector<Placed> atoms;
    unsigned seed = 12345;
    auto jitter = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) % 1000) / 1000.0f - 0.5f;
    };
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++)
                add_water(&atoms, i * spacing + 0.3f * jitter(), j * spacing + 0.3f * jitter(),
                          k * spacing + 0.3f * jitter(), jitter() < 0 ? -1.0f : 1.0f);
    return atoms;
}

// Every pair within the sum of the radii, found by comparing all pairs.
std::set<std::pair<int, int>> all_pairs_within_radii(const Mol *mol)
{
    std::set<std::pair<int, int>> pairs;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        for (const AtoM *b = a->next; b; b = b->next)
            if (dist(a->coord, b->coord) <= element[a->ord].coval + element[b->ord].coval)
                pairs.insert({a->name, b->name});
    return pairs;
}

} // namespace

TEST_F(ModelTest, WaterHasTwoBondsAndFitsTheBox)
{
    std::vector<Placed> atoms;
    add_water(&atoms, 1.0f, 2.0f, 3.0f);
    Mol *mol = molecule(atoms);
    create_bonds();
    find_multiplebonds();
    EXPECT_EQ(mol->nbonds, 2);
    EXPECT_EQ(count_bonds(mol, BOND_SINGLE), 2);
    EXPECT_EQ(mol->n_h_bonds, 0);
    EXPECT_EQ(mol->firstatom->nbonds, 2);
    EXPECT_EQ(mol->firstbond->a, mol->firstatom);
    EXPECT_EQ(mol->lastbond->a, mol->firstatom);
    // The box encloses the atoms with 1.5 A to spare and is left fitted, not shrunk.
    EXPECT_FLOAT_EQ(box.x1, 1.0f - 1.5f);
    EXPECT_FLOAT_EQ(box.x2, atoms[1].x + 1.5f);
    EXPECT_FLOAT_EQ(box.y1, atoms[2].y - 1.5f);
    EXPECT_FLOAT_EQ(box.z2, 3.0f + 1.5f);
    EXPECT_FLOAT_EQ(box.cubesize, 0.1f); // a small molecule: 0.1 A, smooth surfaces
    // One list per element, in order of appearance.
    ASSERT_NE(mol->firstAtomType, nullptr);
    EXPECT_EQ(mol->firstAtomType->ord, 8);
    EXPECT_EQ(mol->firstAtomType->natoms, 1);
    ASSERT_NE(mol->firstAtomType->next, nullptr);
    EXPECT_EQ(mol->firstAtomType->next->ord, 1);
    EXPECT_EQ(mol->firstAtomType->next->natoms, 2);
    EXPECT_TRUE(recorded('l').empty());
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(ModelTest, BenzeneRingsAlternate)
{
    // The valence rule makes a ring without hydrogens all triple and single; the matching
    // gives it the alternating double bonds of its 120-degree angles.
    struct Case {
        int rule;
        bool hydrogens;
        int bonds, single, multiple;
        short kind;
    };
    const Case cases[] = {{BOND_RULE_VALENCE, true, 12, 9, 3, BOND_DOUBLE},
                          {BOND_RULE_VALENCE, false, 6, 3, 3, BOND_TRIPLE},
                          {BOND_RULE_CONJUGATE, true, 12, 9, 3, BOND_DOUBLE},
                          {BOND_RULE_CONJUGATE, false, 6, 3, 3, BOND_DOUBLE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << " " << c.hydrogens);
        reset_all_globals();
        bond_order_rule = c.rule;
        Mol *mol = molecule(benzene(c.hydrogens));
        create_bonds();
        find_multiplebonds();
        EXPECT_EQ(mol->nbonds, c.bonds);
        EXPECT_EQ(count_bonds(mol, BOND_SINGLE), c.single);
        EXPECT_EQ(count_bonds(mol, c.kind), c.multiple);
        // Alternation: each carbon has exactly one multiple bond and a full valence.
        for (AtoM *a = mol->firstatom; a && a->ord == 6; a = a->next) {
            int multiple = 0;
            for (const Bond *b = mol->firstbond; b; b = b->next)
                multiple += (b->a == a || b->b == a) && b->type == c.kind;
            EXPECT_EQ(multiple, 1) << "carbon " << a->name;
            EXPECT_EQ(a->nbonds, c.kind == BOND_TRIPLE || c.hydrogens ? 4 : 3)
                << "carbon " << a->name;
        }
    }
    bond_order_rule = BOND_RULE_CONJUGATE;
}

TEST_F(ModelTest, EthyneGetsATripleBondAndMethaneNoHydrogenPair)
{
    Mol *mol = molecule({{1, -1.66f, 0, 0}, {6, -0.60f, 0, 0}, {6, 0.60f, 0, 0}, {1, 1.66f, 0, 0}});
    create_bonds();
    find_multiplebonds();
    EXPECT_EQ(mol->nbonds, 3);
    EXPECT_EQ(count_bonds(mol, BOND_TRIPLE), 1);
    EXPECT_EQ(count_bonds(mol, BOND_SINGLE), 2);
    AtoM *c1 = atom_named(mol, 2);
    for (const Bond *b = mol->firstbond; b; b = b->next)
        if (b->type == BOND_TRIPLE) {
            EXPECT_TRUE((b->a == c1 && b->b->name == 3) || (b->b == c1 && b->a->name == 3));
        }

    reset_all_globals();
    const float h = 1.09f / sqrtf(3.0f); // H...H 1.78 A
    mol = molecule({{6, 0, 0, 0}, {1, h, h, h}, {1, -h, -h, h}, {1, -h, h, -h}, {1, h, -h, -h}});
    create_bonds();
    find_multiplebonds();
    EXPECT_EQ(mol->nbonds, 4);
    EXPECT_EQ(count_bonds(mol, BOND_SINGLE), 4);
    EXPECT_EQ(mol->firstatom->nbonds, 4);
}

TEST_F(ModelTest, PropaneEndsAreNotBonded)
{
    // C-C 1.53 A, C-C-C 112 degrees: C1...C3 2.54 A.
    float t = 56.0f * (float)M_PI / 180;
    Mol *mol = molecule({{6, -1.53f * sinf(t), -1.53f * cosf(t), 0},
                         {6, 0, 0, 0},
                         {6, 1.53f * sinf(t), -1.53f * cosf(t), 0}});
    create_bonds();
    EXPECT_EQ(mol->nbonds, 2);
    EXPECT_EQ(bonded_pairs(mol, false), (std::set<std::pair<int, int>>{{1, 2}, {2, 3}}));
}

TEST_F(ModelTest, AtomsAtExactlyTheSumOfTheRadiiAreBonded)
{
    float sum = element[6].coval + element[6].coval;
    Mol *mol = molecule({{6, 0, 0, 0},
                         {6, sum, 0, 0},
                         {6, 3 * sum, 0, 0},
                         {6, 3 * sum + std::nextafter(sum, 100.0f), 0, 0}});
    create_bonds();
    EXPECT_EQ(bonded_pairs(mol, false), (std::set<std::pair<int, int>>{{1, 2}}));
}

TEST_F(ModelTest, OneAtomOrRadiusZeroGivesNoBondsAndNoMessage)
{
    Mol *mol = molecule({{6, 0, 0, 0}});
    create_bonds();
    find_multiplebonds();
    EXPECT_EQ(mol->nbonds, 0);
    reset_all_globals();
    mol = molecule({{0, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 1.0f, 0, 0}}); // dummy atoms
    create_bonds();
    EXPECT_EQ(mol->nbonds, 0);
    EXPECT_TRUE(recorded_messages().empty());
}

TEST_F(ModelTest, AHydrogenBetweenTwoAtomsTakesTheFirstOnly)
{
    // H 1.0 A from two carbons: the first found in the scan gets it, whichever comes first
    // in the atom list.
    const std::vector<Placed> orders[] = {
        {{6, 0, 0, 0}, {6, 2.0f, 0, 0}, {1, 1.0f, 0, 0}},
        {{1, 1.0f, 0, 0}, {6, 0, 0, 0}, {6, 2.0f, 0, 0}},
    };
    for (const std::vector<Placed> &atoms : orders) {
        reset_all_globals();
        Mol *mol = molecule(atoms);
        create_bonds();
        int h_name = atoms[0].ord == 1 ? 1 : 3;
        AtoM *h = atom_named(mol, h_name);
        EXPECT_EQ(h->nbonds, 1) << "hydrogen listed as atom " << h_name;
        EXPECT_EQ(mol->nbonds, 1);
    }
}

TEST_F(ModelTest, WaterDimerHasOneStraightHydrogenBond)
{
    struct Case {
        float gap;
        bool away;
        int h_bonds;
    };
    const Case cases[] = {{2.0f, true, 1}, {1.8f, true, 1}, {2.5f, true, 0}, {2.0f, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gap);
        SCOPED_TRACE(c.away);
        reset_all_globals();
        Mol *mol = molecule(water_dimer(c.gap, c.away));
        create_bonds();
        find_multiplebonds();
        EXPECT_EQ(count_bonds(mol, BOND_SINGLE), 4);
        EXPECT_EQ(mol->n_h_bonds, c.h_bonds);
        EXPECT_EQ(count_bonds(mol, BOND_HYDROGEN), c.h_bonds);
        EXPECT_EQ(mol->nbonds, 4 + c.h_bonds);
        EXPECT_EQ(list_length(mol), mol->nbonds);
        // Hydrogen bonds use no valence.
        for (AtoM *a = mol->firstatom; a; a = a->next)
            EXPECT_EQ(a->nbonds, a->ord == 8 ? 2 : 1);
        if (c.h_bonds) {
            EXPECT_EQ(bonded_pairs(mol, true), (std::set<std::pair<int, int>>{{2, 4}}));
        }
    }
}

TEST_F(ModelTest, HydrogenBondsAreFoundAgainWithoutDoubling)
{
    Mol *mol = molecule(water_dimer(2.0f));
    create_bonds();
    ASSERT_EQ(mol->n_h_bonds, 1);
    create_Hbonds();
    create_h_bonds();
    EXPECT_EQ(mol->n_h_bonds, 1);
    EXPECT_EQ(mol->nbonds, 5);
    EXPECT_EQ(list_length(mol), 5);
    max_h_bond = 1.9f;
    create_Hbonds();
    EXPECT_EQ(mol->n_h_bonds, 0);
    EXPECT_EQ(mol->nbonds, 4);
    EXPECT_EQ(list_length(mol), 4);
    EXPECT_EQ(mol->lastbond->next, nullptr);
    EXPECT_NE(mol->lastbond->type, BOND_HYDROGEN);
    min_h_angle = 150.0f;
    max_h_bond = 2.3f;
    create_Hbonds();
    EXPECT_EQ(mol->n_h_bonds, 0); // the angles at the acceptor are near 128 degrees
}

TEST_F(ModelTest, AHydrogenBondNeverBecomesAMultipleBond)
{
    // An OH radical and a free hydrogen 2.0 A beyond its oxygen: both ends of the hydrogen
    // bond have free valence.
    Mol *mol = molecule({{8, 0, 0, 0}, {1, -0.97f, 0, 0}, {1, 2.0f, 0, 0}});
    create_bonds();
    ASSERT_EQ(mol->n_h_bonds, 1);
    find_multiplebonds();
    EXPECT_EQ(count_bonds(mol, BOND_HYDROGEN), 1);
    EXPECT_EQ(count_bonds(mol, BOND_DOUBLE), 0);
    EXPECT_EQ(atom_named(mol, 3)->nbonds, 0);
    EXPECT_EQ(atom_named(mol, 1)->nbonds, 1);
}

TEST_F(ModelTest, GridFindsWhatComparingAllPairsFinds)
{
    // A dense box, and the same number of waters strung out 60 A apart, where the cells are
    // widened to keep their number bounded.
    const std::vector<Placed> layouts[] = {water_lattice(5, 2.9f), water_lattice(5, 60.0f)};
    for (const std::vector<Placed> &atoms : layouts) {
        reset_all_globals();
        Mol *mol = molecule(atoms);
        create_bonds();
        EXPECT_EQ(bonded_pairs(mol, false), all_pairs_within_radii(mol));
        EXPECT_EQ(mol->nbonds - mol->n_h_bonds, 250);
        EXPECT_TRUE(recorded('l').empty());
    }
}

TEST_F(ModelTest, DistantAtomsNeedNoHugeGrid)
{
    // Without a bound on the cells, the diagonal of 2e4 A would ask for 10^12 of them.
    for (float far : {1000.0f, 2e4f}) {
        SCOPED_TRACE(far);
        reset_all_globals();
        Mol *mol = molecule({{1, 0, 0, 0},
                             {1, 0.74f, 0, 0},
                             {1, far, far, far},
                             {1, far + 0.74f, far, far},
                             {8, far / 2, 0, far}});
        create_bonds();
        EXPECT_EQ(bonded_pairs(mol, false), (std::set<std::pair<int, int>>{{1, 2}, {3, 4}}));
        EXPECT_FALSE(logged("too many cubes, retrying"));
        EXPECT_TRUE(recorded('i').empty());
        EXPECT_FLOAT_EQ(box.x2, far + 0.74f + 1.5f);
    }
}

TEST_F(ModelTest, CoordinatesThatAreNotNumbersAreRefused)
{
    box.x1 = 42.0f;
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float value : bad) {
        reset_all_globals();
        box.x1 = 42.0f;
        std::vector<Placed> atoms;
        add_water(&atoms, 0, 0, 0);
        atoms.push_back({1, 5.0f, value, 0.0f});
        Mol *mol = molecule(atoms);
        create_bonds();
        find_multiplebonds();
        create_Hbonds();
        EXPECT_EQ(mol->nbonds, 0);
        EXPECT_EQ(mol->firstbond, nullptr);
        EXPECT_EQ(box.x1, 42.0f); // the box stays as it was
        std::vector<std::string> info = recorded('i');
        ASSERT_EQ(info.size(), 2u);
        EXPECT_EQ(info[0], "can't find bonds:\nsome atom coordinates are not numbers");
        EXPECT_TRUE(logged("atom coordinates not finite:"));
    }
}

TEST_F(ModelTest, TheBoxSpacingKeepsTheLongestAxisWithinEightyNodes)
{
    // 0.1 A until the longest side passes 7.9 A, then that side has 80 nodes.
    struct Case {
        float x, y, z; // the box's sides
        float spacing;
    };
    const Case cases[] = {{3.0f, 4.5f, 4.0f, 0.1f},
                          {7.9f, 1.0f, 1.0f, 0.1f},
                          {1.0f, 15.8f, 1.0f, 0.2f},
                          {50.0f, 60.0f, 79.0f, 1.0f}};
    for (const Case &c : cases) {
        Box b = {};
        b.x2 = c.x, b.y2 = c.y, b.z2 = c.z;
        const float s = smooth_spacing(&b);
        EXPECT_NEAR(s, c.spacing, 1e-6f);
        EXPECT_LE(std::ceil(std::fmax(c.x, std::fmax(c.y, c.z)) / s - 1e-4f) + 1, 80);
    }
}

TEST_F(ModelTest, NoMoleculeOrNoAtomsIsHarmless)
{
    box.x1 = 7.0f;
    create_bonds();
    find_multiplebonds();
    create_Hbonds();
    create_box();
    reset_box();
    Mol *mol = add_mol("empty.xyz");
    create_bonds();
    find_multiplebonds();
    create_Hbonds();
    create_box();
    EXPECT_EQ(mol->nbonds, 0);
    EXPECT_EQ(mol->firstAtomType, nullptr);
    EXPECT_EQ(box.x1, 7.0f);
    EXPECT_TRUE(recorded_messages().empty());
}

TEST_F(ModelTest, PerceivingAgainKeepsOneListPerElement)
{
    std::vector<Placed> atoms;
    add_water(&atoms, 0, 0, 0);
    Mol *mol = molecule(atoms);
    create_bonds();
    create_bonds();
    ASSERT_NE(mol->firstAtomType, nullptr);
    EXPECT_EQ(mol->firstAtomType->natoms, 1);
    EXPECT_EQ(mol->firstAtomType->next->natoms, 2);
    EXPECT_EQ(mol->firstAtomType->next->next, nullptr);
}

TEST_F(ModelTest, FailedAllocationsOfTheCells)
{
    // Allocations before the cells: a type record and list slot for oxygen, the same for
    // hydrogen, one more slot for the second hydrogen.
    const long before_cells = 5;
    std::vector<Placed> atoms;
    add_water(&atoms, 0, 0, 0);
    Mol *mol = molecule(atoms);
    mem_fail_after(before_cells);
    create_bonds();
    mem_fail_after(-1);
    EXPECT_TRUE(logged("too many cubes, retrying"));
    EXPECT_EQ(mol->nbonds, 2);
    EXPECT_FLOAT_EQ(box.x1, -1.5f); // restored after the shrinking

    // The atoms of the cells, allocated right after the cell index.
    reset_all_globals();
    mol = molecule(atoms);
    mem_fail_after(before_cells + 1);
    create_bonds();
    mem_fail_after(-1);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"no place for ac->a"});
    EXPECT_EQ(mol->nbonds, 0);
    EXPECT_FLOAT_EQ(box.x1, -1.5f);
}
