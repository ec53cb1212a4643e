// surface/molsurf.C: the molecular surface of a set of spheres, rolled over by a probe sphere.
// Every patch is found from the probe positions it is made of: an atom's contact patch where a
// probe on its expanded sphere (radius r + probe) is inside no other expanded sphere, a pair's
// saddle where the probe circle of the two expanded spheres is free, a concave patch where a
// free probe touches three or more expanded spheres. Neighbours come from a cell grid, so the
// cost grows with the atom count. Areas of saddle and concave dots are exact integrals over
// their cells; contact dots share their sphere's area equally.
#include "surface/molsurf.h"

#include "core/alloc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

const double PI = 3.14159265358979323846;
const double TOUCH = 1.0e-4; // probes this close to an expanded sphere touch it (Angstrom)

struct V3 {
    double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 unit(V3 a)
{
    double n = norm(a);
    return n > 0 ? (1.0 / n) * a : V3{0, 0, 1};
}
inline V3 v3(const double *c) { return {c[0], c[1], c[2]}; }

// Two unit vectors perpendicular to n and to each other.
void perpendiculars(V3 n, V3 *u, V3 *v)
{
    V3 a = std::fabs(n.x) < 0.6 ? V3{1, 0, 0} : V3{0, 1, 0};
    *u = unit(cross(n, a));
    *v = cross(n, *u);
}

// ---- cell grid ----
// Points binned into cubic cells no smaller than the search radius, so a search looks at the
// 27 cells around a point. Far-apart points make the cells larger rather than the grid huge.
struct CellGrid {
    double lo[3] = {0, 0, 0};
    double cell = 1;
    int dim[3] = {1, 1, 1};
    std::vector<int> start; // cell c holds items[start[c] .. start[c + 1])
    std::vector<int> items;

    void build(const std::vector<V3> &p, double reach)
    {
        double hi[3] = {0, 0, 0};
        lo[0] = lo[1] = lo[2] = 0;
        for (size_t i = 0; i < p.size(); i++) {
            double c[3] = {p[i].x, p[i].y, p[i].z};
            for (int k = 0; k < 3; k++) {
                if (i == 0 || c[k] < lo[k])
                    lo[k] = c[k];
                if (i == 0 || c[k] > hi[k])
                    hi[k] = c[k];
            }
        }
        cell = reach > 1e-6 ? reach : 1e-6;
        double max_cells = 8.0 * (double)p.size() + 1000.0;
        for (;;) {
            double total = 1;
            for (int k = 0; k < 3; k++)
                total *= std::floor((hi[k] - lo[k]) / cell) + 1;
            if (total <= max_cells)
                break;
            cell *= 1.5;
        }
        for (int k = 0; k < 3; k++)
            dim[k] = (int)std::floor((hi[k] - lo[k]) / cell) + 1;
        size_t ncells = (size_t)dim[0] * dim[1] * dim[2];
        start.assign(ncells + 1, 0);
        std::vector<int> where(p.size());
        for (size_t i = 0; i < p.size(); i++) {
            where[i] = cell_of(p[i]);
            start[where[i] + 1]++;
        }
        for (size_t c = 0; c < ncells; c++)
            start[c + 1] += start[c];
        items.resize(p.size());
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < p.size(); i++)
            items[fill[where[i]]++] = (int)i;
    }
    int index(V3 q, int k) const
    {
        double c = k == 0 ? q.x : k == 1 ? q.y : q.z;
        int i = (int)std::floor((c - lo[k]) / cell);
        return i < 0 ? 0 : i >= dim[k] ? dim[k] - 1 : i;
    }
    int cell_of(V3 q) const { return (index(q, 2) * dim[1] + index(q, 1)) * dim[0] + index(q, 0); }
    // Calls f(item) for every item in the cells around q (within one cell of q's).
    template <class F> void around(V3 q, F f) const
    {
        double c[3] = {q.x, q.y, q.z};
        int from[3], to[3];
        for (int k = 0; k < 3; k++) {
            int i = (int)std::floor((c[k] - lo[k]) / cell);
            from[k] = std::max(i - 1, 0);
            to[k] = std::min(i + 1, dim[k] - 1);
            if (from[k] > to[k])
                return; // q is more than a cell outside the grid
        }
        for (int z = from[2]; z <= to[2]; z++)
            for (int y = from[1]; y <= to[1]; y++)
                for (int x = from[0]; x <= to[0]; x++) {
                    int cc = (z * dim[1] + y) * dim[0] + x;
                    for (int s = start[cc]; s < start[cc + 1]; s++)
                        f(items[s]);
                }
    }
};

