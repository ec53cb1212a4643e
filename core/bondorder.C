// core/bondorder.C: bond orders by matching. Every atom that needs pi bonds gets one node per
// pi bond; two nodes of bonded atoms are joined; a maximum matching (Edmonds' blossoms, one
// conjugated system at a time) turns each matched pair into one more bond order.
#include "core/bondorder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/bonds.h"

int bond_order_rule = BOND_RULE_CONJUGATE;

static const float SP_ANGLE_DEG = 160.0f;     // mean angles above: linear, two pi bonds
static const float SP2_ANGLE_DEG = 115.0f;    // above: trigonal, one pi bond
static const float TRIPLE_RATIO = 0.84f;      // bond length / single-bond length below: triple
static const float DOUBLE_RATIO = 0.93f;      // below: double
static const float SHORT_BOND_RATIO = 0.965f; // a two-bonded pi atom has one bond this short
static const float IMINE_RATIO = 0.90f;       // a terminal N: an aryl amine's C-N is near 0.92
static const float PLANE_TOLERANCE = 0.25f;   // Angstrom: ring neighbours in the atom's plane
static const size_t LARGEST_SYSTEM = 4000;    // nodes matched exactly; larger ones greedily

// Usual valence of the main-group elements; 0 for the others, which take no pi bond here.
static int usual_valence(int ord)
{
    switch (ord) {
        case 1:
        case 9:
        case 17:
        case 35:
        case 53:
            return 1;
        case 8:
        case 16:
        case 34:
            return 2;
        case 5:
        case 7:
        case 15:
        case 33:
            return 3;
        case 6:
        case 14:
            return 4;
        default:
            return 0;
    }
}

// Single-bond covalent radii (Angstrom) of the elements that form pi bonds here.
static float single_radius(int ord)
{
    switch (ord) {
        case 1:
            return 0.31f;
        case 5:
            return 0.84f;
        case 6:
            return 0.76f;
        case 7:
            return 0.71f;
        case 8:
            return 0.66f;
        case 14:
            return 1.11f;
        case 15:
            return 1.07f;
        case 16:
            return 1.05f;
        case 33:
            return 1.19f;
        case 34:
            return 1.20f;
        default:
            return 0.0f;
    }
}

namespace
{

// A run of ints in a flat array: one atom's neighbours, one node's partners.
struct IntRun {
    const int *first, *last;
    const int *begin() const { return first; }
    const int *end() const { return last; }
    size_t size() const { return (size_t)(last - first); }
    int operator[](size_t i) const { return first[i]; }
};

// Lists of ints for 0..n-1 in one array (compressed rows), each in the order its items were
// added: add() counts an item for a list, place() then stores the items in the same order.
struct Lists {
    std::vector<int> start, items;

    void count_for(size_t n) { start.assign(n + 2, 0); }
    void add(int list) { start[(size_t)list + 2]++; }
    void size_up()
    {
        for (size_t i = 2; i < start.size(); i++)
            start[i] += start[i - 1];
        items.resize((size_t)start.back());
    }
    void place(int list, int item) { items[(size_t)start[(size_t)list + 1]++] = item; }
    IntRun operator[](size_t i) const
    {
        return {items.data() + start[i], items.data() + start[i + 1]};
    }
    size_t lists() const { return start.size() - 2; }
};

struct Graph {
    std::vector<AtoM *> atoms;
    // Atoms named 1..n in list order (as readers build them) are found by their name; any
    // other molecule through the map.
    bool named_in_order = true;
    std::unordered_map<const AtoM *, int> index;
    Lists neighbours;

    int index_of(const AtoM *a) const
    {
        if (named_in_order)
            return a->name >= 1 && (size_t)a->name <= atoms.size() &&
                           atoms[(size_t)a->name - 1] == a
                       ? a->name - 1
                       : -1;
        auto it = index.find(a);
        return it == index.end() ? -1 : it->second;
    }
};

void build_graph(const Mol *mol, Graph *g)
{
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        g->atoms.push_back(a);
        if (a->name != (int)g->atoms.size())
            g->named_in_order = false;
    }
    if (!g->named_in_order)
        for (size_t i = 0; i < g->atoms.size(); i++)
            g->index[g->atoms[i]] = (int)i;
    g->neighbours.count_for(g->atoms.size());
    for (int step = 0; step < 2; step++) {
        for (const Bond *b = mol->firstbond; b; b = b->next) {
            if (b->type == BOND_HYDROGEN)
                continue;
            const int ia = g->index_of(b->a), ib = g->index_of(b->b);
            if (ia < 0 || ib < 0 || ia == ib)
                continue;
            if (step == 0) {
                g->neighbours.add(ia);
                g->neighbours.add(ib);
            } else {
                g->neighbours.place(ia, ib);
                g->neighbours.place(ib, ia);
            }
        }
        if (step == 0)
            g->neighbours.size_up();
    }
}

