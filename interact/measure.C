// interact/measure.C: measurements of picked atoms, atom reports, dummy-atom removal and the
// least-squares match of two molecules. Every measurement prints one console line and two or
// three log lines and becomes a monitored value that the scene keeps drawing; atoms are named
// by element symbol and number.
#include "interact/measure.h"

#include <cmath>
#include <cstdio>

#include "core/alloc.h"
#include "core/list.h"
#include "core/log.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/view_math.h"
#include "io/trajectory.h"

static const char *symbol_of(const AtoM *ap)
{
    return ap->ord >= 0 && ap->ord < N_ELEMENTS ? element[ap->ord].symbol : "?";
}

// ---- reports ----

static void report_distance(AtoM *ap1, AtoM *ap2)
{
    const float d = dist(ap1->coord, ap2->coord);
    printf("distance %2s%2d - %2s%2d = %8.3f\n", symbol_of(ap1), ap1->name, symbol_of(ap2),
           ap2->name, d);
    log_printf("distance %2s%2d - %2s%2d =", symbol_of(ap1), ap1->name, symbol_of(ap2), ap2->name);
    log_printf("           %8.3f", d);
}

void measure_distance(AtoM *ap1, AtoM *ap2)
{
    add_distance(ap1, ap2);
    report_distance(ap1, ap2);
    update_logs();
    ap1->picked = ap2->picked = 0;
    post_redisplay();
}

void measure_intermolecular_distance(AtoM *ap1, Mol *mp1, AtoM *ap2, Mol *mp2)
{
    // The two molecules move independently: the value is shown in the scene only.
    add_intermolecular_distance(ap1, mp1, ap2, mp2);
    logprint("intermolecular distance");
    update_logs();
    ap1->picked = ap2->picked = 0;
    post_redisplay();
}

void measure_alldist(void)
{
    if (!actualmol)
        return;
    for (Bond *bp = actualmol->firstbond; bp; bp = bp->next) {
        add_distance(bp->a, bp->b);
        report_distance(bp->a, bp->b);
    }
    update_logs();
    post_redisplay();
}

void measure_valence(AtoM *ap1, AtoM *ap2, AtoM *ap3)
{
    add_angle(ap1, ap2, ap3);
    const float angle_deg = valence_angle(ap1->coord, ap2->coord, ap3->coord);
    printf("angle %2s%2d - %2s%2d - %2s%2d = %8.3f\n", symbol_of(ap1), ap1->name, symbol_of(ap2),
           ap2->name, symbol_of(ap3), ap3->name, angle_deg);
    log_printf("angle %2s%2d - %2s%2d - %2s%2d =", symbol_of(ap1), ap1->name, symbol_of(ap2),
               ap2->name, symbol_of(ap3), ap3->name);
    log_printf("         %8.3f", angle_deg);
    update_logs();
    ap1->picked = ap2->picked = ap3->picked = 0;
    post_redisplay();
}

void measure_dihedral(AtoM *ap1, AtoM *ap2, AtoM *ap3, AtoM *ap4)
{
    add_torsion(ap1, ap2, ap3, ap4);
    const float angle_deg = dihedral_angle(ap1->coord, ap2->coord, ap3->coord, ap4->coord);
    // Three atoms on a line span no plane: the angle does not exist.
    char value[16];
    if (dihedral_defined(ap1->coord, ap2->coord, ap3->coord, ap4->coord))
        snprintf(value, sizeof value, "%8.3f", angle_deg);
    else
        snprintf(value, sizeof value, "undefined");
    printf("dihedral %2s%2d - %2s%2d - %2s%2d - %2s%2d = %s\n", symbol_of(ap1), ap1->name,
           symbol_of(ap2), ap2->name, symbol_of(ap3), ap3->name, symbol_of(ap4), ap4->name, value);
    logprint("dihedral");
    log_printf("  %2s%2d - %2s%2d - %2s%2d - %2s%2d =", symbol_of(ap1), ap1->name, symbol_of(ap2),
               ap2->name, symbol_of(ap3), ap3->name, symbol_of(ap4), ap4->name);
    log_printf("             %s", value);
    update_logs();
    ap1->picked = ap2->picked = ap3->picked = ap4->picked = 0;
    post_redisplay();
}