// ---- unit sphere points ----
// n points spread evenly over the unit sphere (a golden-angle spiral), kept per count.
struct SpherePoints {
    std::unordered_map<int, std::vector<V3>> sets;
    const std::vector<V3> &get(int n)
    {
        auto it = sets.find(n);
        if (it != sets.end())
            return it->second;
        std::vector<V3> &p = sets[n];
        p.resize(n);
        const double golden = PI * (3.0 - std::sqrt(5.0));
        for (int k = 0; k < n; k++) {
            double z = 1.0 - (2.0 * k + 1.0) / n;
            double r = std::sqrt(std::max(0.0, 1.0 - z * z));
            double phi = golden * k;
            p[k] = {r * std::cos(phi), r * std::sin(phi), z};
        }
        return p;
    }
};

int points_for_area(double area, double density)
{
    double n = std::floor(area * density + 0.5);
    return n < 1 ? 1 : n > 1.0e7 ? 10000000 : (int)n;
}

struct Neighbour {
    int j;
    double d;
};

struct Work {
    const MsInput *in;
    std::vector<int> atoms; // indices into in->atom of the atoms computed together
    std::vector<V3> c;
    std::vector<double> r, R; // radius and expanded radius
    std::vector<int> nb_start;
    std::vector<Neighbour> nb;
    std::vector<V3> probes; // free probes: on the saddles' columns, and touching three atoms
    std::vector<std::vector<int>> probe_touch; // atoms a probe touches (none on a saddle)
    std::vector<int> triples;                  // the probes touching three or more atoms
    SpherePoints sphere;
    double rp = 1.4, density = 1.0, sas = 0.0;
    std::vector<MsDot> dots;
    std::vector<int> dot_probe; // concave dots: their probe; saddle dots -1; contact dots -2
};

void add_dot(Work &w, V3 pos, V3 n, double area, int a, int b, int c, int kind, int probe)
{
    MsDot d;
    d.pos[0] = pos.x, d.pos[1] = pos.y, d.pos[2] = pos.z;
    d.normal[0] = n.x, d.normal[1] = n.y, d.normal[2] = n.z;
    d.area = area;
    d.atoms[0] = a, d.atoms[1] = b, d.atoms[2] = c;
    d.kind = kind;
    d.buried = 0;
    w.dots.push_back(d);
    w.dot_probe.push_back(probe);
}

int number(const Work &w, int i) { return w.in->atom[w.atoms[i]].number; }

void find_neighbours(Work &w)
{
    int n = (int)w.c.size();
    double maxR = 0;
    for (int i = 0; i < n; i++)
        maxR = std::max(maxR, w.R[i]);
    CellGrid grid;
    grid.build(w.c, 2 * maxR);
    w.nb_start.assign(n + 1, 0);
    w.nb.clear();
    std::vector<Neighbour> mine;
    for (int i = 0; i < n; i++) {
        mine.clear();
        grid.around(w.c[i], [&](int j) {
            if (j == i)
                return;
            double d = norm(w.c[j] - w.c[i]);
            if (d < w.R[i] + w.R[j])
                mine.push_back({j, d});
        });
        // Nearest first: they hide the most, so the search for a hiding atom ends soonest.
        std::sort(mine.begin(), mine.end(),
                  [](const Neighbour &a, const Neighbour &b) { return a.d < b.d; });
        w.nb.insert(w.nb.end(), mine.begin(), mine.end());
        w.nb_start[i + 1] = (int)w.nb.size();
    }
}

// ---- contact patches ----
void contact_dots(Work &w, int want_sas)
{
    int n = (int)w.c.size();
    for (int i = 0; i < n; i++) {
        int first = w.nb_start[i], last = w.nb_start[i + 1];
        int hider = -1; // the neighbour that hid the last point: it likely hides the next
        auto hidden = [&](V3 probe) {
            if (hider >= 0) {
                const Neighbour &h = w.nb[hider];
                V3 d = probe - w.c[h.j];
                if (dot(d, d) < w.R[h.j] * w.R[h.j])
                    return true;
            }
            for (int s = first; s < last; s++) {
                int j = w.nb[s].j;
                V3 d = probe - w.c[j];
                if (dot(d, d) < w.R[j] * w.R[j]) {
                    hider = s;
                    return true;
                }
            }
            return false;
        };
        int count = points_for_area(4 * PI * w.r[i] * w.r[i], w.density);
        const std::vector<V3> &pts = w.sphere.get(count);
        double each = 4 * PI * w.r[i] * w.r[i] / count;
        for (const V3 &u : pts) {
            if (!hidden(w.c[i] + w.R[i] * u)) {
                int a = number(w, i);
                add_dot(w, w.c[i] + w.r[i] * u, u, each, a, a, a, MS_CONTACT, -2);
            }
        }
        if (want_sas) {
            int ns = points_for_area(4 * PI * w.R[i] * w.R[i], w.density);
            const std::vector<V3> &sp = w.sphere.get(ns);
            int free_points = 0;
            for (const V3 &u : sp)
                free_points += !hidden(w.c[i] + w.R[i] * u);
            w.sas += 4 * PI * w.R[i] * w.R[i] * free_points / ns;
        }
    }
}

