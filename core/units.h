// core/units.h: the conversion factors between the units files use and the program's own:
// lengths are Ångström everywhere outside the basis-function arithmetic, which works in bohr.
// Readers convert where the number is read; each factor is written here only. A name ending in
// _F is the single-precision factor, for arithmetic kept in float.
#pragma once

constexpr float BOHR_TO_ANGSTROM_F = 0.529177249f;
constexpr double ANGSTROM_TO_BOHR = 1.88972599;
constexpr float ANGSTROM_TO_BOHR_F = 1.88972599f;
