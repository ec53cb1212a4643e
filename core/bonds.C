// core/bonds.C: bond perception for the current molecule. Atoms are sorted into cubic cells at
// least as wide as the longest bond looked for, so each atom is compared only with the atoms of
// its own and the 26 neighbouring cells. The order of the scan decides which partner a hydrogen
// gets and where double bonds go, so it is kept: atoms in list order, cells by z, y, x, and the
// atoms of a cell in list order. The hydrogen-bond pass files hydrogens and their partners in
// separate cells, so an atom reads only the kind it can pair with, in that same order.
#include "core/bonds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/alloc.h"
#include "core/bondorder.h"
#include "core/box.h"
#include "core/element.h"
#include "core/list.h"
#include "core/log.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"

// One atom as its cell holds it: what the pair test reads, packed, so that the atoms of a row
// of cells lie side by side in memory.
struct CellAtom {
    float coord[3];
    float coval;
    int name;
    short ord;
    AtoM *atom;
};

// Working state of one createBonds call. The cells are indexed (z * ny + y) * nx + x; the
// atoms of cell c are cell_atoms[cell_start[c]] up to cell_atoms[cell_start[c + 1]]. The
// hydrogen-bond pass has two sets of cells, hydrogens first, then nitrogens and oxygens at
// n_cells() + c.
static float cubeSize; // cell edge before any retry, in Angstrom
static float inv;      // cells per Angstrom for the edge in use
static int nx, ny, nz;
static uint32_t *cell_start; // the atom count is an int, so the starts fit
static CellAtom *cell_atoms;
static int *atom_cells; // x, y, z of each atom's cell, in list order

// The box is shrunk to 0.1 A around the atoms while the cells are in use.
static const float BOX_SHRINK = 1.4f;
// Cells allowed per atom (and at least MIN_CELL_LIMIT in all): a sparse molecule gets wider
// cells, which find the same bonds, in place of a huge mostly empty grid.
static const size_t CELLS_PER_ATOM = 8;
static const size_t MIN_CELL_LIMIT = 1000;

static bool is_h_bond_partner(const AtoM *a) { return a->ord == 1 || a->ord == 7 || a->ord == 8; }

static float coval_of(const AtoM *a)
{
    return a->ord >= 0 && a->ord < N_ELEMENTS ? element[a->ord].coval : 0.0f;
}

static short valence_of(const AtoM *a)
{
    return a->ord >= 0 && a->ord < N_ELEMENTS ? element[a->ord].nbond : 0;
}

// A hydrogen with its one bond, or a carbon with four, takes no further covalent bond.
static bool saturated(const AtoM *a)
{
    return (a->ord == 1 && a->nbonds != 0) || (a->ord == 6 && a->nbonds > 3);
}

static bool coordinates_finite(const Mol *mol)
{
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        if (!std::isfinite(a->coord[0]) || !std::isfinite(a->coord[1]) ||
            !std::isfinite(a->coord[2]))
            return false;
    return true;
}

static int cell_index(float coord, float low, int n)
{
    double c = floor(((double)coord - (double)low) * (double)inv);
    // Rounding at large coordinates can put an atom just past the last cell.
    if (c < 0.0)
        return 0;
    if (c > n - 1)
        return n - 1;
    return (int)c;
}

static int cells_along(double extent, double edge)
{
    double n = ceil(extent / edge);
    if (!(n >= 1.0))
        return 1;
    return n > INT_MAX ? INT_MAX : (int)n;
}

// Cells along x, y, z for the edge; false when their product exceeds `limit`.
static bool count_cells(double edge, size_t limit)
{
    double cells[3] = {(double)cells_along((double)box.x2 - box.x1, edge),
                       (double)cells_along((double)box.y2 - box.y1, edge),
                       (double)cells_along((double)box.z2 - box.z1, edge)};
    if (cells[0] * cells[1] * cells[2] > (double)limit)
        return false;
    nx = (int)cells[0];
    ny = (int)cells[1];
    nz = (int)cells[2];
    inv = (float)(1.0 / edge);
    return true;
}

// The smallest edge of cubeSize * 2^k whose grid stays within `limit` cells.
static double edge_within(double edge, size_t limit)
{
    for (int k = 0; k < 2100 && std::isfinite(edge); k++, edge *= 2.0)
        if (count_cells(edge, limit))
            return edge;
    return 0.0;
}