// ---- saddle patches and the probes between three atoms ----
struct Arc {
    double from, to;
};

// The parts of the circle t + rt (cos th u + sin th v) outside every expanded sphere that
// neighbours of i (but j) cover. Empty when the circle is covered whole.
void free_arcs(const Work &w, int i, int j, V3 t, double rt, V3 u, V3 v, std::vector<Arc> &out)
{
    out.clear();
    std::vector<Arc> blocked;
    for (int s = w.nb_start[i]; s < w.nb_start[i + 1]; s++) {
        int k = w.nb[s].j;
        if (k == j)
            continue;
        V3 tc = t - w.c[k];
        double a = 2 * rt * dot(tc, u), b = 2 * rt * dot(tc, v);
        double m = std::sqrt(a * a + b * b);
        double limit = w.R[k] * w.R[k] - dot(tc, tc) - rt * rt;
        // Inside k where a cos th + b sin th < limit.
        if (limit <= -m)
            continue;
        if (limit >= m)
            return; // covered whole
        double th0 = std::atan2(b, a);
        double half = PI - std::acos(limit / m);
        double from = th0 + PI - half;
        from = std::fmod(from, 2 * PI);
        if (from < 0)
            from += 2 * PI;
        double to = from + 2 * half;
        if (to > 2 * PI) {
            blocked.push_back({from, 2 * PI});
            blocked.push_back({0, to - 2 * PI});
        } else
            blocked.push_back({from, to});
    }
    if (blocked.empty()) {
        out.push_back({0, 2 * PI});
        return;
    }
    std::sort(blocked.begin(), blocked.end(),
              [](const Arc &x, const Arc &y) { return x.from < y.from; });
    double at = 0;
    std::vector<Arc> open;
    for (const Arc &b : blocked) {
        if (b.from > at)
            open.push_back({at, b.from});
        at = std::max(at, b.to);
    }
    if (at < 2 * PI)
        open.push_back({at, 2 * PI});
    // An arc through th = 0 is one arc.
    if (open.size() > 1 && open.front().from == 0 && open.back().to == 2 * PI) {
        open.front().from = open.back().from - 2 * PI;
        open.pop_back();
    }
    out = open;
}

// Saddle dots of the free arc [th1, th2] of the pair (i, j).
void saddle_dots(Work &w, int i, int j, V3 t, V3 axis, double rt, double ai, double aj, V3 u, V3 v,
                 double th1, double th2)
{
    double rp = w.rp;
    double spacing = 1.0 / std::sqrt(w.density);
    // The probe arc runs from the contact point on j (angle gj from the axis) to the one on i.
    double gj = std::acos(std::max(-1.0, std::min(1.0, aj / w.R[j])));
    double gi = std::acos(std::max(-1.0, std::min(1.0, -ai / w.R[i])));
    Arc ranges[2];
    int nranges = 0;
    if (rt >= rp)
        ranges[nranges++] = {gj, gi};
    else {
        // The probe reaches over the axis: the surface ends where it meets the axis.
        double gc = std::asin(rt / rp);
        if (gj < gc)
            ranges[nranges++] = {gj, std::min(gc, gi)};
        if (gi > PI - gc)
            ranges[nranges++] = {std::max(PI - gc, gj), gi};
    }
    double widest = std::max(w.r[i] * rt / w.R[i], w.r[j] * rt / w.R[j]);
    int nth = (int)std::ceil((th2 - th1) * std::max(widest, 1e-3) / spacing);
    nth = std::max(1, std::min(nth, 100000));
    double dth = (th2 - th1) / nth;
    int ni = number(w, i), nj = number(w, j);
    // The probe of every column, so that the parts of other patches it covers are dropped.
    int first_column = (int)w.probes.size();
    for (int b = 0; b < nth; b++) {
        double th = th1 + (b + 0.5) * dth;
        w.probes.push_back(t + rt * (std::cos(th) * u + std::sin(th) * v));
        w.probe_touch.emplace_back();
    }
    for (int r = 0; r < nranges; r++) {
        double g1 = ranges[r].from, g2 = ranges[r].to;
        if (g2 <= g1)
            continue;
        int ng = (int)std::ceil(rp * (g2 - g1) / spacing);
        ng = std::max(1, std::min(ng, 100000));
        double dg = (g2 - g1) / ng;
        for (int a = 0; a < ng; a++) {
            double ga = g1 + a * dg, gb = ga + dg, gm = ga + 0.5 * dg;
            // Distance of the surface from the axis: rt - rp sin g.
            double band = rt * dg + rp * (std::cos(gb) - std::cos(ga));
            double area = rp * dth * band;
            if (area <= 0)
                continue;
            for (int b = 0; b < nth; b++) {
                double th = th1 + (b + 0.5) * dth;
                V3 radial = std::cos(th) * u + std::sin(th) * v;
                V3 p = t + rt * radial;
                V3 toward = (-std::sin(gm)) * radial + std::cos(gm) * axis; // probe to surface
                add_dot(w, p + rp * toward, -1.0 * toward, area, ni, nj, nj, MS_SADDLE,
                        first_column + b);
            }
        }
    }
}