// ---- atom data ----

static const char *gaussian_shell_name(int n_base)
{
    switch (n_base) {
        case 1:
            return "S";
        case 3:
            return "P";
        case 4:
            return "SP";
        case 5:
        case 6:
            return "D";
        case 7:
        case 10:
            return "F";
        default:
            return "";
    }
}

void printGaussianShell(Shell *sp)
{
    printf("          %s Shell, scale %f\n", gaussian_shell_name(sp->n_base), sp->scale_factor);
    for (Gauss *g = sp->firstgauss; g; g = g->next)
        printf("                         %12.5f %8.4f %8.4f\n", g->exponent, g->coeff, g->coeff2);
}

void printValenceShell(Valence_shell *vp)
{
    printf("           ns, np, nd = %d %d %d\n", vp->ns, vp->np, vp->nd);
    printf("           exp(s, p, d) = %f %f %f\n", vp->exps, vp->expp, vp->expd);
    printf("           coul(s, p, d) = %f %f %f\n", vp->couls, vp->coulp, vp->could);
}

void printSlaterShell(Slater *sp)
{
    // The type is two characters without a terminator.
    printf("           %d%.2s, exp = %f\n", sp->n, sp->type, sp->exponent);
}

void printAtomData(AtoM *ap)
{
    const char *symbol = symbol_of(ap);
    log_printf("picked atom : %s %d", symbol, ap->name);
    update_logs();
    printf(" Picked Atom : %s %d\n", symbol, ap->name);
    printf("      coordinates          %f %f %f\n", ap->coord[0], ap->coord[1], ap->coord[2]);
    const int ord = ap->ord >= 0 && ap->ord < N_ELEMENTS ? ap->ord : 0;
    printf("      van der Waals radius %f\n", element[ord].rvdw);
    printf("      covalent radius      %f\n", element[ord].coval);
    if (ap->firstshell) {
        printf("         gaussian type basis set:\n");
        for (Shell *sp = ap->firstshell; sp; sp = sp->next)
            printGaussianShell(sp);
    }
    if (ap->valence) {
        printf("         semiempirical basis set:\n");
        printValenceShell(ap->valence);
    }
    if (ap->firstslater) {
        printf("         slater type basis set:\n");
        for (Slater *sp = ap->firstslater; sp; sp = sp->next)
            printSlaterShell(sp);
    }
    printf("\n");
    fflush(stdout);
}

void measure_atom(AtoM *ap)
{
    printAtomData(ap);
    ap->picked = 0;
}

// ---- dummy atoms ----

void removeAtomType(int ordinal)
{
    if (!actualmol)
        return;
    AtomType **link = &actualmol->firstAtomType;
    while (*link && (*link)->ord != ordinal)
        link = &(*link)->next;
    AtomType *type = *link;
    if (!type)
        return;
    *link = type->next;
    mem_free(type->atomList);
    mem_free(type);
}

static int is_dummy(const AtoM *ap) { return ap && ap->ord == 0; }

// Monitored values that name a dummy atom would point at freed atoms once it goes.
static void remove_dummy_values(Mol *mol)
{
    for (Mon_dist **link = &mol->firstdist; *link;) {
        Mon_dist *d = *link;
        if (is_dummy(d->a) || is_dummy(d->b)) {
            *link = d->next;
            mem_free(d);
        } else {
            link = &d->next;
        }
    }
    for (Mon_ang **link = &mol->firstang; *link;) {
        Mon_ang *a = *link;
        if (is_dummy(a->a) || is_dummy(a->b) || is_dummy(a->c)) {
            *link = a->next;
            mem_free(a);
        } else {
            link = &a->next;
        }
    }
    for (Mon_tor **link = &mol->firsttor; *link;) {
        Mon_tor *t = *link;
        if (is_dummy(t->a) || is_dummy(t->b) || is_dummy(t->c) || is_dummy(t->d)) {
            *link = t->next;
            mem_free(t);
        } else {
            link = &t->next;
        }
    }
    for (Int_dist *d = first_intermolecular_distance; d;) {
        Int_dist *next = d->next;
        if ((d->ma == mol && is_dummy(d->a)) || (d->mb == mol && is_dummy(d->b)))
            remIntermolecularDistance(d);
        d = next;
    }
}

