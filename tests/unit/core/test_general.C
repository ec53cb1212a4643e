// The molecule list: picking names, bond-order bookkeeping, releasing molecules, the
// coordinate backup and the triangular matrices.
#include "core/alloc.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "tests/support/model_test.h"

namespace
{

Mol *three_atoms(void)
{
    Mol *mol = add_mol("/data/water.xyz");
    add_atom(8, 0.0f, 0.0f, 0.0f);
    add_atom(1, 0.96f, 0.0f, 0.0f);
    add_atom(1, -0.24f, 0.93f, 0.0f);
    return mol;
}

Bond *bond_between(AtoM *a, AtoM *b, short type)
{
    actualmol->nbonds++;
    if (type == BOND_HYDROGEN)
        actualmol->n_h_bonds++;
    Bond *bond = add_bond(a, b);
    if (type == BOND_HYDROGEN) {
        // Hydrogen bonds do not count in the atoms' bond orders.
        a->nbonds--;
        b->nbonds--;
    }
    bond->type = type;
    return bond;
}

} // namespace

TEST_F(ModelTest, AtomsAndBondsAreNamedInCreationOrder)
{
    Mol *mol = three_atoms();
    EXPECT_EQ(mol->firstatom->name, 1);
    EXPECT_EQ(mol->lastatom->name, mol->natoms);
    AtoM *o = mol->firstatom, *h1 = o->next, *h2 = h1->next;
    EXPECT_EQ(bond_between(o, h1, BOND_SINGLE)->name, 4);
    EXPECT_EQ(bond_between(o, h2, BOND_SINGLE)->name, 5);
    EXPECT_EQ(o->nbonds, 2);
}

TEST_F(ModelTest, CountsHoldMoreThanSixteenBits)
{
    Mol *mol = add_mol(nullptr);
    for (int i = 0; i < 40000; i++)
        add_atom(6, (float)i, 0.0f, 0.0f);
    EXPECT_EQ(mol->natoms, 40000);
    EXPECT_EQ(mol->lastatom->name, 40000);
}

TEST_F(ModelTest, BondKindChangesMoveBondOrders)
{
    Mol *mol = three_atoms();
    AtoM *o = mol->firstatom, *h1 = o->next;
    Bond *bond = bond_between(o, h1, BOND_SINGLE);
    modify_bond_type(BOND_TRIPLE, bond);
    EXPECT_EQ(o->nbonds, 3);
    EXPECT_EQ(h1->nbonds, 3);
    modify_bond_type(BOND_HYDROGEN, bond);
    EXPECT_EQ(o->nbonds, 0);
    EXPECT_EQ(mol->n_h_bonds, 1);
    modify_bond_type(BOND_DOUBLE, bond);
    EXPECT_EQ(o->nbonds, 2);
    EXPECT_EQ(mol->n_h_bonds, 0);
    modify_bond_type(BOND_TRIPLE, bond);
    rem_bond_from_list(bond);
    EXPECT_EQ(o->nbonds, 0);
    EXPECT_EQ(h1->nbonds, 0);
    EXPECT_EQ(mol->nbonds, 0);
    EXPECT_EQ(mol->firstbond, nullptr);
    EXPECT_EQ(mol->lastbond, nullptr);
}

TEST_F(ModelTest, RemovingAHydrogenBondLeavesTheAtomsAlone)
{
    Mol *mol = three_atoms();
    AtoM *o = mol->firstatom, *h1 = o->next, *h2 = h1->next;
    Bond *covalent = bond_between(o, h1, BOND_SINGLE);
    Bond *hbond = bond_between(o, h2, BOND_HYDROGEN);
    rem_bond_from_list(hbond);
    EXPECT_EQ(mol->nbonds, 1);
    EXPECT_EQ(mol->n_h_bonds, 0);
    EXPECT_EQ(o->nbonds, 1);
    EXPECT_EQ(h2->nbonds, 0);
    EXPECT_EQ(mol->lastbond, covalent);
}

TEST_F(ModelTest, FreeMolChoosesTheFirstMoleculeAndItsSurface)
{
    Mol *only = three_atoms();
    free_mol(only);
    EXPECT_EQ(firstmol, nullptr);
    EXPECT_EQ(actualmol, nullptr);
    EXPECT_EQ(actualsurf, nullptr);

    Mol *first = three_atoms();
    Surface *s = (Surface *)mem_calloc(1, sizeof(Surface));
    first->firstsurf = first->lastsurf = s;
    Mol *second = three_atoms();
    Mol *third = three_atoms();
    EXPECT_EQ(actualsurf, nullptr) << "a new molecule has no current surface";
    actualmol = second;
    free_mol(second);
    EXPECT_EQ(actualmol, first);
    EXPECT_EQ(actualsurf, s);
    EXPECT_EQ(first->next, third);
}