// Solid angle of the triangle of unit vectors a, b, c.
double solid_angle(V3 a, V3 b, V3 c)
{
    double num = std::fabs(dot(a, cross(b, c)));
    double den = 1 + dot(a, b) + dot(b, c) + dot(c, a);
    return 2 * std::atan2(num, den);
}

// The concave patch of a free probe at p touching the atoms `touch`: the spherical polygon on
// the probe sphere spanned by the directions to their centres.
void concave_dots(Work &w, int probe)
{
    V3 p = w.probes[probe];
    const std::vector<int> &touch = w.probe_touch[probe];
    double rp = w.rp;
    std::vector<V3> e;
    for (int a : touch)
        e.push_back(unit(w.c[a] - p));
    V3 g = {0, 0, 0};
    for (const V3 &x : e)
        g = g + x;
    g = unit(g);
    // Edges of the spherical convex hull: pairs with every other direction on their left.
    struct Edge {
        int a, b;
        V3 m;
    };
    std::vector<Edge> edges;
    int ne = (int)e.size();
    for (int a = 0; a < ne; a++)
        for (int b = 0; b < ne; b++) {
            if (a == b)
                continue;
            V3 m = cross(e[a], e[b]);
            if (norm(m) < 1e-12)
                continue;
            bool hull = true;
            for (int c = 0; c < ne && hull; c++)
                if (c != a && c != b && dot(e[c], m) < -1e-9)
                    hull = false;
            if (hull && dot(g, m) > 0)
                edges.push_back({a, b, unit(m)});
        }
    if (edges.empty())
        return;
    double omega = 0;
    double widest = 1;
    for (const Edge &ed : edges)
        omega += solid_angle(g, e[ed.a], e[ed.b]);
    for (const V3 &x : e)
        widest = std::min(widest, dot(x, g));
    double area = rp * rp * omega;
    if (area <= 0)
        return;
    int count = points_for_area(4 * PI * rp * rp, w.density);
    const std::vector<V3> &pts = w.sphere.get(count);
    std::vector<V3> inside;
    for (const V3 &s : pts) {
        if (dot(s, g) < widest - 1e-12)
            continue;
        bool in = true;
        for (size_t k = 0; k < edges.size() && in; k++)
            in = dot(s, edges[k].m) >= 0;
        if (in)
            inside.push_back(s);
    }
    if (inside.empty())
        inside.push_back(g); // a patch smaller than a dot: one dot in its middle
    double each = area / inside.size();
    int n0 = number(w, touch[0]), n1 = number(w, touch[1]), n2 = number(w, touch[2]);
    for (const V3 &s : inside)
        add_dot(w, p + rp * s, -1.0 * s, each, n0, n1, n2, MS_CONCAVE, probe);
}

bool is_neighbour(const Work &w, int i, int k)
{
    for (int s = w.nb_start[i]; s < w.nb_start[i + 1]; s++)
        if (w.nb[s].j == k)
            return true;
    return false;
}

