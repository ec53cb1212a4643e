// core/orvalis.h: the records of the molecule list and the program-wide globals.
// Everything the program knows hangs from `firstmol`; a molecule owns all its records and
// `free_mol` releases them. GL names and modes are plain unsigned ints, so this header (and the
// whole model side) builds without GL.
#pragma once

#include <climits>
#include <cstdio>

#include "core/codes.h"

// ---- basis sets (qc/basis.C) ----

struct Gauss {
    double exponent; // bohr^-2, scale factor already applied
    double coeff;    // contraction coefficient (s part of an SP shell), primitive-normalised
    double coeff2;   // p part of an SP shell, 0 otherwise
    Gauss *next;
};

struct Shell {
    short n_base;       // shell kind = number of functions (ShellKind, qc/shells.h)
    float scale_factor; // 1 where the file gives none
    // What normalize_gaussians divided the coefficient sets (s, p of an SP shell) by; 0 before
    // it ran. The normalisation check undoes it for files of unnormalised contractions.
    double contraction_norm[2];
    Gauss *firstgauss, *actualgauss;
    Shell *next;
};

struct Slater {
    short n;                             // principal quantum number (semi-empirical)
    char type[2];                        // "S", "P", "D" or a blank
    unsigned a : 4, b : 4, c : 4, d : 4; // powers of x, y, z and r (Cartesian Slater functions)
    float exponent;                      // zeta in bohr^-1
    float norm[5];
    Slater *next;
};

struct Valence_shell {
    short ns, np, nd;
    float exps, expp, expd;
    float couls, coulp, could;
    double *norm;
};

struct Amoss_basis {
    char center[3];
    char basis[21];
    Shell *firstshell;
    Amoss_basis *next;
};

struct Basis {
    char basisname[21];
    short ord;
    Shell *firstshell;
    Slater *firstslater;
    Basis *next;
};

// ---- the molecule list ----

struct Texture {
    unsigned int texname; // GL texture object
    unsigned char *image;
    unsigned int texprop[4];
    int idepth, iwidth, iheight;
    Texture *next;
};

struct AtoM {
    short ord;    // element number, index into `element`; 0 is a dummy atom
    short nbonds; // sum of the bond orders of the covalent bonds at this atom
    int name;     // serial number in the molecule from 1; also the GL picking name
    unsigned picked : 1;
    unsigned main : 1; // protein backbone atom
    float coord[3];
    float charge;
    // The charge of the nucleus the electrons see when a core potential replaces the inner
    // electrons (Molden files: the core-reduced charge); 0 for an all-electron atom, whose
    // nucleus has the charge `ord`.
    float core_charge;
    float spin;
    Shell *firstshell, *actualshell;
    Valence_shell *valence;
    Slater *firstslater;
    AtoM *next;
};

struct Bond {
    AtoM *a, *b;
    short type; // BOND_SINGLE, BOND_DOUBLE, BOND_TRIPLE or BOND_HYDROGEN
    int name;   // picking name: natoms + nbonds when the bond was made
    short picked;
    Bond *next;
};

struct AtomType {
    short ord;
    int natoms;
    AtoM **atomList;
    AtomType *next;
};

struct Ter {
    AtoM *first, *last;
    short colindex;
    Ter *next;
};

struct Residue {
    AtoM *first, *last;
    char type[4];
    Residue *next;
};

struct Mon_dist {
    AtoM *a, *b;
    Mon_dist *next;
};

struct Mon_ang {
    AtoM *a, *b, *c;
    Mon_ang *next;
};

struct Mon_tor {
    AtoM *a, *b, *c, *d;
    Mon_tor *next;
};

struct Mol;

struct Int_dist {
    AtoM *a;
    Mol *ma;
    AtoM *b;
    Mol *mb;
    Int_dist *next;
};

struct Vector {
    float x, y, z;
};

typedef float Matrix[4][4]; // OpenGL column order

struct MolecularOrbital {
    char type[8]; // symmetry label, empty if none
    int flag;     // wave-function kind (WF_...)
    int number;
    float occ;
    double eigenvalue;
    double *coefficient; // nBasisFunctions values, or null
};

struct Vibration {
    char type[5];
    float frequency;    // cm^-1
    Vector *coord;      // one displacement per atom
    float ir_intensity; // km/mol, 0 when the file gives none
};

struct Dipole {
    float start[3], end[3];
    float absolute;
};

struct Dynamics {
    Vector **trajectory; // one coordinate array per step
    Mol *molecule;       // the molecule the steps belong to
    long ntotalsteps;
    long start, end, current;
    int isrunning;
    int runtype;
    int direction;
    float stepsize;
    float timestep;
};

struct Box {
    float x1, x2, y1, y2, z1, z2;
    float cubesize;
    short nx, ny, nz;
    short flag;
};

struct Surfdot {
    float v[3];
    float n[3];
};

struct Triangle {
    unsigned int p1, p2, p3;
};

