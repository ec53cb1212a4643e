// core/general.C: the molecule list: creating, linking, unlinking and releasing its records,
// and `new_mole`, the last step of every reader. Everything acts on `actualmol` unless a
// molecule is passed. Bond orders count in the atoms' `nbonds`; hydrogen bonds do not.
#include "core/orvalis.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/list.h"
#include "core/log.h"
#include "core/transform.h"
#include "core/view_hooks.h"

// The start values of the settings below, written once: the definitions and
// reset_model_globals both take them from here.
static constexpr struct CoreStart {
    float sc_freq_ar = 0.5f, sc_dipole_ar = 0.5f; // arrow scales of vibrations and the dipole
    int cubeplane_axis = 2;
    int maplegend = 1;
    float max_h_bond = 2.3f;   // Angstrom
    float min_h_angle = 90.0f; // degrees
    const char *t41cont = "Density";
} START;

Mol *firstmol = nullptr;
Mol *actualmol = nullptr;
Surface *actualsurf = nullptr;
Int_dist *first_intermolecular_distance = nullptr;
Bit bit;
float sc_freq_ar = START.sc_freq_ar, sc_dipole_ar = START.sc_dipole_ar;
Vector *coord_backup = nullptr;
Mol *coord_backup_mol = nullptr;
int coord_backup_natoms = 0;
Vibration *actualvib = nullptr;
float freq_pos = 0.0f;
int quality = 0;
int alphablending = 0;
int got_dots = 0;
int label_size = 0;
int cubeplane_axis = START.cubeplane_axis;
int xyzformat = 0;
int maplegend = START.maplegend;
float max_h_bond = START.max_h_bond;
float min_h_angle = START.min_h_angle;
char t41cont[20] = "Density";
Dynamics dynamics;
char starting_directory[ORVALIS_PATH_MAX];
char actual_directory[ORVALIS_PATH_MAX];
char filename[200];
float cutoff = 0.0f;
float cubemin = 0.0f, cubemax = 0.0f;

static struct GeneralState {
    short chains_made = 0; // chains made since start-up, across all molecules: the next colour
} state;

static const int MAX_RELEASE_LISTENERS = 16;
static void (*release_listeners[MAX_RELEASE_LISTENERS])(Mol *);
static int n_release_listeners = 0;

void on_free_mol(void (*listener)(Mol *))
{
    for (int i = 0; i < n_release_listeners; i++)
        if (release_listeners[i] == listener)
            return;
    if (n_release_listeners < MAX_RELEASE_LISTENERS)
        release_listeners[n_release_listeners++] = listener;
}

static Bit start_bit(void)
{
    Bit b;
    memset(&b, 0, sizeof b);
    b.persp = 1;
    b.independent = 1;
    b.texture = 1;
    b.lbl_on_top = 1;
    b.solid_arrow = 1;
    b.keepbonds = 1;
    b.sticks = 1;
    b.multiple_bonds = 1;
    return b;
}

static Dynamics start_dynamics(void)
{
    Dynamics d;
    memset(&d, 0, sizeof d);
    d.runtype = 2;
    d.direction = 1;
    d.stepsize = 1.0f;
    d.timestep = 1.0f;
    return d;
}

void reset_model_globals(void)
{
    while (firstmol)
        free_mol(firstmol);
    free__intermolecular_distances(first_intermolecular_distance);
    first_intermolecular_distance = nullptr;
    actualmol = nullptr;
    actualsurf = nullptr;
    free_dyna(); // steps that belong to no molecule
    bit = start_bit();
    sc_freq_ar = START.sc_freq_ar;
    sc_dipole_ar = START.sc_dipole_ar;
    mem_free(coord_backup);
    coord_backup = nullptr;
    coord_backup_mol = nullptr;
    coord_backup_natoms = 0;
    actualvib = nullptr;
    freq_pos = 0.0f;
    quality = 0;
    alphablending = 0;
    got_dots = 0;
    label_size = 0;
    cubeplane_axis = START.cubeplane_axis;
    xyzformat = 0;
    maplegend = START.maplegend;
    max_h_bond = START.max_h_bond;
    min_h_angle = START.min_h_angle;
    copy_text(t41cont, sizeof t41cont, START.t41cont);
    dynamics = start_dynamics();
    filename[0] = '\0';
    cutoff = cubemin = cubemax = 0.0f;
    state = GeneralState();
}