void pair_patches(Work &w)
{
    int n = (int)w.c.size();
    std::vector<Arc> arcs;
    for (int i = 0; i < n; i++) {
        for (int s = w.nb_start[i]; s < w.nb_start[i + 1]; s++) {
            int j = w.nb[s].j;
            if (j < i)
                continue;
            double d = w.nb[s].d;
            double Ri = w.R[i], Rj = w.R[j];
            if (d >= Ri + Rj || d <= std::fabs(Ri - Rj))
                continue;
            V3 axis = (1.0 / d) * (w.c[j] - w.c[i]);
            double ai = (d * d + Ri * Ri - Rj * Rj) / (2 * d);
            double rt2 = Ri * Ri - ai * ai;
            if (rt2 <= 0)
                continue;
            double rt = std::sqrt(rt2);
            V3 t = w.c[i] + ai * axis;
            V3 u, v;
            perpendiculars(axis, &u, &v);
            free_arcs(w, i, j, t, rt, u, v, arcs);
            for (const Arc &a : arcs)
                saddle_dots(w, i, j, t, axis, rt, ai, d - ai, u, v, a.from, a.to);
            if (arcs.empty())
                continue;
            // Probes touching i, j and a third atom k > j: where the circle meets k's sphere.
            for (int s2 = w.nb_start[i]; s2 < w.nb_start[i + 1]; s2++) {
                int k = w.nb[s2].j;
                if (k <= j || !is_neighbour(w, j, k))
                    continue;
                V3 tc = t - w.c[k];
                double a = 2 * rt * dot(tc, u), b = 2 * rt * dot(tc, v);
                double m = std::sqrt(a * a + b * b);
                double limit = w.R[k] * w.R[k] - dot(tc, tc) - rt * rt;
                if (m < 1e-12 || std::fabs(limit) > m)
                    continue;
                double th0 = std::atan2(b, a), half = std::acos(limit / m);
                for (int side = 0; side < 2; side++) {
                    double th = side ? th0 + half : th0 - half;
                    V3 p = t + rt * (std::cos(th) * u + std::sin(th) * v);
                    bool ok = true;
                    std::vector<int> touch = {i, j, k};
                    for (int s3 = w.nb_start[i]; s3 < w.nb_start[i + 1] && ok; s3++) {
                        int l = w.nb[s3].j;
                        if (l == j || l == k)
                            continue;
                        double dl = norm(p - w.c[l]);
                        if (dl < w.R[l] - TOUCH)
                            ok = false;
                        else if (dl <= w.R[l] + TOUCH)
                            touch.push_back(l);
                    }
                    if (!ok)
                        continue;
                    std::sort(touch.begin(), touch.end());
                    // A probe touching four or more atoms is one patch, made once: by the
                    // triple of its lowest three atoms.
                    if (touch[0] != i || touch[1] != j || touch[2] != k)
                        continue;
                    if (side == 1 && half < 1e-9)
                        continue; // both sides are the same probe
                    w.triples.push_back((int)w.probes.size());
                    w.probes.push_back(p);
                    w.probe_touch.push_back(touch);
                }
            }
        }
    }
    for (int p : w.triples)
        concave_dots(w, p);
}

// Saddle and concave dots inside another probe are not on the surface: where probes overlap,
// the surface is the outside of their union. The probes are those touching three atoms and one
// per saddle column; a saddle's own neighbouring columns never cover it (the saddle is their
// envelope).
void remove_dots_in_probes(Work &w)
{
    if (w.probes.empty())
        return;
    CellGrid grid;
    grid.build(w.probes, 2 * w.rp);
    double limit = (w.rp - TOUCH) * (w.rp - TOUCH);
    size_t keep = 0;
    for (size_t d = 0; d < w.dots.size(); d++) {
        bool inside = false;
        if (w.dot_probe[d] != -2) {
            V3 pos = v3(w.dots[d].pos);
            int own = w.dot_probe[d];
            grid.around(pos, [&](int q) {
                if (q != own && !inside) {
                    V3 x = pos - w.probes[q];
                    inside = dot(x, x) < limit;
                }
            });
        }
        if (!inside)
            w.dots[keep++] = w.dots[d];
    }
    w.dots.resize(keep);
}

// The surface of the atoms w.atoms, appended to out.
int compute_set(Work &w, int want_sas, MsSurface *out, char *err, size_t errsize)
{
    int n = (int)w.atoms.size();
    w.c.resize(n);
    w.r.resize(n);
    w.R.resize(n);
    for (int i = 0; i < n; i++) {
        const MsAtom &a = w.in->atom[w.atoms[i]];
        w.c[i] = v3(a.c);
        w.r[i] = a.r;
        w.R[i] = a.r + w.rp;
    }
    w.dots.clear();
    w.dot_probe.clear();
    w.probes.clear();
    w.probe_touch.clear();
    w.triples.clear();
    find_neighbours(w);
    contact_dots(w, want_sas);
    pair_patches(w);
    remove_dots_in_probes(w);
    size_t need = (size_t)out->ndots + w.dots.size();
    if (need > (size_t)2000000000) {
        snprintf(err, errsize, "too many dots (%zu): lower the dot density", need);
        return 0;
    }
    if ((int)need > out->capacity) {
        MsDot *grown = (MsDot *)mem_realloc(out->dot, need * sizeof(MsDot));
        if (!grown && need > 0) {
            snprintf(err, errsize, "out of memory for %zu dots", need);
            return 0;
        }
        out->dot = grown;
        out->capacity = (int)need;
    }
    if (!w.dots.empty())
        memcpy(out->dot + out->ndots, w.dots.data(), w.dots.size() * sizeof(MsDot));
    out->ndots = (int)need;
    return 1;
}

} // namespace