struct Surface {
    Surfdot *dot;
    Triangle *tri;
    Vector *trinorm;
    float contour;
    float *val;
    float vmin, vmax;
    float *val1;
    float vmin1, vmax1;
    int npts, ntri;
    int matindex;
    Texture *texture;
    int textype;
    unsigned int texenv; // GL environment mode
    unsigned char alpha;
    char type;
    char *name;
    float clipplane_tvec[3];
    float clipplane_rvec[4];
    int surf_transp, surf_clip, chickenwire, flatshade, dot_surf;
    Surface *next;
    Surface *second; // partner of the opposite sign, or null
};

struct Cutplane {
    float alpha, beta;
    float a[3];
    int npts, ntri;
    float dd;
    float ***plane_point; // rows of points, 7 floats each
    unsigned int **tri;   // triangles of the net: three (row, column) pairs each
    int nrows, ncols;     // size of plane_point
};

// A grid summed along one axis: d2 rows of d1 values, drawn on the face p1, p2, p3 of the box.
struct _2D_grid {
    float **value; // value[row][column]
    float vmin, vmax;
    float p1[3], p2[3], p3[3]; // corner, end of the d1 side, end of the d2 side
    short d1, d2;
};

struct Conflag {
    int bury, lon, bin;
};

struct Mol {
    AtoM *firstatom, *lastatom;
    AtomType *firstAtomType;
    Bond *firstbond, *lastbond;
    Surface *firstsurf, *lastsurf;
    Ter *firstter;
    Residue *firstresidue;
    Amoss_basis *firstamoss;
    Basis *basisset;
    Mon_dist *firstdist;
    Mon_ang *firstang;
    Mon_tor *firsttor;
    Box box;
    int plane_iz, plane_iy, plane_ix;
    MolecularOrbital *alphaOrbital, *betaOrbital;
    int nMolecularOrbitals;
    int nBasisFunctions;
    int firstOrbital, lastOrbital;
    int n_frequencies;
    int ir_intensities; // the modes carry IR intensities from the file
    int has_energy;     // scf_energy was read
    double scf_energy;  // hartree, the last SCF energy the file prints
    int multiplicity;
    float **alphaDensity, **betaDensity; // lower-triangular (alloc_trimat)
    float charge;
    float mass;
    int nAlpha, nBeta, nElectrons;
    int alphaBeta;
    // The normalisation check of the orbitals read (qc/overlap.C): the convention adopted
    // ("" before any check) and the largest deviation from orthonormality it leaves.
    char norm_convention[96];
    double norm_deviation;
    Vibration *vibration;
    Vibration *freq_arrow;
    Dipole *dipole;
    float sc_freq_ar;
    float sc_dipole_ar;
    Cutplane *plane;
    char *filename;
    int natoms;
    int nbonds; // hydrogen bonds included
    int n_h_bonds;
    int nsurfs;
    short nters, nresidues;
    float tvec[3];
    float rvec[4];
    float centervec[3];
    float ***cube_value;
    float cubemin, cubemax;
    float cutoff;
    int wire_model, sticks, ball_and_stick, spacefill, suppress_H, labels, atm_char, atm_spin,
        transparent, box_on, multiple_bonds;
    int got_macufile, cubeplanes, draw_contour, charges, residues, bond_col, h_bond,
        show_freq_arrow, show_dipole;
    Mol *next;
};

struct Bit {
    int persp, both_signs, addsurf, depthcue, smoothline, manip_all, independent, texture,
        lbl_on_top, no_measure_lbl, solid_arrow, keepbonds, superimpose, tgl_idle, render,
        coord_sys;
    int wire_model, sticks, ball_and_stick, spacefill, suppress_H, labels, atm_char, atm_spin,
        transparent, box_on, multiple_bonds, cubeplanes, draw_contour, residues, bond_col, h_bond,
        show_freq_arrow, show_dipole;
    int surf_transp, surf_clip, chickenwire, flatshade, dot_surf;
};

// ---- element table (core/element.C) ----

struct Element {
    float mass;
    float rvdw;
    float coval;
    short col; // material index 0-10; above 10 selects material 7
    Texture *texture;
    int textype;
    unsigned int texenv;
    short nbond; // maximum valence
    char symbol[3];
};

#define N_ELEMENTS 105

// ---- bond-perception cells (core/bonds.C) ----

struct Atomcube {
    AtoM **a;
    short na;
};

// ---- grid files (surface/grid.C) ----

struct MacuHeader {
    float xmin, xmax, ymin, ymax, zmin, zmax;
    int nx, ny, nz;
    int len;
};

// ---- program-wide globals (defined in core/general.C unless noted) ----

#define ORVALIS_PATH_MAX PATH_MAX