// The start values hold before main runs.
static struct StartValues {
    StartValues()
    {
        bit = start_bit();
        dynamics = start_dynamics();
    }
} start_values;

static void out_of_memory(void)
{
    printf(" can't allocate enough memory\n");
    exit(-1);
}

static void out_of_memory_for(const char *what)
{
    fprintf(stderr, " can't allocate enough memory for %s\n", what);
    exit(-1);
}

// ---- creation ----

void appendMolToList(Mol *mol)
{
    mol->next = nullptr;
    if (!firstmol) {
        firstmol = mol;
        return;
    }
    Mol *m = firstmol;
    while (m->next)
        m = m->next;
    m->next = mol;
}

void removeMolFromList(Mol *mol)
{
    if (firstmol == mol) {
        firstmol = mol->next;
        return;
    }
    for (Mol *m = firstmol; m; m = m->next)
        if (m->next == mol) {
            m->next = mol->next;
            return;
        }
}

Mol *add_mol(const char *file)
{
    Mol *mol = (Mol *)mem_calloc(1, sizeof(Mol));
    if (!mol)
        out_of_memory();
    mol->firstOrbital = 1;
    mol->lastOrbital = 1;
    mol->sc_freq_ar = 5 * sc_freq_ar;
    mol->sc_dipole_ar = 2 * sc_dipole_ar;
    if (file) {
        mol->filename = mem_strdup(file);
        if (!mol->filename)
            out_of_memory();
    }
    mol->rvec[3] = 1.0f;
    mol->wire_model = bit.wire_model;
    mol->sticks = bit.sticks;
    mol->ball_and_stick = bit.ball_and_stick;
    mol->spacefill = bit.spacefill;
    mol->suppress_H = bit.suppress_H;
    mol->labels = bit.labels;
    mol->atm_char = bit.atm_char;
    mol->atm_spin = bit.atm_spin;
    mol->transparent = bit.transparent;
    mol->box_on = bit.box_on;
    mol->multiple_bonds = bit.multiple_bonds;
    mol->got_macufile = 0;
    mol->cubeplanes = 0;
    mol->draw_contour = bit.draw_contour;
    mol->charges = 0;
    mol->residues = bit.residues;
    mol->bond_col = bit.bond_col;
    mol->h_bond = bit.h_bond;
    mol->show_freq_arrow = 0;
    mol->show_dipole = bit.show_dipole;
    appendMolToList(mol);
    actualmol = mol;
    // The surfaces of the previous molecule are not this one's.
    actualsurf = nullptr;
    got_dots = 0;
    actualvib = nullptr;
    return mol;
}

AtoM *add_atom(int ord, float x, float y, float z)
{
    AtoM *atom = (AtoM *)mem_calloc(1, sizeof(AtoM));
    if (!atom)
        out_of_memory();
    Mol *mol = actualmol;
    mol->natoms++;
    atom->name = mol->natoms;
    atom->ord = (short)ord;
    atom->coord[0] = x;
    atom->coord[1] = y;
    atom->coord[2] = z;
    list_append(mol->firstatom, mol->lastatom, atom);
    return atom;
}

int bond_order(short type)
{
    switch (type) {
        case BOND_SINGLE:
            return 1;
        case BOND_DOUBLE:
            return 2;
        case BOND_TRIPLE:
            return 3;
        default:
            return 0;
    }
}

Bond *add_bond(AtoM *a, AtoM *b)
{
    Bond *bond = (Bond *)mem_calloc(1, sizeof(Bond));
    if (!bond)
        out_of_memory();
    Mol *mol = actualmol;
    bond->a = a;
    bond->b = b;
    bond->type = BOND_SINGLE;
    bond->name = mol->natoms + mol->nbonds;
    list_append(mol->firstbond, mol->lastbond, bond);
    a->nbonds++;
    b->nbonds++;
    return bond;
}

template <typename T> static T *append_record(T **head, const char *what)
{
    T *record = (T *)mem_calloc(1, sizeof(T));
    if (!record)
        out_of_memory_for(what);
    T **tail = head;
    while (*tail)
        tail = &(*tail)->next;
    *tail = record;
    return record;
}

void add_ter(AtoM *first, AtoM *last)
{
    Ter *ter = append_record(&actualmol->firstter, "ter");
    ter->first = first;
    ter->last = last;
    ter->colindex = state.chains_made++;
    actualmol->nters++;
}