// Per-atom arrays beside the atom list: each vibration's displacements (one per atom), the
// trajectory steps and the coordinate backup of the vibration animation.
static void remove_atom_entries(Mol *mol, int index)
{
    for (int v = 0; v < mol->n_frequencies && mol->vibration; v++) {
        Vector *d = mol->vibration[v].coord;
        for (int i = index; d && i + 1 < mol->natoms; i++)
            d[i] = d[i + 1];
    }
    if (dynamics.molecule == mol)
        remove_trajectory_atom(index);
    if (coord_backup_mol == mol && coord_backup && index < coord_backup_natoms) {
        for (int i = index; i + 1 < coord_backup_natoms; i++)
            coord_backup[i] = coord_backup[i + 1];
        coord_backup_natoms--;
    }
}

int extend_atom_entries(Mol *mol)
{
    if (!mol || mol->natoms <= 0)
        return 0;
    // The new atom is the last: every vibration gets a zero displacement for it.
    for (int v = 0; v < mol->n_frequencies && mol->vibration; v++) {
        Vector *d = mol->vibration[v].coord;
        if (!d)
            continue;
        Vector *grown = (Vector *)mem_realloc(d, (size_t)mol->natoms * sizeof(Vector));
        if (!grown)
            return 0;
        grown[mol->natoms - 1] = Vector{0.0f, 0.0f, 0.0f};
        mol->vibration[v].coord = grown;
    }
    return 1;
}

void remove_dummies(void)
{
    Mol *mol = actualmol;
    if (!mol)
        return;
    for (Bond *bp = mol->firstbond; bp;) {
        Bond *next = bp->next;
        if (is_dummy(bp->a) || is_dummy(bp->b))
            rem_bond_from_list(bp);
        bp = next;
    }
    remove_dummy_values(mol);
    removeAtomType(0);
    AtoM *prev = nullptr;
    int index = 0;
    for (AtoM *ap = mol->firstatom; ap;) {
        AtoM *next = ap->next;
        if (is_dummy(ap)) {
            remove_atom_entries(mol, index);
            list_unlink(mol->firstatom, mol->lastatom, prev, ap);
            mem_free(ap);
            mol->natoms--;
        } else {
            prev = ap;
            index++;
        }
        ap = next;
    }
    post_redisplay();
}

// ---- matching ----

int fit_atoms(int nat, AtoM **a, AtoM **b, Matrix rt, Mol *molA, Mol *molB)
{
    if (nat <= 0 || !a || !b)
        return 0;
    float cgm[3], cgf[3];
    get_center(nat, cgm, a);
    get_center(nat, cgf, b);
    double aa0[3][3] = {{0.0}};
    for (int i = 0; i < nat; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                aa0[j][k] += ((double)a[i]->coord[j] - cgm[j]) * ((double)b[i]->coord[k] - cgf[k]);
    double best[3][3];
    if (!superpose_rotation(aa0, best))
        return 0; // both molecules stay where they were
    for (int i = 0; i < 3; i++) {
        molA->centervec[i] = -cgm[i];
        molB->centervec[i] = -cgf[i];
    }

    // best is R row by row; the matrix is stored in column order.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            rt[i][j] = 0.0f;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            rt[j][i] = (float)best[i][j];
    for (int i = 0; i < 3; i++) {
        double moved = 0.0;
        for (int j = 0; j < 3; j++)
            moved += (double)rt[j][i] * cgm[j];
        rt[3][i] = (float)(cgf[i] - moved);
        rt[i][3] = 0.0f;
    }
    rt[3][3] = 1.0f;
    return 1;
}

void move_fittedmol(Mol *mo, Mol *mp, Matrix m)
{
    get_rotation(m, mo->rvec);
    // The identity as a unit quaternion: a zero one would turn half way round once normalised.
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; i++)
        mp->rvec[i] = identity[i];
    for (int i = 0; i < 3; i++)
        mo->tvec[i] = mp->tvec[i] = 0.0f;
    bit.manip_all = 1;
    refresh_panels();
}