extern Mol *firstmol;
extern Mol *actualmol;
extern Surface *actualsurf;
extern Int_dist *first_intermolecular_distance;
extern Bit bit;
extern float sc_freq_ar, sc_dipole_ar;
extern Vector *coord_backup;
extern Mol *coord_backup_mol;   // owner of coord_backup
extern int coord_backup_natoms; // atoms copied into coord_backup
extern Vibration *actualvib;
extern float freq_pos;
extern int quality; // 0 high, 1 medium, 2 low
extern int alphablending;
extern int got_dots;
extern int label_size;
extern int cubeplane_axis;
extern int xyzformat;
extern int maplegend;
extern float max_h_bond;
extern float min_h_angle;
extern char t41cont[20];
extern Dynamics dynamics;
extern char starting_directory[ORVALIS_PATH_MAX];
extern char actual_directory[ORVALIS_PATH_MAX];
extern Element element[N_ELEMENTS]; // core/element.C
extern char filename[200];          // path of the pending file operation
extern float cutoff;                // isovalue of the grid last read (surface/grid.C)
extern float cubemin, cubemax;      // value range of the grid last read (surface/grid.C)

// ---- molecule list (core/general.C) ----

Mol *add_mol(const char *file);
AtoM *add_atom(int ord, float x, float y, float z);
Bond *add_bond(AtoM *a, AtoM *b);
void add_ter(AtoM *first, AtoM *last);
void add_residue(AtoM *first, AtoM *last, const char *name);
void add_distance(AtoM *a, AtoM *b);
void add_angle(AtoM *a, AtoM *b, AtoM *c);
void add_torsion(AtoM *a, AtoM *b, AtoM *c, AtoM *d);
void add_intermolecular_distance(AtoM *a, Mol *ma, AtoM *b, Mol *mb);
Dipole *add_dipole(float x, float y, float z);
// add_dipole, then the new moment replaces mol's; 0 (mol unchanged) when memory runs out.
int set_dipole(Mol *mol, float x, float y, float z);
// The next normal mode of mol (mol->vibration has room for it): displacements for every atom,
// all zero, and `frequency`; mol->n_frequencies counts it. Null, nothing changed, when memory
// runs out.
Vibration *add_mode(Mol *mol, float frequency);
// Room for `n` modes in mol->vibration, all zero; 0 when memory runs out.
int alloc_modes(Mol *mol, long n);
// Every atom's charge 0 and mol->charges off: what a reader leaves when it finds no charges.
void forget_charges(Mol *mol);
int updateAtomList(AtoM *atom);
AtomType *addAtomType(short ord);
int addAtomToList(AtomType *type, AtoM *atom);
MolecularOrbital *allocOrbital(int nOrbitals, int nBasis, int flag);
MolecularOrbital *reallocOrbital(MolecularOrbital *orbitals, int newer, int old);
void free_mo(MolecularOrbital *orbitals, int n);
// The `n` orbitals a reader built become mol's (beta null unless unrestricted), numbered 1 to n.
void set_orbitals(Mol *mol, MolecularOrbital *alpha, MolecularOrbital *beta, int n,
                  int unrestricted);
void **alloc_trimat(int n, int size);
void free_trimat(void **rows);
float dist(const float *a, const float *b);

void rem_bond_from_list(Bond *bond);
void modify_bond_type(short type, Bond *bond);
int bond_order(short type); // 1, 2, 3 for covalent kinds, 0 for a hydrogen bond
void remove_values(void);
void remIntermolecularDistances(Mol *mol);
void remIntermolecularDistance(Int_dist *d);
void removeMolFromList(Mol *mol);
void appendMolToList(Mol *mol);
void free_mol(Mol *mol);
// 0 for an atom the molecule's settings hide (hydrogens while suppress_H, side chains while
// residues are shown): it is not drawn, labelled or picked.
int atom_displayed(const Mol *mol, const AtoM *atom);
void free_atoms(AtoM *atom);
void free_bonds(Bond *bond);
void free_surface(Surface *surf); // one surface record with everything it holds
void free_surfaces(Surface *surf);
void free_ters(Ter *ter);
void free_residues(Residue *res);
void free_distances(Mon_dist *d);
void free_angles(Mon_ang *a);
void free_torsions(Mon_tor *t);
void free__intermolecular_distances(Int_dist *d);
void free_amoss(Amoss_basis *basis);
void free_basisset(Basis *basis);
void free_shell(Shell *shell);
void free_gauss(Gauss *gauss);
void free_slater(Slater *slater);
void freeAtomList(AtomType *type);
void free_frequencies(void);
void free_cutplane(Cutplane *plane);
void free_grid(Mol *mol); // the molecule's cube_value

int save_coords(Mol *mol);
void restore_coords(Mol *mol);
void free_dyna(void);

void new_mole(const char *file);
// Called by free_mol before a molecule goes, so a unit can clear its pointers into it.
void on_free_mol(void (*listener)(Mol *mol));
int mol_index(const Mol *mol);  // position in the list from 1; 0 for none
void reset_model_globals(void); // start values of every global of this unit