int ms_check_input(const MsInput *in, char *err, size_t errsize)
{
    if (!(in->probe > 0)) {
        snprintf(err, errsize, "the probe radius must be positive (%g)", in->probe);
        return 0;
    }
    if (in->probe > MS_MAX_PROBE) {
        snprintf(err, errsize, "probe radius %g beyond %g Angstrom", in->probe, MS_MAX_PROBE);
        return 0;
    }
    if (!(in->density > 0) || in->density > MS_MAX_DENSITY) {
        snprintf(err, errsize, "the dot density must be above 0 and at most %g per A^2 (%g)",
                 MS_MAX_DENSITY, in->density);
        return 0;
    }
    if (in->natoms <= 0) {
        snprintf(err, errsize, "no atoms");
        return 0;
    }
    if (in->natoms > MS_MAX_ATOMS) {
        snprintf(err, errsize, "%d atoms: at most %d", in->natoms, MS_MAX_ATOMS);
        return 0;
    }
    std::vector<V3> c(in->natoms);
    double estimate = 0; // contact dots of free atoms, and as many again for the rest
    for (int i = 0; i < in->natoms; i++) {
        const MsAtom &a = in->atom[i];
        estimate += 2 * 4 * PI * a.r * a.r * in->density;
        for (int k = 0; k < 3; k++)
            if (!std::isfinite(a.c[k]) || std::fabs(a.c[k]) > MS_MAX_COORD) {
                snprintf(err, errsize, "atom %d: coordinate %g outside +-%g", a.number, a.c[k],
                         MS_MAX_COORD);
                return 0;
            }
        if (!(a.r > 0) || a.r > MS_MAX_RADIUS) {
            snprintf(err, errsize, "atom %d: radius %g not in (0, %g]", a.number, a.r,
                     MS_MAX_RADIUS);
            return 0;
        }
        c[i] = v3(a.c);
    }
    if (estimate > MS_MAX_DOTS) {
        snprintf(err, errsize, "about %.0f dots, more than %.0f: lower the dot density", estimate,
                 MS_MAX_DOTS);
        return 0;
    }
    CellGrid grid;
    grid.build(c, 1.0);
    for (int i = 0; i < in->natoms; i++) {
        int other = -1;
        grid.around(c[i], [&](int j) {
            if (j > i && other < 0 && norm(c[j] - c[i]) < MS_COINCIDENT)
                other = j;
        });
        if (other >= 0) {
            snprintf(err, errsize, "atoms %d and %d coincide (closer than %g Angstrom)",
                     in->atom[i].number, in->atom[other].number, MS_COINCIDENT);
            return 0;
        }
    }
    return 1;
}

int ms_compute(const MsInput *in, int want_sas, MsSurface *out, char *err, size_t errsize)
{
    ms_free_surface(out);
    if (!ms_check_input(in, err, errsize))
        return 0;
    Work w;
    w.in = in;
    w.rp = in->probe;
    w.density = in->density;
    std::vector<int> groups;
    if (in->buried) {
        for (int i = 0; i < in->natoms; i++)
            groups.push_back(in->atom[i].group);
        std::sort(groups.begin(), groups.end());
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    }
    if (groups.size() <= 1) {
        for (int i = 0; i < in->natoms; i++)
            w.atoms.push_back(i);
        if (!compute_set(w, want_sas, out, err, errsize)) {
            ms_free_surface(out);
            return 0;
        }
    } else {
        for (int g : groups) {
            w.atoms.clear();
            for (int i = 0; i < in->natoms; i++)
                if (in->atom[i].group == g)
                    w.atoms.push_back(i);
            if (!compute_set(w, want_sas, out, err, errsize)) {
                ms_free_surface(out);
                return 0;
            }
        }
        // A dot is buried where the probe on it would overlap an atom of another group.
        std::vector<V3> c(in->natoms);
        double maxR = 0;
        for (int i = 0; i < in->natoms; i++) {
            c[i] = v3(in->atom[i].c);
            maxR = std::max(maxR, in->atom[i].r + in->probe);
        }
        CellGrid grid;
        grid.build(c, maxR);
        std::vector<int> group_of_number;
        for (int i = 0; i < in->natoms; i++) {
            int num = in->atom[i].number;
            if (num >= (int)group_of_number.size())
                group_of_number.resize(num + 1, 0);
            group_of_number[num] = in->atom[i].group;
        }
        for (int d = 0; d < out->ndots; d++) {
            MsDot &dot_ = out->dot[d];
            int g = group_of_number[dot_.atoms[0]];
            V3 q = v3(dot_.pos) + in->probe * v3(dot_.normal);
            grid.around(q, [&](int j) {
                if (dot_.buried || in->atom[j].group == g)
                    return;
                V3 x = q - c[j];
                double R = in->atom[j].r + in->probe - TOUCH;
                if (dot(x, x) < R * R)
                    dot_.buried = 1;
            });
        }
    }
    out->sas_area = want_sas ? w.sas : 0.0;
    return 1;
}

