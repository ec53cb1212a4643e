// core/bonds.h: bond perception on the current molecule: covalent bonds from the covalent
// radii on a grid of cells, hydrogen bonds, double and triple bonds from the valences, and the
// per-element atom lists.
#pragma once

#include "core/orvalis.h"

void create_bonds(void);       // the per-element lists, covalent and hydrogen bonds, the box
void find_multiplebonds(void); // raise bond orders where valences allow
// What every reader does with the molecule it built: create_bonds, find_multiplebonds, then
// new_mole(file), which makes it current and shows it.
void finish_new_molecule(const char *file);
void create_Hbonds(void);      // hydrogen bonds alone, old ones removed ("update H-bonds")
void create_h_bonds(void);     // the same as create_Hbonds
void reset_bond_globals(void); // drops any working state of an interrupted perception
