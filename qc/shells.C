// qc/shells.C: shell kinds, the monomials of their functions, file orders and the values of
// the kinds above f (see qc/shells.h for the function order of every kind).
#include "qc/shells.h"

#include <cstring>

static const double PI = 3.141592653589793;

const double F7_FACTORS[7] = {
    0.12909944487358056, 0.15811388300841897, 0.15811388300841897, 0.5, 1.0,
    0.20412414523193151, 0.20412414523193151};

int shell_function_count(int kind)
{
    switch (kind) {
        case SHELL_S:
        case SHELL_P:
        case SHELL_SP:
        case SHELL_D5:
        case SHELL_D6:
        case SHELL_F7:
        case SHELL_G9:
        case SHELL_F10:
        case SHELL_H11:
        case SHELL_G15:
        case SHELL_H21:
            return kind;
        default:
            return 0;
    }
}

int shell_degree(int kind)
{
    switch (kind) {
        case SHELL_S:
            return 0;
        case SHELL_P:
        case SHELL_SP:
            return 1;
        case SHELL_D5:
        case SHELL_D6:
            return 2;
        case SHELL_F7:
        case SHELL_F10:
            return 3;
        case SHELL_G9:
        case SHELL_G15:
            return 4;
        case SHELL_H11:
        case SHELL_H21:
            return 5;
        default:
            return -1;
    }
}

int shell_is_pure(int kind)
{
    return kind == SHELL_D5 || kind == SHELL_F7 || kind == SHELL_G9 || kind == SHELL_H11;
}

const char *shell_name(int kind)
{
    if (kind == SHELL_SP)
        return "SP";
    static const char *const names[6] = {"S", "P", "D", "F", "G", "H"};
    int degree = shell_degree(kind);
    return degree < 0 ? "" : names[degree];
}

int shell_kind_of(int degree, int pure)
{
    static const int cartesian[6] = {SHELL_S, SHELL_P, SHELL_D6, SHELL_F10, SHELL_G15, SHELL_H21};
    static const int spherical[6] = {SHELL_S, SHELL_P, SHELL_D5, SHELL_F7, SHELL_G9, SHELL_H11};
    if (degree < 0 || degree > SHELL_MAX_DEGREE)
        return SHELL_NONE;
    return pure ? spherical[degree] : cartesian[degree];
}

char shell_letter(int degree)
{
    static const char letters[] = "SPDFGHIKLMN";
    if (degree < 0 || degree >= (int)sizeof letters - 1)
        return '?';
    return letters[degree];
}

double gauss_norm(int degree, double alpha)
{
    // (2 alpha / pi)^(3/4) (4 alpha)^(L/2); the forms below d keep their old rounding.
    switch (degree) {
        case 0:
            return pow(2.0 * alpha / PI, 0.75);
        case 1:
            return pow(128.0 * pow(alpha, 5) / (PI * PI * PI), 0.25);
        case 2:
            return pow(2048.0 * pow(alpha, 7) / (PI * PI * PI), 0.25);
        case 3:
            return pow(32768.0 * pow(alpha, 9) / (PI * PI * PI), 0.25);
        default:
            return pow(2.0 * alpha / PI, 0.75) * pow(4.0 * alpha, 0.5 * degree);
    }
}

// ---- monomials ----

