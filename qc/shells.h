// qc/shells.h: the one description of contracted Gaussian shells: their kinds, the order and
// angular factors of their functions, the monomials x^a y^b z^c each function is made of, and
// the values of a shell's functions at a point. The point evaluators, the fast grid path, the
// overlap integrals and the readers all take a shell from here.
//
// A kind's value is the number of its functions, the code records store in Shell::n_base.
// Function order inside a shell (the order of every coefficient vector):
//   SHELL_S    s
//   SHELL_P    x, y, z
//   SHELL_SP   s, x, y, z (s from coeff, p from coeff2)
//   SHELL_D5   (2z2-x2-y2), xz, yz, (x2-y2), xy                 m = 0, +1, -1, +2, -2
//   SHELL_D6   x2, y2, z2, xy, xz, yz
//   SHELL_F7   z(5z2-3r2), x(5z2-r2), y(5z2-r2), z(x2-y2), xyz, x3-3xy2, 3x2y-y3
//   SHELL_F10  x3, y3, z3, x2y, x2z, xy2, y2z, xz2, yz2, xyz
//   SHELL_G9, SHELL_H11  real solid harmonics, m = 0, +1, -1, +2, -2, ... +l, -l (the pure
//              order of Molden files and of Gaussian), each normalised
//   SHELL_G15  x4, y4, z4, x3y, x3z, xy3, y3z, xz3, yz3, x2y2, x2z2, y2z2, x2yz, xy2z, xyz2
//              (the Molden order)
//   SHELL_H21  x^a y^b z^c with a falling from 5, then b falling (x5, x4y, x4z, x3y2, x3yz,
//              x3z2, x2y3, ... z5)
// The radial part of every shell is normalised for a component whose powers are all 0 or 1
// (s, x, xy, xyz; see normalize_gaussians); each component then carries the factor
// 1 / sqrt((2a-1)!! (2b-1)!! (2c-1)!!), and a solid harmonic the factors that normalise it.
// Readers map the order of their file onto this one (shell_order_from).
#pragma once

#include <cmath>

enum ShellKind {
    SHELL_NONE = 0,
    SHELL_S = 1,
    SHELL_P = 3,
    SHELL_SP = 4,
    SHELL_D5 = 5,
    SHELL_D6 = 6,
    SHELL_F7 = 7,
    SHELL_G9 = 9,
    SHELL_F10 = 10,
    SHELL_H11 = 11,
    SHELL_G15 = 15,
    SHELL_H21 = 21,
};

// The highest angular momentum any shell kind has (h).
#define SHELL_MAX_DEGREE 5
// The most functions a shell has (Cartesian h).
#define SHELL_MAX_FUNCTIONS 21

// Angular factors that make every component of a d or f shell as normalised as its xy (d) or
// xyz (f) component.
#define D5_FACTOR_Z2     0.288675135 // 1/(2 sqrt 3): 2z2-x2-y2
#define D5_FACTOR_X2Y2   0.5         // x2-y2
#define D6_FACTOR_SQUARE 0.57735027  // 1/sqrt 3: x2, y2, z2
#define F10_FACTOR_CUBE  0.25819889  // 1/sqrt 15: x3, y3, z3
#define F10_FACTOR_MIXED 0.57735027  // 1/sqrt 3: x2y, x2z, xy2, y2z, xz2, yz2
// The seven spherical f functions, in shell order, against the xyz component.
extern const double F7_FACTORS[7]; // 1/sqrt 60, 1/sqrt 40, 1/sqrt 40, 1/2, 1, 1/sqrt 24, 1/sqrt 24

// Number of functions of a shell kind; 0 for values that are no kind (2, 8, 12 ...).
int shell_function_count(int kind);
// Angular momentum (an SP shell: 1); -1 for values that are no kind.
int shell_degree(int kind);
// 1 for the spherical (pure) kinds D5, F7, G9, H11.
int shell_is_pure(int kind);
// "S", "P", "SP", "D", "F", "G", "H" by kind; "" for other values.
const char *shell_name(int kind);
// The kind of angular momentum `degree` (0 s ... 5 h), spherical or Cartesian; SHELL_NONE
// above h.
int shell_kind_of(int degree, int pure);
// The letter of an angular momentum (0 'S' ... 5 'H', 6 'I' ...; '?' past the table).
char shell_letter(int degree);

// One monomial of one function: function f of the shell gets factor x^a y^b z^c.
struct ShellTerm {
    int f, a, b, c;
    double factor;
};
// The functions of a kind as monomials of its degree, with their factors; for an SP shell only
// its x, y, z (functions 1 to 3): its s function is the radial part alone. nullptr (count 0)
// for values that are no kind.
const ShellTerm *shell_terms(int kind, int *count);

