// io/selectors.h: the text of the orbital and frequency selectors' lists and the orbital or
// vibration a line of them stands for. Lists are null-terminated arrays of texts from
// core/alloc.h, released with free_lines.
#pragma once

#include <string>
#include <vector>

struct Mol;

// One line per orbital, "    %3d   %10.5f          %5.3f  %s" (number = index + firstOrbital,
// eigenvalue, occupation, symmetry label); with separate alpha and beta orbitals two per
// orbital, "%3d alpha   %10.5f          %5.3f  %s" and "    beta    %10.5f          %5.3f  %s".
// Null (and *nlines 0) when `mol` has no orbitals or memory runs out; the information box then
// says "Can't allocate string-pointer" or "Can't allocate selector-string".
char **orbital_lines(const Mol *mol, int *nlines);
// The orbital index of list line `line`, *beta set for the beta line of a pair; -1 for a line
// outside the list.
int orbital_of_line(const Mol *mol, int line, int *beta);

// One line per vibration, "    %3d   %12.2f   %s" (number from 1, wave number, symmetry label);
// null as for orbital_lines.
char **frequency_lines(const Mol *mol, int *nlines);
// The vibration index of list line `line`; -1 for a line outside the list.
int vibration_of_line(const Mol *mol, int line);

// Releases a list and its texts; null is fine.
void free_lines(char **lines);

// The summary the "info" button shows: file, formula (Hill order), atoms, bonds, charge,
// multiplicity, the SCF energy and the dipole when read, basis functions and orbitals.
// "No molecule loaded" alone when mol is null.
std::vector<std::string> molecule_info_lines(const Mol *mol);
// The formula in Hill order: C, then H, then the other elements alphabetically ("C3H4N2").
std::string hill_formula(const Mol *mol);