static size_t n_cells(void) { return (size_t)nx * (size_t)ny * (size_t)nz; }

// Which set of cells an atom goes into: 0 for all atoms of the covalent pass and for the
// hydrogens of the hydrogen-bond pass, 1 for their partners, -1 for atoms not filed at all.
static int cell_kind(const AtoM *a, int key)
{
    if (key != BOND_HYDROGEN)
        return 0;
    if (!is_h_bond_partner(a))
        return -1;
    return a->ord == 1 ? 0 : 1;
}

static size_t cell_sets(int key) { return key == BOND_HYDROGEN ? 2 : 1; }

// Sort the atoms into the cells (a counting sort, so each cell keeps list order). 0 when
// memory ran out; `*pairs_possible` false when no atom can find a partner. The starts arrive
// zeroed from the allocator.
static int do_atomcubes(int key, size_t natoms, bool *pairs_possible)
{
    size_t ncells = n_cells(), nstarts = cell_sets(key) * ncells;
    atom_cells = (int *)mem_calloc(natoms ? 3 * natoms : 1, sizeof(int));
    std::vector<std::pair<AtoM *, size_t>> filed; // atom and its cell, in list order
    if (!atom_cells) {
        showinfobox("no place for ac->a");
        return 0;
    }
    size_t per_kind[2] = {0, 0};
    int *xyz = atom_cells;
    for (AtoM *atom = actualmol->firstatom; atom; atom = atom->next, xyz += 3) {
        xyz[0] = cell_index(atom->coord[0], box.x1, nx);
        xyz[1] = cell_index(atom->coord[1], box.y1, ny);
        xyz[2] = cell_index(atom->coord[2], box.z1, nz);
        int kind = cell_kind(atom, key);
        if (kind < 0)
            continue;
        size_t c = (size_t)kind * ncells +
                   ((size_t)xyz[2] * (size_t)ny + (size_t)xyz[1]) * (size_t)nx + (size_t)xyz[0];
        cell_start[c]++;
        per_kind[kind]++;
        filed.emplace_back(atom, c);
    }
    size_t n = filed.size();
    *pairs_possible = key == BOND_HYDROGEN ? per_kind[0] > 0 && per_kind[1] > 0 : n > 1;
    cell_atoms = (CellAtom *)mem_calloc(n ? n : 1, sizeof(CellAtom));
    if (!cell_atoms) {
        showinfobox("no place for ac->a");
        return 0;
    }
    // Each count becomes its cell's end; filling backwards moves it to the cell's start.
    for (size_t c = 1; c < nstarts; c++)
        cell_start[c] += cell_start[c - 1];
    cell_start[nstarts] = (uint32_t)n;
    for (size_t i = n; i-- > 0;) {
        AtoM *atom = filed[i].first;
        CellAtom *e = &cell_atoms[--cell_start[filed[i].second]];
        e->coord[0] = atom->coord[0];
        e->coord[1] = atom->coord[1];
        e->coord[2] = atom->coord[2];
        e->coval = coval_of(atom);
        e->name = atom->name;
        e->ord = atom->ord;
        e->atom = atom;
    }
    return 1;
}

static void free_atomcubes(void)
{
    mem_free(cell_atoms);
    mem_free(cell_start);
    mem_free(atom_cells);
    cell_atoms = nullptr;
    cell_start = nullptr;
    atom_cells = nullptr;
}

// Covalent partners of the atoms, looked up while hydrogen bonds are judged.
struct CovalentNeighbours {
    bool built = false;
    std::vector<std::pair<const AtoM *, const AtoM *>> pairs; // sorted by the first atom
};

static void build_neighbours(CovalentNeighbours *nb)
{
    nb->built = true;
    for (const Bond *b = actualmol->firstbond; b; b = b->next) {
        if (b->type == BOND_HYDROGEN)
            continue;
        nb->pairs.emplace_back(b->a, b->b);
        nb->pairs.emplace_back(b->b, b->a);
    }
    std::sort(nb->pairs.begin(), nb->pairs.end());
}