void add_residue(AtoM *first, AtoM *last, const char *name)
{
    Residue *res = append_record(&actualmol->firstresidue, "residue");
    res->first = first;
    res->last = last;
    snprintf(res->type, sizeof res->type, "%.3s", name ? name : "");
    actualmol->nresidues++;
}

void add_distance(AtoM *a, AtoM *b)
{
    Mon_dist *d = append_record(&actualmol->firstdist, "distance");
    d->a = a;
    d->b = b;
}

void add_angle(AtoM *a, AtoM *b, AtoM *c)
{
    Mon_ang *ang = append_record(&actualmol->firstang, "valence");
    ang->a = a;
    ang->b = b;
    ang->c = c;
}

void add_torsion(AtoM *a, AtoM *b, AtoM *c, AtoM *d)
{
    Mon_tor *t = append_record(&actualmol->firsttor, "torsion");
    t->a = a;
    t->b = b;
    t->c = c;
    t->d = d;
}

void add_intermolecular_distance(AtoM *a, Mol *ma, AtoM *b, Mol *mb)
{
    Int_dist *d = append_record(&first_intermolecular_distance, "distance");
    d->a = a;
    d->ma = ma;
    d->b = b;
    d->mb = mb;
}

float dist(const float *a, const float *b)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

Dipole *add_dipole(float x, float y, float z)
{
    Dipole *d = (Dipole *)mem_calloc(1, sizeof(Dipole));
    if (!d) {
        fprintf(stderr, " can't allocate memory for the dipole moment\n");
        return nullptr;
    }
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; i++) {
        d->start[i] = -actualmol->centervec[i] - v[i] / 2;
        d->end[i] = -actualmol->centervec[i] + v[i] / 2;
    }
    d->absolute = dist(d->start, d->end);
    return d;
}

Vibration *add_mode(Mol *mol, float frequency)
{
    Vibration *v = mol->vibration + mol->n_frequencies;
    v->coord = (Vector *)mem_calloc((size_t)mol->natoms, sizeof(Vector));
    if (!v->coord)
        return nullptr;
    v->frequency = frequency;
    mol->n_frequencies++;
    return v;
}

int alloc_modes(Mol *mol, long n)
{
    mol->vibration = (Vibration *)mem_calloc((size_t)n, sizeof(Vibration));
    return mol->vibration != nullptr;
}

void forget_charges(Mol *mol)
{
    for (AtoM *a = mol->firstatom; a; a = a->next)
        a->charge = 0.0f;
    mol->charges = 0;
}

int set_dipole(Mol *mol, float x, float y, float z)
{
    Dipole *dipole = add_dipole(x, y, z);
    if (!dipole)
        return 0;
    mem_free(mol->dipole);
    mol->dipole = dipole;
    return 1;
}

AtomType *addAtomType(short ord)
{
    AtomType *type = (AtomType *)mem_calloc(1, sizeof(AtomType));
    if (!type) {
        fprintf(stderr, "can't allocate memory for the atom type %d\n", ord);
        return nullptr;
    }
    type->ord = ord;
    AtomType **tail = &actualmol->firstAtomType;
    while (*tail)
        tail = &(*tail)->next;
    *tail = type;
    return type;
}

int addAtomToList(AtomType *type, AtoM *atom)
{
    AtoM **list = (AtoM **)mem_realloc(type->atomList, (size_t)(type->natoms + 1) * sizeof(AtoM *));
    if (!list)
        return 0;
    type->atomList = list;
    list[type->natoms++] = atom;
    return 1;
}

int updateAtomList(AtoM *atom)
{
    AtomType *type = actualmol->firstAtomType;
    while (type && type->ord != atom->ord)
        type = type->next;
    if (!type && !(type = addAtomType(atom->ord)))
        return 0;
    return addAtomToList(type, atom);
}

MolecularOrbital *allocOrbital(int nOrbitals, int nBasis, int flag)
{
    if (nOrbitals <= 0 || nBasis < 0)
        return nullptr;
    MolecularOrbital *orb = (MolecularOrbital *)mem_calloc(nOrbitals, sizeof(MolecularOrbital));
    if (!orb)
        return nullptr;
    for (int i = 0; i < nOrbitals; i++) {
        orb[i].flag = flag;
        if (nBasis > 0) {
            orb[i].coefficient = (double *)mem_calloc(nBasis, sizeof(double));
            if (!orb[i].coefficient) {
                free_mo(orb, i);
                return nullptr;
            }
        }
    }
    return orb;
}

