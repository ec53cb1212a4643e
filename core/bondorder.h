// core/bondorder.h: bond orders of conjugated and aromatic systems from the geometry. Each atom
// is given the number of pi bonds it needs (its usual valence less its neighbours, unless its
// angles or its one bond's length say it is saturated and hydrogens are missing); a maximum
// matching over the bonds between such atoms, shortest bonds first, then places the double and
// triple bonds, so rings get a valid Kekule structure (imidazole's C=N and C=C, benzene's
// alternating bonds, a porphyrin's eleven).
#pragma once

#include "core/orvalis.h"

#define BOND_RULE_VALENCE   0 // the valence rule: a bond is multiple while both atoms have room
#define BOND_RULE_CONJUGATE 1 // the matching of this unit (the default)

extern int bond_order_rule; // BOND_RULE_CONJUGATE

// The pi bonds atom `a` of `mol` takes part in, from its element, neighbours and geometry.
int pi_bonds_wanted(const Mol *mol, const AtoM *a);
// Sets the covalent bonds of mol (all single on entry) to their perceived orders and adds them
// to each atom's nbonds.
void perceive_bond_orders(Mol *mol);
// The current molecule's covalent bonds made single again and their orders perceived by the
// rule now chosen (the bond dialog's "bond orders").
void reperceive_bond_orders(void);