// A hydrogen bond H...Y needs every angle H-Y-Z above min_h_angle, Z a covalent partner of Y.
static bool h_bond_angles_fit(CovalentNeighbours *nb, const AtoM *h, const AtoM *y)
{
    if (!nb->built)
        build_neighbours(nb);
    auto first = std::lower_bound(nb->pairs.begin(), nb->pairs.end(),
                                  std::make_pair(y, (const AtoM *)nullptr));
    for (auto it = first; it != nb->pairs.end() && it->first == y; ++it)
        if (valence_angle(h->coord, y->coord, it->second->coord) <= min_h_angle)
            return false;
    return true;
}

// Squared distance beyond which a pair is surely farther apart than `reach`; the decision
// itself is taken on dist(), as always.
static float surely_beyond(float reach)
{
    float r = reach * 1.001f + 1e-6f;
    return r * r;
}

static float squared_distance(const float *a, const float *b)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Atoms listed far apart in space make every scan wait for memory; an atom a few places ahead
// in the list has its rows of cell starts, and then its runs of cell atoms, fetched early.
static const int PREFETCH_STARTS_AHEAD = 8, PREFETCH_ATOMS_AHEAD = 4;

static void prefetch_rows(const int *xyz, size_t base, bool runs)
{
    int ix = xyz[0], iy = xyz[1], iz = xyz[2];
    size_t x_first = (size_t)std::max(ix - 1, 0);
    for (int z = std::max(iz - 1, 0); z < std::min(iz + 2, nz); z++)
        for (int y = std::max(iy - 1, 0); y < std::min(iy + 2, ny); y++) {
            const uint32_t *start =
                &cell_start[base + ((size_t)z * (size_t)ny + (size_t)y) * (size_t)nx + x_first];
            if (runs)
                __builtin_prefetch(&cell_atoms[*start]);
            else
                __builtin_prefetch(start);
        }
}