void free_mo(MolecularOrbital *orbitals, int n)
{
    if (!orbitals)
        return;
    for (int i = 0; i < n; i++)
        mem_free(orbitals[i].coefficient);
    mem_free(orbitals);
}

void set_orbitals(Mol *mol, MolecularOrbital *alpha, MolecularOrbital *beta, int n,
                  int unrestricted)
{
    mol->alphaBeta = unrestricted;
    mol->alphaOrbital = alpha;
    mol->betaOrbital = beta;
    mol->nMolecularOrbitals = n;
    mol->firstOrbital = 1;
    mol->lastOrbital = n;
}

MolecularOrbital *reallocOrbital(MolecularOrbital *orbitals, int newer, int old)
{
    if (newer <= 0)
        return nullptr;
    if (newer == old)
        return orbitals;
    if (newer > old) {
        fprintf(stderr, "reallocation for more memory is not yet implemented\n");
        return nullptr;
    }
    for (int i = newer; i < old; i++) {
        mem_free(orbitals[i].coefficient);
        orbitals[i].coefficient = nullptr;
    }
    MolecularOrbital *kept =
        (MolecularOrbital *)mem_realloc(orbitals, (size_t)newer * sizeof(MolecularOrbital));
    if (!kept) {
        free_mo(orbitals, newer);
        return nullptr;
    }
    return kept;
}

void **alloc_trimat(int n, int size)
{
    if (n <= 0 || size <= 0)
        return nullptr;
    size_t elements = (size_t)n * ((size_t)n + 1) / 2;
    char *block = (char *)mem_calloc(elements, (size_t)size);
    void **rows = (void **)mem_calloc(n, sizeof(void *));
    if (!block || !rows) {
        mem_free(block);
        mem_free(rows);
        return nullptr;
    }
    for (size_t i = 0; i < (size_t)n; i++)
        rows[i] = block + i * (i + 1) / 2 * size;
    return rows;
}

void free_trimat(void **rows)
{
    if (!rows)
        return;
    mem_free(rows[0]);
    mem_free(rows);
}

// ---- removal ----

void rem_bond_from_list(Bond *bond)
{
    Mol *mol = actualmol;
    if (!mol || !bond)
        return;
    Bond *prev = nullptr, *b = mol->firstbond;
    while (b && b != bond) {
        prev = b;
        b = b->next;
    }
    if (!b)
        return;
    list_unlink(mol->firstbond, mol->lastbond, prev, b);
    int order = bond_order(b->type);
    b->a->nbonds -= order;
    b->b->nbonds -= order;
    mol->nbonds--;
    if (b->type == BOND_HYDROGEN)
        mol->n_h_bonds--;
    mem_free(b);
}

void modify_bond_type(short type, Bond *bond)
{
    int change = bond_order(type) - bond_order(bond->type);
    bond->a->nbonds += change;
    bond->b->nbonds += change;
    if (actualmol) {
        if (type == BOND_HYDROGEN && bond->type != BOND_HYDROGEN)
            actualmol->n_h_bonds++;
        else if (type != BOND_HYDROGEN && bond->type == BOND_HYDROGEN)
            actualmol->n_h_bonds--;
    }
    bond->type = type;
}

void remIntermolecularDistance(Int_dist *d)
{
    Int_dist **link = &first_intermolecular_distance;
    while (*link && *link != d)
        link = &(*link)->next;
    if (*link) {
        *link = d->next;
        mem_free(d);
    }
}

void remIntermolecularDistances(Mol *mol)
{
    Int_dist **link = &first_intermolecular_distance;
    while (*link) {
        Int_dist *d = *link;
        if (d->ma == mol || d->mb == mol) {
            *link = d->next;
            mem_free(d);
        } else {
            link = &d->next;
        }
    }
}

void remove_values(void)
{
    Mol *mol = actualmol;
    if (!mol)
        return;
    int removed = mol->firstdist || mol->firstang || mol->firsttor;
    free_distances(mol->firstdist);
    free_angles(mol->firstang);
    free_torsions(mol->firsttor);
    mol->firstdist = nullptr;
    mol->firstang = nullptr;
    mol->firsttor = nullptr;
    for (Int_dist *d = first_intermolecular_distance; d; d = d->next)
        if (d->ma == mol || d->mb == mol)
            removed = 1;
    remIntermolecularDistances(mol);
    if (removed)
        post_redisplay();
}