float distance(const AtoM *a, const AtoM *b)
{
    float d2 = 0.0f;
    for (int i = 0; i < 3; i++)
        d2 += (a->coord[i] - b->coord[i]) * (a->coord[i] - b->coord[i]);
    return std::sqrt(d2);
}

float angle_deg(const AtoM *a, const AtoM *centre, const AtoM *b)
{
    float u[3], v[3], uu = 0.0f, vv = 0.0f, uv = 0.0f;
    for (int i = 0; i < 3; i++) {
        u[i] = a->coord[i] - centre->coord[i];
        v[i] = b->coord[i] - centre->coord[i];
        uu += u[i] * u[i];
        vv += v[i] * v[i];
        uv += u[i] * v[i];
    }
    if (!(uu > 0.0f) || !(vv > 0.0f))
        return 0.0f;
    const float c = std::max(-1.0f, std::min(1.0f, uv / std::sqrt(uu * vv)));
    return std::acos(c) * 57.29577951f;
}

// Length of a bond against the single bond of its two elements; 1 when either is unknown.
float length_ratio(const AtoM *a, const AtoM *b)
{
    const float single = single_radius(a->ord) + single_radius(b->ord);
    return single_radius(a->ord) > 0.0f && single_radius(b->ord) > 0.0f ? distance(a, b) / single
                                                                        : 1.0f;
}

// Whether the neighbours of the neighbours of atom i (two bonds away) lie in the plane of i
// and its two neighbours: an atom of a flat ring whose angles are small (five-membered rings).
bool in_flat_ring(const Graph &g, int i)
{
    const IntRun n = g.neighbours[(size_t)i];
    if (n.size() != 2)
        return false;
    const AtoM *x = g.atoms[(size_t)i], *a = g.atoms[(size_t)n[0]], *b = g.atoms[(size_t)n[1]];
    float u[3], v[3], normal[3];
    for (int k = 0; k < 3; k++) {
        u[k] = a->coord[k] - x->coord[k];
        v[k] = b->coord[k] - x->coord[k];
    }
    normal[0] = u[1] * v[2] - u[2] * v[1];
    normal[1] = u[2] * v[0] - u[0] * v[2];
    normal[2] = u[0] * v[1] - u[1] * v[0];
    const float length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > 0.0f))
        return false;
    int seen = 0;
    for (int j : n)
        for (int k : g.neighbours[(size_t)j]) {
            if (k == i)
                continue;
            const AtoM *y = g.atoms[(size_t)k];
            float h = 0.0f;
            for (int c = 0; c < 3; c++)
                h += (y->coord[c] - x->coord[c]) * normal[c];
            if (std::fabs(h) / length > PLANE_TOLERANCE)
                return false;
            seen++;
        }
    return seen > 0;
}

int terminal_double_partners(const Graph &g, int i)
{
    int n = 0;
    for (int j : g.neighbours[(size_t)i]) {
        const AtoM *y = g.atoms[(size_t)j];
        if ((y->ord == 8 || y->ord == 16 || y->ord == 7) && g.neighbours[(size_t)j].size() == 1 &&
            length_ratio(g.atoms[(size_t)i], y) < DOUBLE_RATIO)
            n++;
    }
    return n;
}

