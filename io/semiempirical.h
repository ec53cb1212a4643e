// io/semiempirical.h: printed outputs of approximate molecular-orbital programs whose orbitals
// run over minimal Slater bases: MOS (built-in PM3 exponents) and ZINDO (the exponents of its AO
// table) and PRDDO (the exponents of its atom table, printed in column positions).
#pragma once

// Each reads its output into a new molecule; every failure ends in a message.
void read_mos(const char *path);
void read_zindo(const char *path);
void read_prddo(const char *path);
void reset_semiempirical_state(void); // forgets the read in progress (start-up and tests)