// The pairs the molecule already joins (a reader's CONECT records, an earlier pass), so that
// no pair is joined twice; empty, and never looked at, for a molecule without bonds.
struct PairHash {
    size_t operator()(const std::pair<const AtoM *, const AtoM *> &p) const
    {
        return std::hash<const void *>()(p.first) * 31u ^ std::hash<const void *>()(p.second);
    }
};
static std::pair<const AtoM *, const AtoM *> pair_of(const AtoM *a, const AtoM *b)
{
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The bonds up to `last` (those there before the pass), hashed when first asked about.
struct JoinedPairs {
    const Bond *last = nullptr;
    bool built = false;
    std::unordered_set<std::pair<const AtoM *, const AtoM *>, PairHash> pairs;

    bool contains(const AtoM *a, const AtoM *b)
    {
        if (!last)
            return false;
        if (!built) {
            built = true;
            for (const Bond *bond = actualmol->firstbond; bond; bond = bond->next) {
                pairs.insert(pair_of(bond->a, bond->b));
                if (bond == last)
                    break;
            }
        }
        return pairs.count(pair_of(a, b)) != 0;
    }
};

static void do_connections(int key)
{
    Mol *mol = actualmol;
    JoinedPairs joined;
    joined.last = mol->lastbond;
    CovalentNeighbours neighbours;
    const float h_reach2 = surely_beyond(max_h_bond);
    const size_t ncells = n_cells();
    // An atom of one kind reads the other kind's cells in the hydrogen-bond pass.
    auto partner_base = [&](const AtoM *a) {
        return key == BOND_HYDROGEN && a->ord == 1 ? ncells : (size_t)0;
    };
    auto filed = [&](const AtoM *a) { return key != BOND_HYDROGEN || is_h_bond_partner(a); };
    AtoM *starts_ahead = mol->firstatom, *atoms_ahead = mol->firstatom;
    const int *starts_xyz = atom_cells, *atoms_xyz = atom_cells;
    for (int i = 0; i < PREFETCH_STARTS_AHEAD && starts_ahead; i++) {
        if (filed(starts_ahead))
            prefetch_rows(starts_xyz, partner_base(starts_ahead), false);
        starts_ahead = starts_ahead->next;
        starts_xyz += 3;
    }
    for (int i = 0; i < PREFETCH_ATOMS_AHEAD && atoms_ahead; i++) {
        atoms_ahead = atoms_ahead->next;
        atoms_xyz += 3;
    }
    std::vector<const CellAtom *> near; // covalent pass: the atoms within reach of `a`
    const int *xyz = atom_cells;
    for (AtoM *a = mol->firstatom; a; a = a->next, xyz += 3) {
        if (starts_ahead) {
            if (filed(starts_ahead))
                prefetch_rows(starts_xyz, partner_base(starts_ahead), false);
            starts_ahead = starts_ahead->next;
            starts_xyz += 3;
        }
        if (atoms_ahead) {
            if (filed(atoms_ahead))
                prefetch_rows(atoms_xyz, partner_base(atoms_ahead), true);
            atoms_ahead = atoms_ahead->next;
            atoms_xyz += 3;
        }
        if (key == BOND_HYDROGEN ? !is_h_bond_partner(a) : saturated(a))
            continue;
        const float a_coval = coval_of(a);
        const int a_name = a->name;
        const size_t base = partner_base(a);
        int ix = xyz[0], iy = xyz[1], iz = xyz[2];
        size_t x_first = (size_t)std::max(ix - 1, 0), x_end = (size_t)std::min(ix + 2, nx);
        size_t n_near = 0;
        for (int z = std::max(iz - 1, 0); z < std::min(iz + 2, nz); z++)
            for (int y = std::max(iy - 1, 0); y < std::min(iy + 2, ny); y++) {
                // The three cells along x of one row are one run of atoms.
                size_t row = base + ((size_t)z * (size_t)ny + (size_t)y) * (size_t)nx;
                size_t first = cell_start[row + x_first], end = cell_start[row + x_end];
                if (key != BOND_HYDROGEN) {
                    // Only distances here: which of these pairs become bonds depends on
                    // the bonds made meanwhile, so they are judged below, in this order.
                    if (near.size() < n_near + (end - first))
                        near.resize(n_near + (end - first));
                    for (size_t k = first; k < end; k++) {
                        const CellAtom *e = &cell_atoms[k];
                        float d2 = squared_distance(a->coord, e->coord);
                        near[n_near] = e;
                        n_near += (a_name < e->name) & (d2 <= surely_beyond(a_coval + e->coval));
                    }
                    continue;
                }
                for (size_t k = first; k < end; k++) {
                    const CellAtom *e = &cell_atoms[k];
                    if (a_name >= e->name)
                        continue;
                    float reach = a_coval + e->coval;
                    float d2 = squared_distance(a->coord, e->coord);
                    AtoM *b = e->atom;
                    if (d2 > h_reach2)
                        continue;
                    if (!((a->ord <= 1 || e->ord <= 1) && a->ord != e->ord))
                        continue;
                    float d = dist(a->coord, e->coord);
                    if (!(d > reach && d <= max_h_bond))
                        continue;
                    AtoM *h = a->ord <= 1 ? a : b;
                    AtoM *other = h == a ? b : a;
                    if (!h_bond_angles_fit(&neighbours, h, other))
                        continue;
                    if (joined.contains(a, b))
                        continue;
                    mol->nbonds++;
                    mol->n_h_bonds++;
                    Bond *bond = add_bond(a, b);
                    bond->type = BOND_HYDROGEN;
                    a->nbonds--;
                    b->nbonds--;
                }
            }
        for (size_t k = 0; k < n_near; k++) {
            const CellAtom *e = near[k];
            AtoM *b = e->atom;
            if (saturated(b) || !(dist(a->coord, e->coord) <= a_coval + e->coval))
                continue;
            if (joined.contains(a, b))
                continue;
            mol->nbonds++;
            add_bond(a, b);
            // A hydrogen's one bond or a carbon's fourth ends its scan.
            if (saturated(a))
                break;
        }
    }
}

// Whether the molecule has both a hydrogen and a nitrogen or oxygen.
static bool has_h_bond_pair_kinds(const Mol *mol)
{
    bool hydrogen = false, partner = false;
    for (const AtoM *a = mol->firstatom; a && !(hydrogen && partner); a = a->next) {
        hydrogen |= a->ord == 1;
        partner |= a->ord == 7 || a->ord == 8;
    }
    return hydrogen && partner;
}

static void createBonds(int key)
{
    Mol *mol = actualmol;
    if (!mol || !mol->firstatom)
        return;
    cubeSize = key == BOND_HYDROGEN ? max_h_bond : 2.0f * getMaxCoval();
    if (!(cubeSize > 0.0f) || !std::isfinite(cubeSize))
        return;
    create_box();
    if (key == BOND_HYDROGEN && !has_h_bond_pair_kinds(mol))
        return;
    const Box fitted = box;
    box.x1 += BOX_SHRINK;
    box.y1 += BOX_SHRINK;
    box.z1 += BOX_SHRINK;
    box.x2 -= BOX_SHRINK;
    box.y2 -= BOX_SHRINK;
    box.z2 -= BOX_SHRINK;

    size_t natoms = 0;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        natoms++;
    size_t limit =
        natoms > MIN_CELL_LIMIT / CELLS_PER_ATOM ? natoms * CELLS_PER_ATOM : MIN_CELL_LIMIT;
    double edge = edge_within(cubeSize, limit);
    for (int attempt = 0; edge > 0.0 && attempt < 3; attempt++) {
        if (attempt == 1)
            logprint("too many cubes, retrying");
        if (attempt == 2) {
            logprint("still too many cubes,");
            logprint("- third attempt");
        }
        // Each retry doubles the edge again.
        if (attempt > 0)
            edge = edge_within(2.0 * edge, limit);
        if (edge <= 0.0)
            break;
        cell_start = (uint32_t *)mem_calloc(cell_sets(key) * n_cells() + 1, sizeof(uint32_t));
        if (cell_start)
            break;
    }
    if (!cell_start) {
        showinfobox("can't allocate enough memory for the Atomcubes");
        box = fitted;
        return;
    }
    bool pairs_possible = false;
    if (do_atomcubes(key, natoms, &pairs_possible) && pairs_possible)
        do_connections(key);
    free_atomcubes();
    box = fitted;
}

// Hydrogen bonds use no valence, so unlinking one changes no atom's count.
static void remove_h_bonds(Mol *mol)
{
    Bond *prev = nullptr, *b = mol->firstbond;
    while (b) {
        Bond *next = b->next;
        if (b->type == BOND_HYDROGEN) {
            list_unlink(mol->firstbond, mol->lastbond, prev, b);
            mol->nbonds--;
            mol->n_h_bonds--;
            mem_free(b);
        } else {
            prev = b;
        }
        b = next;
    }
}

static bool refuse_bad_coordinates(const Mol *mol)
{
    if (coordinates_finite(mol))
        return false;
    logprint("atom coordinates not finite:");
    logprint("  no bonds made");
    showinfobox("can't find bonds:\nsome atom coordinates are not numbers");
    return true;
}

static void h_bond_pass(void)
{
    remove_h_bonds(actualmol);
    createBonds(BOND_HYDROGEN);
}

void create_Hbonds(void)
{
    Mol *mol = actualmol;
    if (!mol || !mol->firstatom || refuse_bad_coordinates(mol))
        return;
    h_bond_pass();
}

void create_h_bonds(void) { create_Hbonds(); }

void create_bonds(void)
{
    Mol *mol = actualmol;
    if (!mol || !mol->firstatom)
        return;
    // Perceiving again starts the per-element lists afresh.
    freeAtomList(mol->firstAtomType);
    mol->firstAtomType = nullptr;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        if (!updateAtomList(a))
            break;
    if (refuse_bad_coordinates(mol))
        return;
    createBonds(0);
    h_bond_pass();
}

void find_multiplebonds(void)
{
    Mol *mol = actualmol;
    if (!mol)
        return;
    if (bond_order_rule == BOND_RULE_CONJUGATE) {
        perceive_bond_orders(mol);
        return;
    }
    for (Bond *bond = mol->firstbond; bond; bond = bond->next) {
        // A hydrogen bond uses no valence and never becomes a multiple bond.
        if (bond->type == BOND_HYDROGEN)
            continue;
        AtoM *a = bond->a, *b = bond->b;
        int ma = valence_of(a), mb = valence_of(b);
        if (a->nbonds < ma - 1 && b->nbonds < mb - 1) {
            bond->type = BOND_TRIPLE;
            a->nbonds += 2;
            b->nbonds += 2;
        } else if (a->nbonds < ma && b->nbonds < mb) {
            bond->type = BOND_DOUBLE;
            a->nbonds++;
            b->nbonds++;
        }
    }
}

void reset_bond_globals(void)
{
    free_atomcubes();
    cubeSize = inv = 0.0f;
    nx = ny = nz = 0;
    bond_order_rule = BOND_RULE_CONJUGATE;
}

void finish_new_molecule(const char *file)
{
    create_bonds();
    find_multiplebonds();
    new_mole(file);
}