double ms_area(const MsSurface *s)
{
    double sum = 0;
    for (int i = 0; i < s->ndots; i++)
        sum += s->dot[i].area;
    return sum;
}

double ms_volume(const MsSurface *s)
{
    if (s->ndots == 0)
        return 0;
    double o[3] = {0, 0, 0};
    for (int i = 0; i < s->ndots; i++)
        for (int k = 0; k < 3; k++)
            o[k] += s->dot[i].pos[k] / s->ndots;
    double v = 0;
    for (int i = 0; i < s->ndots; i++) {
        const MsDot &d = s->dot[i];
        double xn = 0;
        for (int k = 0; k < 3; k++)
            xn += (d.pos[k] - o[k]) * d.normal[k];
        v += d.area * xn;
    }
    return v / 3.0;
}

void ms_free_surface(MsSurface *s)
{
    mem_free(s->dot);
    s->dot = nullptr;
    s->ndots = s->capacity = 0;
    s->sas_area = 0;
}

void ms_free_input(MsInput *in)
{
    mem_free(in->atom);
    in->atom = nullptr;
    in->natoms = 0;
}

// ---- files ----
namespace
{

// Numbers of one line, read one after another: fixed-width fields that touch ("1.00000-2.5")
// or overflow their width still read right.
int read_numbers(const char *line, double *out, int want)
{
    const char *s = line;
    int got = 0;
    while (got < want) {
        while (*s == ' ' || *s == '\t')
            s++;
        if (*s == '\0' || *s == '\n' || *s == '\r')
            break;
        char *end = nullptr;
        errno = 0;
        double v = strtod(s, &end);
        if (end == s || errno == ERANGE || !std::isfinite(v))
            return -1;
        out[got++] = v;
        s = end;
    }
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
        s++;
    return *s ? -1 : got;
}

bool whole(double v) { return v == std::floor(v) && std::fabs(v) < 1e9; }

// Reads one line into buf; 0 at the end, -1 when it is longer than the buffer or has a NUL.
int next_line(FILE *f, char *buf, size_t size)
{
    if (!fgets(buf, (int)size, f))
        return 0;
    size_t n = strlen(buf);
    if (n == size - 1 && buf[n - 1] != '\n' && !feof(f))
        return -1;
    return 1;
}

// Writes through NAME.XXXXXX beside path, renamed over path only when every byte went out.
template <class F> int write_replacing(const char *path, F body, char *err, size_t errsize)
{
    std::string tmp = std::string(path) + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        snprintf(err, errsize, "can't write %s: %s", path, strerror(errno));
        return 0;
    }
    FILE *f = fdopen(fd, "w");
    if (!f) {
        snprintf(err, errsize, "can't write %s: %s", path, strerror(errno));
        close(fd);
        unlink(name.data());
        return 0;
    }
    body(f);
    int failed = ferror(f);
    int saved = failed ? errno : 0;
    if (fclose(f) != 0 && !failed) {
        failed = 1;
        saved = errno;
    }
    if (!failed && rename(name.data(), path) != 0) {
        failed = 1;
        saved = errno;
    }
    if (failed) {
        snprintf(err, errsize, "can't write %s: %s", path, strerror(saved ? saved : EIO));
        unlink(name.data());
        return 0;
    }
    return 1;
}

} // namespace