int wanted(const Graph &g, int i)
{
    const AtoM *x = g.atoms[(size_t)i];
    const IntRun n = g.neighbours[(size_t)i];
    const int degree = (int)n.size(), valence = usual_valence(x->ord);
    if (degree == 0 || valence <= 1)
        return 0;
    // Sulfur and phosphorus widen their valence for their terminal oxygens (sulfones,
    // phosphates); a nitro or N-oxide nitrogen takes one as N+=O.
    if ((x->ord == 16 || x->ord == 15 || x->ord == 34 || x->ord == 33) && degree > 2)
        return std::min(terminal_double_partners(g, i), x->ord == 15 || x->ord == 33 ? 1 : 2);
    if (x->ord == 7 && degree == 3)
        return terminal_double_partners(g, i) > 0 ? 1 : 0;
    int room = valence - degree;
    if (room <= 0)
        return 0;
    if (degree == 1) {
        const float q = length_ratio(x, g.atoms[(size_t)n[0]]);
        const float double_ratio = x->ord == 7 ? IMINE_RATIO : DOUBLE_RATIO;
        return q < TRIPLE_RATIO ? std::min(room, 2) : q < double_ratio ? std::min(room, 1) : 0;
    }
    float sum = 0.0f;
    int pairs = 0;
    for (size_t a = 0; a < n.size(); a++)
        for (size_t b = a + 1; b < n.size(); b++) {
            sum += angle_deg(g.atoms[(size_t)n[a]], x, g.atoms[(size_t)n[b]]);
            pairs++;
        }
    const float mean = pairs ? sum / (float)pairs : 0.0f;
    // Two neighbours and no short bond: a chain atom whose hydrogens are missing (lysine's
    // carbons, glycine's CA in a crystal structure), however wide its angle.
    if (degree == 2 && length_ratio(x, g.atoms[(size_t)n[0]]) >= SHORT_BOND_RATIO &&
        length_ratio(x, g.atoms[(size_t)n[1]]) >= SHORT_BOND_RATIO)
        return 0;
    if (mean > SP_ANGLE_DEG)
        return std::min(room, 2);
    if (mean > SP2_ANGLE_DEG || in_flat_ring(g, i))
        return std::min(room, 1);
    return 0;
}

// Maximum matching of a general graph (Edmonds): augmenting paths found by breadth-first
// search, odd cycles contracted to their base.
struct Matching {
    const Lists &adj;
    std::vector<int> match, parent, base, queue;
    std::vector<char> used, blossom;

    explicit Matching(const Lists &a)
        : adj(a), match(a.lists(), -1), parent(a.lists()), base(a.lists()), used(a.lists()),
          blossom(a.lists())
    {
    }

    int lca(int a, int b)
    {
        std::vector<char> seen(adj.lists(), 0);
        for (;;) {
            a = base[(size_t)a];
            seen[(size_t)a] = 1;
            if (match[(size_t)a] < 0)
                break;
            a = parent[(size_t)match[(size_t)a]];
        }
        for (;;) {
            b = base[(size_t)b];
            if (seen[(size_t)b])
                return b;
            b = parent[(size_t)match[(size_t)b]];
        }
    }

    void mark_path(int v, int b, int child)
    {
        while (base[(size_t)v] != b) {
            blossom[(size_t)base[(size_t)v]] = blossom[(size_t)base[(size_t)match[(size_t)v]]] = 1;
            parent[(size_t)v] = child;
            child = match[(size_t)v];
            v = parent[(size_t)match[(size_t)v]];
        }
    }

    int find_path(int root)
    {
        std::fill(used.begin(), used.end(), 0);
        std::fill(parent.begin(), parent.end(), -1);
        for (size_t i = 0; i < base.size(); i++)
            base[i] = (int)i;
        used[(size_t)root] = 1;
        queue.assign(1, root);
        for (size_t head = 0; head < queue.size(); head++) {
            const int v = queue[head];
            for (int to : adj[(size_t)v]) {
                if (base[(size_t)v] == base[(size_t)to] || match[(size_t)v] == to)
                    continue;
                if (to == root ||
                    (match[(size_t)to] >= 0 && parent[(size_t)match[(size_t)to]] >= 0)) {
                    const int b = lca(v, to);
                    std::fill(blossom.begin(), blossom.end(), 0);
                    mark_path(v, b, to);
                    mark_path(to, b, v);
                    for (size_t i = 0; i < adj.lists(); i++)
                        if (blossom[(size_t)base[i]]) {
                            base[i] = b;
                            if (!used[i]) {
                                used[i] = 1;
                                queue.push_back((int)i);
                            }
                        }
                } else if (parent[(size_t)to] < 0) {
                    parent[(size_t)to] = v;
                    if (match[(size_t)to] < 0)
                        return to;
                    used[(size_t)match[(size_t)to]] = 1;
                    queue.push_back(match[(size_t)to]);
                }
            }
        }
        return -1;
    }

    void augment_from(int root)
    {
        int v = find_path(root);
        while (v >= 0) {
            const int pv = parent[(size_t)v], next = match[(size_t)pv];
            match[(size_t)v] = pv;
            match[(size_t)pv] = v;
            v = next;
        }
    }
};

} // namespace

void reperceive_bond_orders(void)
{
    Mol *mol = actualmol;
    if (!mol)
        return;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        a->nbonds = 0;
    for (Bond *b = mol->firstbond; b; b = b->next) {
        if (b->type == BOND_HYDROGEN)
            continue;
        b->type = BOND_SINGLE;
        b->a->nbonds++;
        b->b->nbonds++;
    }
    find_multiplebonds();
}