namespace
{

// The terms of every kind; those of s ... f written out (in the order the grids sum them),
// those of g and h built once from their definitions.
struct TermTable {
    ShellTerm terms[64];
    int count;
};

// (2n-1)!! for n >= 0: 1, 1, 3, 15, 105, 945 ...
double odd_factorial(int n)
{
    double v = 1.0;
    for (int k = 2 * n - 1; k > 1; k -= 2)
        v *= k;
    return v;
}

double binomial(int n, int k)
{
    if (k < 0 || k > n)
        return 0.0;
    double v = 1.0;
    for (int i = 1; i <= k; i++)
        v = v * (n - k + i) / i;
    return v;
}

// Integral of x^a y^b z^c x^a' y^b' z^c' times the radial part squared (normalised for the
// powers 0 and 1): the product of (a+a'-1)!! per axis, 0 when a power sum is odd.
double monomial_overlap(const ShellTerm &p, const ShellTerm &q)
{
    int s[3] = {p.a + q.a, p.b + q.b, p.c + q.c};
    double v = 1.0;
    for (int axis = 0; axis < 3; axis++) {
        if (s[axis] % 2)
            return 0.0;
        v *= odd_factorial(s[axis] / 2);
    }
    return v;
}

// Scales the terms [from, to) of one function so that the function is normalised.
void normalise_function(ShellTerm *terms, int from, int to)
{
    double norm = 0.0;
    for (int i = from; i < to; i++)
        for (int j = from; j < to; j++)
            norm += terms[i].factor * terms[j].factor * monomial_overlap(terms[i], terms[j]);
    double scale = 1.0 / sqrt(norm);
    for (int i = from; i < to; i++)
        terms[i].factor *= scale;
}

// The Cartesian components of degree l in the order of `powers` (a, b, c each), each with the
// factor 1 / sqrt((2a-1)!! (2b-1)!! (2c-1)!!).
void cartesian_table(TermTable *table, const int (*powers)[3], int count)
{
    table->count = 0;
    for (int f = 0; f < count; f++) {
        const int *p = powers[f];
        double factor = 1.0 / sqrt(odd_factorial(p[0]) * odd_factorial(p[1]) * odd_factorial(p[2]));
        table->terms[table->count++] = {f, p[0], p[1], p[2], factor};
    }
}

// The real solid harmonics of degree l, m = 0, +1, -1, ... +l, -l, as monomials (the
// Cartesian expansion of Schlegel and Frisch, without the Condon-Shortley phase), each
// normalised.
void spherical_table(TermTable *table, int l)
{
    table->count = 0;
    for (int f = 0; f < 2 * l + 1; f++) {
        const int m = f == 0 ? 0 : (f % 2 ? (f + 1) / 2 : -(f / 2));
        const int am = m < 0 ? -m : m;
        const int from = table->count;
        // sum over t, u and v (2v = 0, 2, 4 ... for m >= 0, 1, 3 ... for m < 0) of
        // (-1)^(t + v - vm) (1/4)^t C(l,t) C(l-t,|m|+t) C(t,u) C(|m|,2v)
        //     x^(2t+|m|-2(u+v)) y^(2(u+v)) z^(l-2t-|m|)
        for (int t = 0; t <= (l - am) / 2; t++)
            for (int u = 0; u <= t; u++)
                for (int twice_v = m < 0 ? 1 : 0; twice_v <= am; twice_v += 2) {
                    const int sign_power = t + (twice_v - (m < 0 ? 1 : 0)) / 2;
                    double c = (sign_power % 2 ? -1.0 : 1.0) * pow(0.25, t) * binomial(l, t) *
                               binomial(l - t, am + t) * binomial(t, u) * binomial(am, twice_v);
                    if (c == 0.0)
                        continue;
                    const int a = 2 * t + am - 2 * u - twice_v, b = 2 * u + twice_v,
                              cz = l - 2 * t - am;
                    // the same monomial from another (u, v) adds to it
                    int k = from;
                    while (k < table->count && !(table->terms[k].a == a && table->terms[k].b == b &&
                                                 table->terms[k].c == cz))
                        k++;
                    if (k == table->count)
                        table->terms[table->count++] = {f, a, b, cz, 0.0};
                    table->terms[k].factor += c;
                }
        // drop the monomials whose contributions cancelled
        int kept = from;
        for (int k = from; k < table->count; k++)
            if (fabs(table->terms[k].factor) > 1e-12)
                table->terms[kept++] = table->terms[k];
        table->count = kept;
        normalise_function(table->terms, from, table->count);
    }
}

const int G15_POWERS[15][3] = {{4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {3, 1, 0}, {3, 0, 1},
                               {1, 3, 0}, {0, 3, 1}, {1, 0, 3}, {0, 1, 3}, {2, 2, 0},
                               {2, 0, 2}, {0, 2, 2}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}};

// x^a y^b z^c of degree l, a falling, then b falling.
int canonical_powers(int l, int (*powers)[3])
{
    int n = 0;
    for (int a = l; a >= 0; a--)
        for (int b = l - a; b >= 0; b--) {
            powers[n][0] = a;
            powers[n][1] = b;
            powers[n][2] = l - a - b;
            n++;
        }
    return n;
}

struct HigherTables {
    TermTable g9, g15, h11, h21;
    HigherTables()
    {
        spherical_table(&g9, 4);
        spherical_table(&h11, 5);
        cartesian_table(&g15, G15_POWERS, 15);
        int powers[21][3];
        int n = canonical_powers(5, powers);
        cartesian_table(&h21, powers, n);
    }
};

const HigherTables &higher_tables()
{
    static const HigherTables tables;
    return tables;
}

} // namespace