int ms_read_input(const char *path, MsInput *in, char *err, size_t errsize)
{
    memset(in, 0, sizeof *in);
    const char *base = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        snprintf(err, errsize, "%s is not a regular file", path);
        return 0;
    }
    FILE *f = fopen(path, "r");
    if (!f) {
        snprintf(err, errsize, "can't open %s: %s", path, strerror(errno));
        return 0;
    }
    char line[256];
    double v[8];
    int lineno = 1;
    int status = next_line(f, line, sizeof line);
    int got = status > 0 ? read_numbers(line, v, 6) : -1;
    std::vector<int> type_id;
    std::vector<double> type_radius;
    std::vector<MsAtom> atoms;
    int ntypes = 0;
    auto fail = [&](const char *why) {
        snprintf(err, errsize, "%s line %d: %s", base, lineno, why);
        fclose(f);
        return 0;
    };
    if (status == 0)
        return fail("empty file");
    if (status < 0)
        return fail("line too long");
    if (got != 5 || !whole(v[2]) || !whole(v[3]) || !whole(v[4]))
        return fail("not \"density probe burial output types\"");
    in->density = v[0];
    in->probe = v[1];
    in->buried = v[2] != 0;
    in->output = (int)v[3];
    if (v[4] < 1 || v[4] > MS_MAX_TYPES)
        return fail("the type count must be from 1 to 1000");
    ntypes = (int)v[4];
    for (int t = 0; t < ntypes; t++) {
        lineno++;
        status = next_line(f, line, sizeof line);
        if (status == 0)
            return fail("the file ends inside the type list");
        if (status < 0)
            return fail("line too long");
        if (read_numbers(line, v, 3) != 2 || !whole(v[0]))
            return fail("not \"type radius\"");
        if (v[0] <= 0)
            return fail("type numbers start at 1");
        if (!(v[1] > 0) || v[1] > MS_MAX_RADIUS)
            return fail("the radius must be above 0 and at most 20 Angstrom");
        type_id.push_back((int)v[0]);
        type_radius.push_back(v[1]);
    }
    int counted = 0;
    for (;;) {
        lineno++;
        status = next_line(f, line, sizeof line);
        if (status == 0)
            break;
        if (status < 0)
            return fail("line too long");
        if (lineno > 2 * MS_MAX_ATOMS + MS_MAX_TYPES)
            return fail("more lines than any parameter file has");
        got = read_numbers(line, v, 7);
        if (got == 0)
            continue; // a blank line
        if (got != 6 || !whole(v[3]) || !whole(v[4]) || !whole(v[5]))
            return fail("not \"x y z type request group\"");
        counted++;
        if (v[3] == 0)
            continue; // a dummy atom: no sphere
        int t = 0;
        while (t < ntypes && type_id[t] != (int)v[3])
            t++;
        if (t == ntypes)
            return fail("an atom type the type list does not give");
        if ((int)atoms.size() == MS_MAX_ATOMS) {
            snprintf(err, errsize, "%s: more than %d atoms", base, MS_MAX_ATOMS);
            fclose(f);
            return 0;
        }
        MsAtom a;
        a.c[0] = v[0], a.c[1] = v[1], a.c[2] = v[2];
        a.r = type_radius[t];
        a.number = counted;
        a.group = (int)v[5];
        atoms.push_back(a);
    }
    if (ferror(f))
        return fail(strerror(errno));
    fclose(f);
    if (atoms.empty()) {
        snprintf(err, errsize, "%s: no atoms", base);
        return 0;
    }
    in->atom = (MsAtom *)mem_calloc(atoms.size(), sizeof(MsAtom));
    if (!in->atom) {
        snprintf(err, errsize, "%s: out of memory for %zu atoms", base, atoms.size());
        return 0;
    }
    memcpy(in->atom, atoms.data(), atoms.size() * sizeof(MsAtom));
    in->natoms = (int)atoms.size();
    return 1;
}

// Every dot of `s`, one line each written by `line`, as the file `path` (replaced whole).
template <class Line>
static int write_dot_lines(const char *path, const MsSurface *s, Line line, char *err,
                           size_t errsize)
{
    return write_replacing(
        path,
        [&](FILE *f) {
            for (int i = 0; i < s->ndots && !ferror(f); i++)
                line(f, s->dot[i]);
        },
        err, errsize);
}

int ms_write_surface(const char *path, const MsSurface *s, char *err, size_t errsize)
{
    // The fixed columns of the layout; a wider number keeps a blank before it.
    auto line = [](FILE *f, const MsDot &d) {
        fprintf(f, " %4d %4d %4d %4d %9.4f %9.4f %9.4f %7.4f %7.4f %7.4f %7.4f %2d\n", d.atoms[0],
                d.atoms[1], d.atoms[2], d.kind, d.pos[0], d.pos[1], d.pos[2], d.area, d.normal[0],
                d.normal[1], d.normal[2], d.buried);
    };
    return write_dot_lines(path, s, line, err, errsize);
}

int ms_write_dot_file(const char *path, const MsSurface *s, char *err, size_t errsize)
{
    auto line = [](FILE *f, const MsDot &d) {
        fprintf(f, "pff%5d   H %8.3f %8.3f %8.3f %2s %6.3f %6.3f %6.3f %6.3f\n", d.atoms[0],
                d.pos[0], d.pos[1], d.pos[2], d.kind == MS_CONTACT ? "SC" : "SR", d.area,
                d.normal[0], d.normal[1], d.normal[2]);
    };
    return write_dot_lines(path, s, line, err, errsize);
}