// The lists below are released from the given record to their end; `inside` releases what
// one record holds before the record itself goes.
template <typename T, typename Inside> static void free_chain(T *record, Inside inside)
{
    while (record) {
        T *next = record->next;
        inside(record);
        mem_free(record);
        record = next;
    }
}
template <typename T> static void free_chain(T *record)
{
    free_chain(record, [](T *) {});
}

void free_gauss(Gauss *gauss) { free_chain(gauss); }

void free_shell(Shell *shell)
{
    free_chain(shell, [](Shell *s) { free_gauss(s->firstgauss); });
}

void free_slater(Slater *slater) { free_chain(slater); }

void free_amoss(Amoss_basis *basis)
{
    free_chain(basis, [](Amoss_basis *b) { free_shell(b->firstshell); });
}

void free_basisset(Basis *basis)
{
    free_chain(basis, [](Basis *b) {
        free_shell(b->firstshell);
        free_slater(b->firstslater);
    });
}

void free_atoms(AtoM *atom)
{
    free_chain(atom, [](AtoM *a) {
        free_shell(a->firstshell);
        if (a->valence) {
            mem_free(a->valence->norm);
            mem_free(a->valence);
        }
        free_slater(a->firstslater);
    });
}

void free_bonds(Bond *bond) { free_chain(bond); }

void free_surface(Surface *surf)
{
    if (!surf)
        return;
    mem_free(surf->dot);
    mem_free(surf->tri);
    mem_free(surf->trinorm);
    mem_free(surf->val);
    mem_free(surf->val1);
    mem_free(surf->name);
    mem_free(surf);
}

void free_surfaces(Surface *surf)
{
    while (surf) {
        Surface *next = surf->next;
        free_surface(surf);
        surf = next;
    }
}

void free_ters(Ter *ter) { free_chain(ter); }
void free_residues(Residue *res) { free_chain(res); }
void free_distances(Mon_dist *d) { free_chain(d); }
void free_angles(Mon_ang *a) { free_chain(a); }
void free_torsions(Mon_tor *t) { free_chain(t); }
void free__intermolecular_distances(Int_dist *d) { free_chain(d); }

void freeAtomList(AtomType *type)
{
    free_chain(type, [](AtomType *t) { mem_free(t->atomList); });
}

static void free_vibrations(Mol *mol)
{
    if (mol->vibration) {
        for (int i = 0; i < mol->n_frequencies; i++)
            mem_free(mol->vibration[i].coord);
        mem_free(mol->vibration);
    }
    if (actualvib && actualvib >= mol->vibration && actualvib < mol->vibration + mol->n_frequencies)
        actualvib = nullptr;
    mol->vibration = nullptr;
    mol->freq_arrow = nullptr;
    mol->n_frequencies = 0;
}

void free_frequencies(void)
{
    if (actualmol)
        free_vibrations(actualmol);
}

void free_cutplane(Cutplane *plane)
{
    if (!plane)
        return;
    free_array3d(plane->plane_point, plane->nrows);
    free_array3d(plane->tri, 0);
    mem_free(plane);
}

void free_grid(Mol *mol)
{
    if (!mol)
        return;
    if (mol->cube_value)
        free_array3d(mol->cube_value, mol->box.nz > 0 ? mol->box.nz : 1);
    mol->cube_value = nullptr;
    mol->got_macufile = 0;
    mol->cutoff = mol->cubemax = mol->cubemin = 0.0f;
    free_cutplane(mol->plane);
    mol->plane = nullptr;
}

int atom_displayed(const Mol *mol, const AtoM *atom)
{
    if (mol->suppress_H && atom->ord == 1)
        return 0;
    if (mol->residues && !atom->main)
        return 0;
    return 1;
}