int pi_bonds_wanted(const Mol *mol, const AtoM *a)
{
    if (!mol || !a)
        return 0;
    Graph g;
    build_graph(mol, &g);
    const int i = g.index_of(a);
    return i < 0 ? 0 : wanted(g, i);
}

void perceive_bond_orders(Mol *mol)
{
    if (!mol)
        return;
    Graph g;
    build_graph(mol, &g);
    const size_t n = g.atoms.size();
    std::vector<int> first_node(n + 1, 0);
    for (size_t i = 0; i < n; i++)
        first_node[i + 1] = first_node[i] + wanted(g, (int)i);
    const size_t nodes = (size_t)first_node[n];
    if (nodes == 0)
        return;
    std::vector<int> owner(nodes);
    for (size_t i = 0; i < n; i++)
        for (int k = first_node[i]; k < first_node[i + 1]; k++)
            owner[(size_t)k] = (int)i;
    // Candidate pi bonds between atoms that both want one, shortest (relative) first.
    struct Candidate {
        int a, b;
        float ratio;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < n; i++)
        for (int j : g.neighbours[i])
            if ((int)i < j && first_node[i + 1] > first_node[i] &&
                first_node[(size_t)j + 1] > first_node[(size_t)j]) {
                candidates.push_back({(int)i, j, length_ratio(g.atoms[i], g.atoms[(size_t)j])});
            }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &x, const Candidate &y) { return x.ratio < y.ratio; });
    Lists adj;
    adj.count_for(nodes);
    for (int step = 0; step < 2; step++) {
        for (const Candidate &c : candidates)
            for (int u = first_node[(size_t)c.a]; u < first_node[(size_t)c.a + 1]; u++)
                for (int v = first_node[(size_t)c.b]; v < first_node[(size_t)c.b + 1]; v++) {
                    if (step == 0) {
                        adj.add(u);
                        adj.add(v);
                    } else {
                        adj.place(u, v);
                        adj.place(v, u);
                    }
                }
        if (step == 0)
            adj.size_up();
    }
    Matching m(adj);
    // Greedy start along the shortest bonds, one pi bond per candidate per pass, so a
    // double bond goes where the bond is short and a second pass can make it triple.
    for (int pass = 0; pass < 2; pass++)
        for (const Candidate &c : candidates) {
            int u = -1, v = -1;
            for (int k = first_node[(size_t)c.a]; k < first_node[(size_t)c.a + 1] && u < 0; k++)
                if (m.match[(size_t)k] < 0)
                    u = k;
            for (int k = first_node[(size_t)c.b]; k < first_node[(size_t)c.b + 1] && v < 0; k++)
                if (m.match[(size_t)k] < 0)
                    v = k;
            if (u >= 0 && v >= 0) {
                m.match[(size_t)u] = v;
                m.match[(size_t)v] = u;
            }
        }
    // Augmenting paths complete the matching; a very large conjugated system (graphene)
    // keeps the greedy one, which is already nearly complete.
    if (nodes <= LARGEST_SYSTEM)
        for (size_t u = 0; u < nodes; u++)
            if (m.match[u] < 0)
                m.augment_from((int)u);
    // Each matched pair is one more order on the bond between the two atoms, counted at the
    // first place the lower-numbered atom lists the other.
    std::vector<int> extra(g.neighbours.items.size(), 0);
    auto slot = [&](int a, int b) {
        const int x = std::min(a, b), y = std::max(a, b);
        const IntRun run = g.neighbours[(size_t)x];
        for (const int *p = run.begin(); p != run.end(); ++p)
            if (*p == y)
                return (size_t)(p - g.neighbours.items.data());
        return (size_t)-1;
    };
    for (size_t u = 0; u < nodes; u++) {
        const int v = m.match[u];
        if (v > (int)u)
            extra[slot(owner[u], owner[(size_t)v])]++;
    }
    for (Bond *b = mol->firstbond; b; b = b->next) {
        if (b->type == BOND_HYDROGEN)
            continue;
        const int ia = g.index_of(b->a), ib = g.index_of(b->b);
        if (ia < 0 || ib < 0 || ia == ib)
            continue;
        int &e = extra[slot(ia, ib)];
        if (e <= 0)
            continue;
        const int add = std::min(e, 2);
        e = 0; // a duplicated bond record takes no second share
        b->type = add == 2 ? BOND_TRIPLE : BOND_DOUBLE;
        b->a->nbonds += add;
        b->b->nbonds += add;
    }
}