const ShellTerm *shell_terms(int kind, int *count)
{
    const double z2 = D5_FACTOR_Z2, x2y2 = D5_FACTOR_X2Y2, square = D6_FACTOR_SQUARE;
    const double *f7 = F7_FACTORS, cube = F10_FACTOR_CUBE, mixed = F10_FACTOR_MIXED;
    static const ShellTerm s[] = {{0, 0, 0, 0, 1.0}};
    static const ShellTerm p[] = {{0, 1, 0, 0, 1.0}, {1, 0, 1, 0, 1.0}, {2, 0, 0, 1, 1.0}};
    static const ShellTerm sp[] = {{1, 1, 0, 0, 1.0}, {2, 0, 1, 0, 1.0}, {3, 0, 0, 1, 1.0}};
    static const ShellTerm d5[] = {{0, 0, 0, 2, 2 * z2}, {0, 2, 0, 0, -z2}, {0, 0, 2, 0, -z2},
                                   {1, 1, 0, 1, 1.0},    {2, 0, 1, 1, 1.0}, {3, 2, 0, 0, x2y2},
                                   {3, 0, 2, 0, -x2y2},  {4, 1, 1, 0, 1.0}};
    static const ShellTerm d6[] = {{0, 2, 0, 0, square}, {1, 0, 2, 0, square}, {2, 0, 0, 2, square},
                                   {3, 1, 1, 0, 1.0},    {4, 1, 0, 1, 1.0},    {5, 0, 1, 1, 1.0}};
    // r2 = x2 + y2 + z2 multiplied out
    static const ShellTerm f7s[] = {
        {0, 0, 0, 3, 2 * f7[0]}, {0, 2, 0, 1, -3 * f7[0]}, {0, 0, 2, 1, -3 * f7[0]},
        {1, 1, 0, 2, 4 * f7[1]}, {1, 3, 0, 0, -f7[1]},     {1, 1, 2, 0, -f7[1]},
        {2, 0, 1, 2, 4 * f7[2]}, {2, 2, 1, 0, -f7[2]},     {2, 0, 3, 0, -f7[2]},
        {3, 2, 0, 1, f7[3]},     {3, 0, 2, 1, -f7[3]},     {4, 1, 1, 1, f7[4]},
        {5, 3, 0, 0, f7[5]},     {5, 1, 2, 0, -3 * f7[5]}, {6, 2, 1, 0, 3 * f7[6]},
        {6, 0, 3, 0, -f7[6]}};
    static const ShellTerm f10[] = {{0, 3, 0, 0, cube},  {1, 0, 3, 0, cube},  {2, 0, 0, 3, cube},
                                    {3, 2, 1, 0, mixed}, {4, 2, 0, 1, mixed}, {5, 1, 2, 0, mixed},
                                    {6, 0, 2, 1, mixed}, {7, 1, 0, 2, mixed}, {8, 0, 1, 2, mixed},
                                    {9, 1, 1, 1, 1.0}};
#define TERMS(table)                                                                               \
    do {                                                                                           \
        *count = (int)(sizeof table / sizeof table[0]);                                            \
        return table;                                                                              \
    } while (0)
    switch (kind) {
        case SHELL_S:
            TERMS(s);
        case SHELL_P:
            TERMS(p);
        case SHELL_SP:
            TERMS(sp);
        case SHELL_D5:
            TERMS(d5);
        case SHELL_D6:
            TERMS(d6);
        case SHELL_F7:
            TERMS(f7s);
        case SHELL_F10:
            TERMS(f10);
        default:
            break;
    }
#undef TERMS
    const HigherTables &h = higher_tables();
    const TermTable *t = kind == SHELL_G9    ? &h.g9
                         : kind == SHELL_G15 ? &h.g15
                         : kind == SHELL_H11 ? &h.h11
                         : kind == SHELL_H21 ? &h.h21
                                             : nullptr;
    *count = t ? t->count : 0;
    return t ? t->terms : nullptr;
}