void free_mol(Mol *mol)
{
    if (!mol)
        return;
    for (int i = 0; i < n_release_listeners; i++)
        release_listeners[i](mol);
    // The trajectory and the coordinate backup refer to the atoms: they go first.
    if (dynamics.molecule == mol)
        free_dyna();
    if (coord_backup_mol == mol) {
        mem_free(coord_backup);
        coord_backup = nullptr;
        coord_backup_mol = nullptr;
        coord_backup_natoms = 0;
    }
    // Per-centre and named basis sets share their shells with the atoms.
    if (mol->firstamoss || mol->basisset) {
        for (AtoM *a = mol->firstatom; a; a = a->next) {
            a->firstshell = a->actualshell = nullptr;
            if (mol->basisset)
                a->firstslater = nullptr;
        }
    }
    free_amoss(mol->firstamoss);
    mol->firstamoss = nullptr;
    free_basisset(mol->basisset);
    mol->basisset = nullptr;
    free_mo(mol->alphaOrbital, mol->nMolecularOrbitals);
    free_mo(mol->betaOrbital, mol->nMolecularOrbitals);
    mol->alphaOrbital = mol->betaOrbital = nullptr;
    free_trimat((void **)mol->alphaDensity);
    free_trimat((void **)mol->betaDensity);
    free_vibrations(mol);
    mem_free(mol->dipole);
    free_atoms(mol->firstatom);
    freeAtomList(mol->firstAtomType);
    free_bonds(mol->firstbond);
    if (actualsurf) {
        for (Surface *s = mol->firstsurf; s; s = s->next)
            if (s == actualsurf)
                actualsurf = nullptr;
    }
    free_surfaces(mol->firstsurf);
    free_ters(mol->firstter);
    free_residues(mol->firstresidue);
    free_distances(mol->firstdist);
    free_angles(mol->firstang);
    free_torsions(mol->firsttor);
    free_grid(mol);
    mem_free(mol->filename);
    removeMolFromList(mol);
    remIntermolecularDistances(mol);
    if (actualmol == mol || !actualmol) {
        actualmol = firstmol;
        actualsurf = nullptr;
        if (actualmol) {
            if (actualmol->got_macufile) {
                cubemin = actualmol->cubemin;
                cubemax = actualmol->cubemax;
                actualmol->cutoff = 0.0f;
                cutoff = 0.0f;
            }
            actualsurf = actualmol->firstsurf;
        }
    }
    mem_free(mol);
}

// ---- coordinate backup and trajectory ----

int save_coords(Mol *mol)
{
    if (coord_backup)
        return 1;
    if (!mol)
        return 0;
    coord_backup = (Vector *)mem_calloc(mol->natoms > 0 ? mol->natoms : 1, sizeof(Vector));
    if (!coord_backup) {
        showinfobox("Can't allocate vector-backup");
        return 0;
    }
    int i = 0;
    for (AtoM *a = mol->firstatom; a && i < mol->natoms; a = a->next, i++) {
        coord_backup[i].x = a->coord[0];
        coord_backup[i].y = a->coord[1];
        coord_backup[i].z = a->coord[2];
    }
    coord_backup_mol = mol;
    coord_backup_natoms = i;
    return 1;
}

void restore_coords(Mol *mol)
{
    if (!coord_backup || !mol || mol != coord_backup_mol)
        return;
    int i = 0;
    for (AtoM *a = mol->firstatom; a && i < coord_backup_natoms; a = a->next, i++) {
        a->coord[0] = coord_backup[i].x;
        a->coord[1] = coord_backup[i].y;
        a->coord[2] = coord_backup[i].z;
    }
    mem_free(coord_backup);
    coord_backup = nullptr;
    coord_backup_mol = nullptr;
    coord_backup_natoms = 0;
}

void free_dyna(void)
{
    if (dynamics.trajectory) {
        for (long i = 0; i < dynamics.ntotalsteps; i++)
            mem_free(dynamics.trajectory[i]);
        mem_free(dynamics.trajectory);
    }
    dynamics.trajectory = nullptr;
    dynamics.ntotalsteps = dynamics.start = dynamics.end = dynamics.current = 0;
    dynamics.isrunning = 0;
    if (dynamics.molecule)
        restore_coords(dynamics.molecule);
    dynamics.molecule = nullptr;
}

// ---- the last step of every reader ----

void new_mole(const char *file)
{
    reset();
    if (!actualmol)
        return;
    const char *base = file ? file : "";
    for (const char *p = base; *p; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    logprint(base);
    log_printf("%d atoms and %d bonds", actualmol->natoms,
               actualmol->nbonds - actualmol->n_h_bonds);
    log_printf("total mass = %.2f", actualmol->mass);
}

int mol_index(const Mol *mol)
{
    int i = 1;
    for (Mol *m = firstmol; m; m = m->next, i++)
        if (m == mol)
            return i;
    return 0;
}