TEST_F(ModelTest, FreeMolReleasesTheTrajectoryAndBackupOfItsMolecule)
{
    Mol *mol = three_atoms();
    ASSERT_EQ(save_coords(mol), 1);
    dynamics.molecule = mol;
    dynamics.trajectory = (Vector **)mem_calloc(1, sizeof(Vector *));
    dynamics.trajectory[0] = (Vector *)mem_calloc(3, sizeof(Vector));
    dynamics.ntotalsteps = 1;
    mol->n_frequencies = 1;
    mol->vibration = (Vibration *)mem_calloc(1, sizeof(Vibration));
    actualvib = mol->vibration;
    free_mol(mol);
    EXPECT_EQ(dynamics.trajectory, nullptr);
    EXPECT_EQ(dynamics.molecule, nullptr);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
    EXPECT_EQ(coord_backup, nullptr);
    EXPECT_EQ(actualvib, nullptr);
}

TEST_F(ModelTest, CoordinateBackupKeepsTheFirstCopyAndItsOwner)
{
    Mol *mol = three_atoms();
    ASSERT_EQ(save_coords(mol), 1);
    mol->firstatom->coord[0] = 5.0f;
    ASSERT_EQ(save_coords(mol), 1); // keeps the first backup
    Mol *other = three_atoms();
    restore_coords(other); // not the owner: nothing happens
    EXPECT_NE(coord_backup, nullptr);
    EXPECT_FLOAT_EQ(other->firstatom->coord[0], 0.0f);
    restore_coords(mol);
    EXPECT_FLOAT_EQ(mol->firstatom->coord[0], 0.0f);
    EXPECT_EQ(coord_backup, nullptr);
    mol->firstatom->coord[0] = 2.0f;
    restore_coords(mol); // no backup: atoms stay
    EXPECT_FLOAT_EQ(mol->firstatom->coord[0], 2.0f);
}

TEST_F(ModelTest, SaveCoordsReportsAFailedAllocation)
{
    Mol *mol = three_atoms();
    mem_fail_after(0);
    EXPECT_EQ(save_coords(mol), 0);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"Can't allocate vector-backup"});
}

TEST_F(ModelTest, TriangularMatrixRowsStartAtTriangularNumbers)
{
    float **m = (float **)alloc_trimat(3, sizeof(float));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[1] - m[0], 1);
    EXPECT_EQ(m[2] - m[0], 3);
    m[2][2] = 1.0f; // the sixth and last element
    free_trimat((void **)m);
    EXPECT_EQ(alloc_trimat(0, 4), nullptr);
}

TEST_F(ModelTest, OrbitalArraysShrinkButNeverGrow)
{
    MolecularOrbital *orb = allocOrbital(4, 3, WF_GAUSSIAN);
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb[3].flag, WF_GAUSSIAN);
    EXPECT_EQ(orb[2].coefficient[2], 0.0);
    EXPECT_EQ(reallocOrbital(orb, 4, 4), orb);
    orb = reallocOrbital(orb, 2, 4);
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(reallocOrbital(orb, 3, 2), nullptr);
    free_mo(orb, 2);
    mem_fail_after(2); // the array and one coefficient block, then a failure
    EXPECT_EQ(allocOrbital(3, 5, WF_GAUSSIAN), nullptr);
}

TEST_F(ModelTest, NewMoleLogsNameCountsAndMass)
{
    Mol *mol = three_atoms();
    bond_between(mol->firstatom, mol->firstatom->next, BOND_SINGLE);
    bond_between(mol->firstatom, mol->lastatom, BOND_SINGLE);
    new_mole(mol->filename);
    std::vector<std::string> log = recorded('l');
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "water.xyz");
    EXPECT_EQ(log[1], "3 atoms and 2 bonds");
    EXPECT_EQ(log[2], "total mass = 18.02");
}

TEST_F(ModelTest, LogKeepsFiftyLinesOfTwentyNineCharacters)
{
    logprint("0123456789012345678901234567890123456789");
    EXPECT_STREQ(logstack[0], "01234567890123456789012345678");
    EXPECT_EQ(log_first_shown(), 43) << "(0 + 1 - 8) mod 50, never negative";
    for (int i = 0; i < 50; i++)
        log_printf("line %d", i);
    EXPECT_EQ(stacknr, 1);
    EXPECT_STREQ(logstack[0], "line 49");
    EXPECT_STREQ(logstack[1], "line 0");
    logscroll = logsize - 50;
    EXPECT_EQ(log_first_shown(), 1) << "scrolled back, the oldest line comes first";
    logprint("new");
    EXPECT_EQ(logscroll, 0);
}