void shell_values_general(int kind, double xa, double ya, double za, double radial, double *f)
{
    int nterms = 0;
    const ShellTerm *terms = shell_terms(kind, &nterms);
    const int n = shell_function_count(kind);
    for (int i = 0; i < n; i++)
        f[i] = 0.0;
    double px[SHELL_MAX_DEGREE + 1], py[SHELL_MAX_DEGREE + 1], pz[SHELL_MAX_DEGREE + 1];
    px[0] = py[0] = pz[0] = 1.0;
    for (int e = 1; e <= SHELL_MAX_DEGREE; e++) {
        px[e] = px[e - 1] * xa;
        py[e] = py[e - 1] * ya;
        pz[e] = pz[e - 1] * za;
    }
    for (int t = 0; t < nterms; t++) {
        const ShellTerm &term = terms[t];
        f[term.f] += term.factor * px[term.a] * py[term.b] * pz[term.c];
    }
    for (int i = 0; i < n; i++)
        f[i] *= radial;
}

// ---- file orders ----

// Powers of a Cartesian component written as letters ("xxy" -> 2 1 0).
static void letters_to_powers(const char *letters, int *powers)
{
    powers[0] = powers[1] = powers[2] = 0;
    for (const char *c = letters; *c; c++)
        powers[*c - 'x']++;
}

// The position in our order of the Cartesian component `letters` of a shell of kind `kind`.
static int cartesian_position(int kind, const char *letters)
{
    int p[3];
    letters_to_powers(letters, p);
    int nterms = 0;
    const ShellTerm *terms = shell_terms(kind, &nterms);
    for (int t = 0; t < nterms; t++)
        if (terms[t].a == p[0] && terms[t].b == p[1] && terms[t].c == p[2])
            return terms[t].f;
    return -1;
}

int shell_order_from(int order, int kind, int *map)
{
    const int n = shell_function_count(kind);
    for (int i = 0; i < n; i++)
        map[i] = i;
    if (n == 0 || shell_is_pure(kind) || kind == SHELL_S || kind == SHELL_P || kind == SHELL_SP)
        return n;
    if (kind == SHELL_H21 && order == ORDER_MOLDEN)
        return n; // Molden defines no h order; psi4 writes ours
    static const char *const molden_d[] = {"xx", "yy", "zz", "xy", "xz", "yz"};
    static const char *const molden_f[] = {"xxx", "yyy", "zzz", "xyy", "xxy",
                                           "xxz", "xzz", "yzz", "yyz", "xyz"};
    static const char *const gamess_f[] = {"xxx", "yyy", "zzz", "xxy", "xxz",
                                           "xyy", "yyz", "xzz", "yzz", "xyz"};
    static const char *const molden_g[] = {"xxxx", "yyyy", "zzzz", "xxxy", "xxxz",
                                           "xyyy", "yyyz", "xzzz", "yzzz", "xxyy",
                                           "xxzz", "yyzz", "xxyz", "xyyz", "xyzz"};
    static const char *const gamess_h[] = {"xxxxx", "yyyyy", "zzzzz", "xxxxy", "xxxxz", "xyyyy",
                                           "yyyyz", "xzzzz", "yzzzz", "xxxyy", "xxxzz", "xxyyy",
                                           "yyyzz", "xxzzz", "yyzzz", "xxxyz", "xyyyz", "xyzzz",
                                           "xxyyz", "xxyzz", "xyyzz"};
    const char *const *letters = nullptr;
    char generated[SHELL_MAX_FUNCTIONS][SHELL_MAX_DEGREE + 1];
    const char *generated_list[SHELL_MAX_FUNCTIONS];
    const int degree = shell_degree(kind);
    if (kind == SHELL_D6)
        letters = molden_d;
    else if (kind == SHELL_F10)
        letters = order == ORDER_GAMESS ? gamess_f : molden_f;
    else if (kind == SHELL_G15 && order != ORDER_GAUSSIAN)
        letters = molden_g;
    else if (kind == SHELL_H21 && order == ORDER_GAMESS)
        letters = gamess_h;
    else {
        // Gaussian's g and h: x rising slowest, then y (zzzz, yzzz, yyzz ...)
        int k = 0;
        for (int a = 0; a <= degree; a++)
            for (int b = 0; b <= degree - a; b++) {
                char *w = generated[k];
                int pos = 0;
                for (int i = 0; i < a; i++)
                    w[pos++] = 'x';
                for (int i = 0; i < b; i++)
                    w[pos++] = 'y';
                for (int i = 0; i < degree - a - b; i++)
                    w[pos++] = 'z';
                w[pos] = '\0';
                generated_list[k] = w;
                k++;
            }
        letters = generated_list;
    }
    for (int i = 0; i < n; i++)
        map[i] = cartesian_position(kind, letters[i]);
    return n;
}