// Orders in which files list the functions of a shell.
enum ShellOrder {
    ORDER_MOLDEN,   // Molden files (d6: xx yy zz xy xz yz; f10: xxx yyy zzz xyy xxy xxz xzz
                    // yzz yyz xyz; g15: as SHELL_G15; h21, which Molden leaves open: as
                    // SHELL_H21, as psi4 writes it; pure: m = 0, +1, -1, ...)
    ORDER_GAUSSIAN, // Gaussian output and checkpoint files (Cartesian d, f as Molden; Cartesian
                    // g and h: z falling fastest from zzzz, then y, as ZZZZ YZZZ YYZZ ...;
                    // pure as Molden)
    ORDER_GAMESS,   // GAMESS (d: xx yy zz xy xz yz; f: xxx yyy zzz xxy xxz yyx yyz zzx zzy
                    // xyz; g: xxxx yyyy zzzz xxxy xxxz yyyx yyyz zzzx zzzy xxyy xxzz yyzz
                    // xxyz yyxz zzxy; h: xxxxx yyyyy zzzzz xxxxy xxxxz yyyyx yyyyz zzzzx
                    // zzzzy xxxyy xxxzz yyyxx yyyzz zzzxx zzzyy xxxyz yyyxz zzzxy xxyyz
                    // xxzzy yyzzx)
};
// map[i]: the position in our shell order of the function the file lists i-th, for shells of
// kind `kind` in files of order `order`; the number of functions, 0 for a kind without one.
int shell_order_from(int order, int kind, int *map);

// Primitive normalisation of the reference component of a shell of angular momentum `degree`
// (s, x, xy, xyz, and their like above f) for the exponent alpha in bohr^-2.
double gauss_norm(int degree, double alpha);

// The values of one shell's functions at the offset (xa, ya, za) from its atom in bohr, r2 its
// square, into f[0 ... count-1]. `radial` is the contracted radial part (its s part for an SP
// shell, whose p part is radial2). The arithmetic of the d and f kinds is the one the grids
// have always had: every grid of them keeps its bytes.
void shell_values_general(int kind, double xa, double ya, double za, double radial, double *f);
static inline void shell_values(int kind, float xa, float ya, float za, float r2, double radial,
                                double radial2, double *f)
{
    switch (kind) {
        case SHELL_S:
            f[0] = radial;
            break;
        case SHELL_P:
            f[0] = xa * radial;
            f[1] = ya * radial;
            f[2] = za * radial;
            break;
        case SHELL_SP:
            f[0] = radial;
            f[1] = xa * radial2;
            f[2] = ya * radial2;
            f[3] = za * radial2;
            break;
        case SHELL_D5:
            f[0] = (2 * za * za - xa * xa - ya * ya) * D5_FACTOR_Z2 * radial;
            f[1] = xa * za * radial;
            f[2] = ya * za * radial;
            f[3] = (xa * xa - ya * ya) * D5_FACTOR_X2Y2 * radial;
            f[4] = xa * ya * radial;
            break;
        case SHELL_D6:
            f[0] = xa * xa * D6_FACTOR_SQUARE * radial;
            f[1] = ya * ya * D6_FACTOR_SQUARE * radial;
            f[2] = za * za * D6_FACTOR_SQUARE * radial;
            f[3] = xa * ya * radial;
            f[4] = xa * za * radial;
            f[5] = ya * za * radial;
            break;
        case SHELL_F7: {
            double x2 = xa * xa, y2 = ya * ya, z2 = za * za;
            f[0] = za * (5 * z2 - 3 * r2) * F7_FACTORS[0] * radial;
            f[1] = xa * (5 * z2 - r2) * F7_FACTORS[1] * radial;
            f[2] = ya * (5 * z2 - r2) * F7_FACTORS[2] * radial;
            f[3] = za * (x2 - y2) * F7_FACTORS[3] * radial;
            f[4] = xa * ya * za * F7_FACTORS[4] * radial;
            f[5] = (x2 * xa - 3 * xa * y2) * F7_FACTORS[5] * radial;
            f[6] = (3 * x2 * ya - y2 * ya) * F7_FACTORS[6] * radial;
            break;
        }
        case SHELL_F10: {
            double x2 = xa * xa, y2 = ya * ya, z2 = za * za;
            f[0] = x2 * xa * F10_FACTOR_CUBE * radial;
            f[1] = y2 * ya * F10_FACTOR_CUBE * radial;
            f[2] = z2 * za * F10_FACTOR_CUBE * radial;
            f[3] = x2 * ya * F10_FACTOR_MIXED * radial;
            f[4] = x2 * za * F10_FACTOR_MIXED * radial;
            f[5] = xa * y2 * F10_FACTOR_MIXED * radial;
            f[6] = y2 * za * F10_FACTOR_MIXED * radial;
            f[7] = xa * z2 * F10_FACTOR_MIXED * radial;
            f[8] = ya * z2 * F10_FACTOR_MIXED * radial;
            f[9] = xa * ya * za * radial;
            break;
        }
        default: // g and h: from the monomials
            shell_values_general(kind, xa, ya, za, radial, f);
            break;
    }
}
