// render/surfbuffers.C: the vertex buffers of surfaces. Each buffer carries the hash of what it
// was made from and is remade when the hash of the surface's arrays differs at a draw, so an
// array changed in place or a record freed and allocated again at the same address is seen.
// Flat shading and coloured edges take their colour and normal from the provoking (last)
// vertex of each primitive: every vertex provokes at most one primitive, and a primitive whose
// corners all provoke others gets a copy of one corner.
#define GL_GLEXT_PROTOTYPES 1
#include "render/surfbuffers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include "render/windowing.h"
#include "surface/colorscale.h"

int surface_buffers_wanted = -1;
long surface_buffer_draws = 0;
long surface_buffer_culled = 0;

// ---- hashes ----

static const uint64_t HASH_MULTIPLIER = 0x9e3779b97f4a7c15ull;

static uint64_t rotate_left(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

static uint64_t hash_mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

static uint64_t hash_combine(uint64_t a, uint64_t b)
{
    return hash_mix(a ^ rotate_left(b, 23) ^ HASH_MULTIPLIER);
}

// Four independent lanes over 8-byte words, so the hash runs at the speed of the memory.
static uint64_t hash_bytes(const void *data, size_t n)
{
    if (!data || !n)
        return 1;
    const unsigned char *p = (const unsigned char *)data;
    uint64_t lane[4] = {1, 2, 3, 4};
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        uint64_t w[4];
        memcpy(w, p + i, sizeof w);
        for (int k = 0; k < 4; k++)
            lane[k] = rotate_left((lane[k] ^ w[k]) * HASH_MULTIPLIER, 29);
    }
    uint64_t tail = 0;
    memcpy(&tail, p + i, std::min<size_t>(8, n - i));
    uint64_t h = hash_combine(n, tail);
    if (n - i > 8) {
        uint64_t rest[3] = {0, 0, 0};
        memcpy(rest, p + i + 8, n - i - 8);
        for (uint64_t r : rest)
            h = hash_combine(h, r);
    }
    for (uint64_t l : lane)
        h = hash_combine(h, l);
    return h | 1; // 0 means "never made"
}

// The hashes of one surface's arrays, each taken once per draw when first asked for.
struct Keys {
    const Surface *sp;
    uint64_t vertices = 0, triangles = 0, normals = 0, values = 0, scale = 0;
};

static uint64_t vertex_key(Keys &k)
{
    if (!k.vertices)
        k.vertices = hash_bytes(k.sp->dot, (size_t)k.sp->npts * sizeof(Surfdot));
    return k.vertices;
}

static uint64_t triangle_key(Keys &k)
{
    if (!k.triangles)
        k.triangles = hash_bytes(k.sp->tri, (size_t)k.sp->ntri * sizeof(Triangle));
    return k.triangles;
}

static uint64_t normal_key(Keys &k)
{
    if (!k.normals)
        k.normals = hash_bytes(k.sp->trinorm, (size_t)k.sp->ntri * sizeof(Vector));
    return k.normals;
}

// The values with their range, and the colour scale as it is now (its alpha included).
static uint64_t value_key(Keys &k)
{
    if (!k.values) {
        const Surface *sp = k.sp;
        const float range[4] = {sp->vmin, sp->vmax, sp->vmin1, sp->vmax1};
        uint64_t h = hash_combine(hash_bytes(sp->val, (size_t)sp->npts * sizeof(float)),
                                  hash_bytes(range, sizeof range));
        if (sp->val1)
            h = hash_combine(h, hash_bytes(sp->val1, (size_t)sp->npts * sizeof(float)));
        k.values = h;
    }
    return k.values;
}

static uint64_t scale_key(Keys &k)
{
    if (!k.scale)
        k.scale = hash_combine(value_key(k), hash_bytes(property_col, sizeof property_col));
    return k.scale;
}

// ---- buffers per surface and context ----

enum Part {
    VERTICES,       // the surface's own vertex records: positions and normals
    TRIANGLES,      // its own triangle records, as indices
    SOLID_COLOURS,  // scale colours of the values, bias 0
    DOT_COLOURS,    // the same with the wire bias
    TEXCOORDS,      // two texture coordinates a vertex from the two value sets
    EDGES,          // index pairs, every edge once
    EDGE_POINTS,    // coloured edges: positions, the vertices then the copies
    EDGE_COLOURS,   //   a colour for each of them (read from the provoking vertex only)
    EDGE_ORDER,     //   index pairs, the provoking vertex second
    FLAT_POINTS,    // flat shading: vertex records, the normal of the triangle each provokes
    FLAT_COLOURS,   //   a colour for each
    FLAT_TEXCOORDS, //  texture coordinates from the first value set
    FLAT_ORDER,     //   index triples, the provoking vertex third
    N_PARTS
};

struct Buffer {
    GLuint name = 0;
    uint64_t key = 0;  // what it was made from; 0 while it holds nothing
    GLsizei count = 0; // vertices or indices drawn from it
};

struct SurfaceBuffers {
    Buffer part[N_PARTS];
    uint64_t shape_key = 0; // the geometry `orientation` and `box` were found for
    int orientation = 0;    // closed with normals (b - a) x (c - a) outwards 1, inwards -1; open 0
    float box[6];           // x, y, z lowest, then highest
};

struct ContextBuffers {
    int usable = -1; // vertex buffers in this context: -1 not asked yet
    std::unordered_map<const Surface *, SurfaceBuffers> surfaces;
};

// GL objects belong to the context that made them: kept for its life, not reset with the
// program's state.
static std::unordered_map<const void *, ContextBuffers> contexts;

static int gl_has_buffers(void)
{
    const char *version = (const char *)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!version || sscanf(version, "%d.%d", &major, &minor) != 2)
        return 0;
    return major > 1 || (major == 1 && minor >= 5);
}

static void forget_mol(Mol *mp);

// The buffers of sp in the current context; null when they are not to be used.
static SurfaceBuffers *buffers_of(const Surface *sp)
{
    if (surface_buffers_wanted < 0) {
        const char *v = getenv("ORVALIS_SURFACE_VBO");
        surface_buffers_wanted = v && strcmp(v, "0") == 0 ? 0 : 1;
    }
    if (!surface_buffers_wanted || !sp->dot || sp->npts <= 0)
        return nullptr;
    ContextBuffers &c = contexts[window_gl_context()];
    if (c.usable < 0) {
        c.usable = gl_has_buffers();
        on_free_mol(forget_mol);
    }
    if (!c.usable)
        return nullptr;
    SurfaceBuffers &b = c.surfaces[sp];
    // A context made again at the same address knows none of the names: start afresh.
    for (const Buffer &p : b.part)
        if (p.name) {
            if (!glIsBuffer(p.name))
                b = SurfaceBuffers();
            break;
        }
    return &b;
}

static void release(SurfaceBuffers &b)
{
    for (Buffer &p : b.part)
        if (p.name) {
            glDeleteBuffers(1, &p.name);
            p = Buffer();
        }
}

static int holds(const Mol *mp, const Surface *sp)
{
    for (const Surface *s = mp->firstsurf; s; s = s->next)
        if (s == sp)
            return 1;
    return 0;
}

void sweep_surface_buffers(void)
{
    auto c = contexts.find(window_gl_context());
    if (c == contexts.end())
        return;
    auto &surfaces = c->second.surfaces;
    for (auto it = surfaces.begin(); it != surfaces.end();) {
        int live = 0;
        for (const Mol *mp = firstmol; mp && !live; mp = mp->next)
            live = holds(mp, it->first);
        if (live) {
            ++it;
        } else {
            release(it->second);
            it = surfaces.erase(it);
        }
    }
}

// A freed molecule's surfaces lose their buffers at once in the current context; other
// contexts let them go at their next sweep (a buffer name means something else in another).
static void forget_mol(Mol *mp)
{
    auto c = contexts.find(window_gl_context());
    if (c == contexts.end())
        return;
    for (const Surface *s = mp->firstsurf; s; s = s->next) {
        auto it = c->second.surfaces.find(s);
        if (it != c->second.surfaces.end()) {
            release(it->second);
            c->second.surfaces.erase(it);
        }
    }
}

// Puts `bytes` of data into buffer p for `target`; 0 (and p empty) when GL runs out of memory.
static int fill(Buffer &p, GLenum target, const void *data, size_t bytes, uint64_t key,
                GLsizei count)
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++) {
    }
    if (!p.name)
        glGenBuffers(1, &p.name);
    glBindBuffer(target, p.name);
    glBufferData(target, (GLsizeiptr)bytes, data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &p.name);
        p = Buffer();
        fprintf(stderr, "can't keep a surface in GL buffers\n");
        return 0;
    }
    p.key = key;
    p.count = count;
    return 1;
}

template <typename T>
static int fill(Buffer &p, GLenum target, const std::vector<T> &data, uint64_t key, GLsizei count)
{
    return fill(p, target, data.data(), data.size() * sizeof(T), key, count);
}

static int triangles_in_range(const Surface *sp)
{
    const unsigned int n = (unsigned int)sp->npts;
    for (int i = 0; i < sp->ntri; i++) {
        const Triangle &t = sp->tri[i];
        if (t.p1 >= n || t.p2 >= n || t.p3 >= n)
            return 0;
    }
    return 1;
}

// The vertex records and, with triangles, the triangle records as they are, when changed.
static int vertices_ready(SurfaceBuffers &b, Keys &k, int with_triangles)
{
    const Surface *sp = k.sp;
    Buffer &v = b.part[VERTICES];
    if (v.key != vertex_key(k) &&
        !fill(v, GL_ARRAY_BUFFER, sp->dot, (size_t)sp->npts * sizeof(Surfdot), vertex_key(k),
              sp->npts))
        return 0;
    if (!with_triangles)
        return 1;
    Buffer &t = b.part[TRIANGLES];
    if (t.key == triangle_key(k))
        return 1;
    if (!triangles_in_range(sp))
        return 0;
    return fill(t, GL_ELEMENT_ARRAY_BUFFER, sp->tri, (size_t)sp->ntri * sizeof(Triangle),
                triangle_key(k), 3 * sp->ntri);
}

static int colours_ready(Buffer &p, Keys &k, float bias)
{
    const Surface *sp = k.sp;
    const uint64_t key = hash_combine(scale_key(k), (uint64_t)(bias * 1e6f));
    if (p.key == key)
        return 1;
    std::vector<unsigned int> c((size_t)sp->npts);
    const float factor = property_factor(sp->vmin, sp->vmax, SURFACE_SCALE_SPAN);
    for (int i = 0; i < sp->npts; i++)
        c[(size_t)i] = property_colour(sp->val[i], sp->vmin, sp->vmax, factor, bias);
    return fill(p, GL_ARRAY_BUFFER, c, key, sp->npts);
}

static int texcoords_ready(Buffer &p, Keys &k)
{
    const Surface *sp = k.sp;
    if (p.key == value_key(k))
        return 1;
    std::vector<float> st(2 * (size_t)sp->npts);
    const float r = property_reciprocal(sp->vmin, sp->vmax);
    const float r1 = property_reciprocal(sp->vmin1, sp->vmax1);
    for (int i = 0; i < sp->npts; i++) {
        st[2 * (size_t)i] = property_texcoord(sp->val[i], sp->vmin, r);
        st[2 * (size_t)i + 1] = sp->val1 ? property_texcoord(sp->val1[i], sp->vmin1, r1) : 0.0f;
    }
    return fill(p, GL_ARRAY_BUFFER, st, value_key(k), sp->npts);
}

// ---- edges ----

struct Edge {
    unsigned int a, b;     // a < b
    unsigned int triangle; // the first triangle holding the edge
    int uses;              // triangles holding it
    int balance;           // of those, the ones running a -> b less the ones running b -> a
};

// One side of an edge as a triangle holds it: from the smaller vertex to `other` or back.
struct EdgeUse {
    unsigned int other, triangle;
    int forward;
};

// Every edge of the triangles once, in the order of their smaller vertex; edges of a triangle
// with a repeated corner that join a vertex to itself are left out.
static std::vector<Edge> unique_edges(const Surface *sp)
{
    const size_t n = (size_t)sp->npts;
    std::vector<unsigned int> start(n + 1, 0);
    auto corners = [sp](int i, unsigned int c[3]) {
        c[0] = sp->tri[i].p1;
        c[1] = sp->tri[i].p2;
        c[2] = sp->tri[i].p3;
    };
    for (int i = 0; i < sp->ntri; i++) {
        unsigned int c[3];
        corners(i, c);
        for (int e = 0; e < 3; e++)
            if (c[e] != c[(e + 1) % 3])
                start[std::min(c[e], c[(e + 1) % 3]) + 1]++;
    }
    for (size_t i = 0; i < n; i++)
        start[i + 1] += start[i];
    // Filled in triangle order, so in each vertex's run the first triangle of an edge comes first.
    std::vector<EdgeUse> uses(start[n]);
    std::vector<unsigned int> next(start.begin(), start.end() - 1);
    for (int i = 0; i < sp->ntri; i++) {
        unsigned int c[3];
        corners(i, c);
        for (int e = 0; e < 3; e++) {
            const unsigned int a = c[e], b = c[(e + 1) % 3];
            if (a != b)
                uses[next[std::min(a, b)]++] = {std::max(a, b), (unsigned int)i, a < b ? 1 : -1};
        }
    }
    std::vector<Edge> edges;
    edges.reserve(uses.size() / 2 + 16);
    for (size_t v = 0; v < n; v++) {
        auto first = uses.begin() + start[v], last = uses.begin() + start[v + 1];
        // Stable by the larger end: the first triangle of each edge stays first.
        std::stable_sort(first, last,
                         [](const EdgeUse &x, const EdgeUse &y) { return x.other < y.other; });
        for (auto it = first; it != last; ++it) {
            if (it == first || it->other != (it - 1)->other)
                edges.push_back({(unsigned int)v, it->other, it->triangle, 0, 0});
            edges.back().uses++;
            edges.back().balance += it->forward;
        }
    }
    return edges;
}

static int edges_ready(SurfaceBuffers &b, Keys &k)
{
    Buffer &p = b.part[EDGES];
    if (p.key == triangle_key(k))
        return 1;
    if (!triangles_in_range(k.sp))
        return 0;
    const std::vector<Edge> edges = unique_edges(k.sp);
    std::vector<unsigned int> pairs;
    pairs.reserve(2 * edges.size());
    for (const Edge &e : edges) {
        pairs.push_back(e.a);
        pairs.push_back(e.b);
    }
    return fill(p, GL_ELEMENT_ARRAY_BUFFER, pairs, triangle_key(k), (GLsizei)pairs.size());
}

// Which vertex provokes each primitive: `claim` returns the vertex to hold the primitive's
// colour and normal, an unclaimed one of the candidates or else a new copy of the first.
struct Provoking {
    std::vector<unsigned char> claimed;
    std::vector<unsigned int> copy_of; // source vertex of each copy, after the vertices
    unsigned int n;
};

static unsigned int claim(Provoking &pv, const unsigned int *candidates, int count, int *which)
{
    for (int i = 0; i < count; i++)
        if (!pv.claimed[candidates[i]]) {
            pv.claimed[candidates[i]] = 1;
            *which = i;
            return candidates[i];
        }
    *which = -1;
    pv.copy_of.push_back(candidates[0]);
    return pv.n + (unsigned int)pv.copy_of.size() - 1;
}

static int coloured_edges_ready(SurfaceBuffers &b, Keys &k)
{
    const Surface *sp = k.sp;
    const uint64_t key = hash_combine(hash_combine(vertex_key(k), triangle_key(k)), scale_key(k));
    if (b.part[EDGE_ORDER].key == key)
        return 1;
    if (!triangles_in_range(sp))
        return 0;
    const std::vector<Edge> edges = unique_edges(sp);
    Provoking pv = {std::vector<unsigned char>((size_t)sp->npts, 0), {}, (unsigned int)sp->npts};
    std::vector<unsigned int> order, colour((size_t)sp->npts, 0);
    order.reserve(2 * edges.size());
    const float factor = property_factor(sp->vmin, sp->vmax, SURFACE_SCALE_SPAN);
    for (const Edge &e : edges) {
        const Triangle &t = sp->tri[e.triangle];
        const float mean = (sp->val[t.p1] + sp->val[t.p2] + sp->val[t.p3]) * 0.333333333333f;
        const unsigned int c = property_colour(mean, sp->vmin, sp->vmax, factor, WIRE_INDEX_BIAS);
        const unsigned int ends[2] = {e.b, e.a};
        int which;
        const unsigned int last = claim(pv, ends, 2, &which);
        order.push_back(which == 1 ? e.b : e.a);
        order.push_back(last);
        if (last >= colour.size())
            colour.push_back(c);
        else
            colour[last] = c;
    }
    std::vector<float> points(3 * (colour.size()));
    for (size_t i = 0; i < colour.size(); i++) {
        const unsigned int from = i < pv.n ? (unsigned int)i : pv.copy_of[i - pv.n];
        memcpy(&points[3 * i], sp->dot[from].v, 3 * sizeof(float));
    }
    return fill(b.part[EDGE_POINTS], GL_ARRAY_BUFFER, points, key, (GLsizei)colour.size()) &&
           fill(b.part[EDGE_COLOURS], GL_ARRAY_BUFFER, colour, key, (GLsizei)colour.size()) &&
           fill(b.part[EDGE_ORDER], GL_ELEMENT_ARRAY_BUFFER, order, key, (GLsizei)order.size());
}

// ---- flat shading ----

static int flat_ready(SurfaceBuffers &b, Keys &k, int coloured, int textured)
{
    const Surface *sp = k.sp;
    uint64_t key = hash_combine(hash_combine(vertex_key(k), triangle_key(k)), normal_key(k));
    key = hash_combine(key, coloured ? scale_key(k) : 0);
    key = hash_combine(key, textured ? value_key(k) : 1);
    if (b.part[FLAT_ORDER].key == key)
        return 1;
    if (!triangles_in_range(sp))
        return 0;
    Provoking pv = {std::vector<unsigned char>((size_t)sp->npts, 0), {}, (unsigned int)sp->npts};
    std::vector<Surfdot> points(sp->dot, sp->dot + sp->npts);
    std::vector<unsigned int> order, colour;
    order.reserve(3 * (size_t)sp->ntri);
    if (coloured)
        colour.assign((size_t)sp->npts, 0);
    const float factor = property_factor(sp->vmin, sp->vmax, SURFACE_SCALE_SPAN);
    for (int i = 0; i < sp->ntri; i++) {
        const Triangle &t = sp->tri[i];
        // The third corner first: unrotated triangles keep the old order of their corners.
        const unsigned int corner[3] = {t.p3, t.p1, t.p2};
        int which;
        const unsigned int last = claim(pv, corner, 3, &which);
        if (last >= points.size()) {
            points.push_back(sp->dot[t.p3]);
            if (coloured)
                colour.push_back(0);
        }
        // Corners after the provoking one in the triangle's own cycle p1 -> p2 -> p3.
        const int w = which < 0 ? 0 : which;
        order.push_back(corner[(w + 1) % 3]);
        order.push_back(corner[(w + 2) % 3]);
        order.push_back(last);
        const Vector &n = sp->trinorm[i];
        points[last].n[0] = n.x;
        points[last].n[1] = n.y;
        points[last].n[2] = n.z;
        if (coloured)
            colour[last] = property_colour(sp->val[t.p3], sp->vmin, sp->vmax, factor, 0.0f);
    }
    const GLsizei count = (GLsizei)points.size();
    if (!fill(b.part[FLAT_POINTS], GL_ARRAY_BUFFER, points, key, count))
        return 0;
    if (coloured && !fill(b.part[FLAT_COLOURS], GL_ARRAY_BUFFER, colour, key, count))
        return 0;
    if (textured) {
        std::vector<float> st(2 * points.size(), 0.0f);
        const float r = property_reciprocal(sp->vmin, sp->vmax);
        for (size_t i = 0; i < points.size(); i++) {
            const unsigned int from = i < pv.n ? (unsigned int)i : pv.copy_of[i - pv.n];
            st[2 * i] = property_texcoord(sp->val[from], sp->vmin, r);
        }
        if (!fill(b.part[FLAT_TEXCOORDS], GL_ARRAY_BUFFER, st, key, count))
            return 0;
    }
    return fill(b.part[FLAT_ORDER], GL_ELEMENT_ARRAY_BUFFER, order, key, (GLsizei)order.size());
}

// ---- hidden back faces ----

// Whether the triangles close a volume, and how they wind: every edge held by two triangles
// running it opposite ways, or joining two vertices at one place (the rows of vertices at the
// poles of a sphere made of rows). The sign of the enclosed volume gives the winding.
static void find_shape(SurfaceBuffers &b, Keys &k)
{
    const Surface *sp = k.sp;
    const uint64_t key = hash_combine(vertex_key(k), triangle_key(k));
    if (b.shape_key == key)
        return;
    b.shape_key = key;
    b.orientation = 0;
    for (int c = 0; c < 3; c++) {
        b.box[c] = sp->dot[0].v[c];
        b.box[c + 3] = sp->dot[0].v[c];
    }
    for (int i = 0; i < sp->npts; i++)
        for (int c = 0; c < 3; c++) {
            b.box[c] = std::min(b.box[c], sp->dot[i].v[c]);
            b.box[c + 3] = std::max(b.box[c + 3], sp->dot[i].v[c]);
        }
    // An edge held once is a boundary, unless it is shorter than a millionth of the surface's
    // size (a row of vertices at one place, up to roundings): what it bounds never shows.
    double size2 = 0.0;
    for (int c = 0; c < 3; c++)
        size2 += ((double)b.box[c + 3] - b.box[c]) * ((double)b.box[c + 3] - b.box[c]);
    for (const Edge &e : unique_edges(sp)) {
        if (e.uses == 2 && e.balance == 0)
            continue;
        double length2 = 0.0;
        for (int c = 0; c < 3; c++) {
            const double d = (double)sp->dot[e.a].v[c] - sp->dot[e.b].v[c];
            length2 += d * d;
        }
        if (length2 > 1e-12 * size2)
            return;
    }
    double volume = 0.0;
    for (int i = 0; i < sp->ntri; i++) {
        const float *p = sp->dot[sp->tri[i].p1].v, *q = sp->dot[sp->tri[i].p2].v,
                    *r = sp->dot[sp->tri[i].p3].v;
        volume += (double)p[0] * ((double)q[1] * r[2] - (double)q[2] * r[1]) +
                  (double)p[1] * ((double)q[2] * r[0] - (double)q[0] * r[2]) +
                  (double)p[2] * ((double)q[0] * r[1] - (double)q[1] * r[0]);
    }
    b.orientation = volume > 0.0 ? 1 : volume < 0.0 ? -1 : 0;
}

// The faces that cannot be seen, to be culled: those turned away from the viewer when the
// surface is closed, opaque, unclipped and wholly between the near and far planes (so the
// viewer is outside it and every ray meets a front face first); 0 when all must be drawn.
static GLenum hidden_faces(SurfaceBuffers &b, Keys &k, int coloured)
{
    static const GLenum open_states[] = {
        GL_BLEND,       GL_POLYGON_STIPPLE, GL_TEXTURE_2D,  GL_CULL_FACE,   GL_CLIP_PLANE0,
        GL_CLIP_PLANE1, GL_CLIP_PLANE2,     GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5};
    for (GLenum state : open_states)
        if (glIsEnabled(state))
            return 0;
    GLint depth_func = 0, front = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    glGetIntegerv(GL_FRONT_FACE, &front);
    if (!glIsEnabled(GL_DEPTH_TEST) || (depth_func != GL_LESS && depth_func != GL_LEQUAL) ||
        front != GL_CCW)
        return 0;
    // Fragments of alpha 0 that the alpha test drops would open holes.
    if (glIsEnabled(GL_ALPHA_TEST)) {
        GLint func = 0;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
        float diffuse[4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        const int alpha = coloured ? (int)(property_col[0] >> 24) : (int)(diffuse[3] * 255.0f);
        if (func != GL_ALWAYS && alpha == 0)
            return 0;
    }
    find_shape(b, k);
    if (!b.orientation)
        return 0;
    float mv[16], pr[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    const double det = (double)mv[0] * ((double)mv[5] * mv[10] - (double)mv[9] * mv[6]) -
                       (double)mv[4] * ((double)mv[1] * mv[10] - (double)mv[9] * mv[2]) +
                       (double)mv[8] * ((double)mv[1] * mv[6] - (double)mv[5] * mv[2]);
    if (det <= 0.0 || pr[0] <= 0.0f || pr[5] <= 0.0f)
        return 0;
    for (int corner = 0; corner < 8; corner++) {
        const float p[3] = {b.box[corner & 1 ? 3 : 0], b.box[corner & 2 ? 4 : 1],
                            b.box[corner & 4 ? 5 : 2]};
        double eye[4], clip[4];
        for (int r = 0; r < 4; r++)
            eye[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
        for (int r = 0; r < 4; r++)
            clip[r] =
                pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
        if (clip[3] <= 0.0 || clip[2] <= -0.999 * clip[3] || clip[2] >= 0.999 * clip[3])
            return 0;
    }
    return b.orientation > 0 ? GL_BACK : GL_FRONT;
}

// ---- drawing ----

static void bind_points(const Buffer &p, GLsizei stride, int normals)
{
    glBindBuffer(GL_ARRAY_BUFFER, p.name);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, nullptr);
    if (normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, (const void *)(3 * sizeof(float)));
    }
}

static void bind_colours(const Buffer &p)
{
    glBindBuffer(GL_ARRAY_BUFFER, p.name);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
}

static void bind_texcoords(const Buffer &p)
{
    glBindBuffer(GL_ARRAY_BUFFER, p.name);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
}

// The range of the indices is given (every index was checked to name a vertex of `points`), so
// GL need not scan the indices for it at each draw.
static void draw_indexed(GLenum mode, const Buffer &order, const Buffer &points)
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, order.name);
    glDrawRangeElements(mode, 0, (GLuint)(points.count > 0 ? points.count - 1 : 0), order.count,
                        GL_UNSIGNED_INT, nullptr);
}

static void unbind(void)
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Runs a step that makes buffers; 0 when it fails or the memory for what goes into them runs
// out (the caller then draws the old way).
template <typename Step> static int made(Step step)
{
    try {
        return step();
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "can't keep a surface in GL buffers\n");
        return 0;
    }
}

// Triangles from vertex records with normals, colours and texture coordinates where given
// (N_PARTS: none), without the back faces where they cannot be seen.
static void lit_triangles(SurfaceBuffers &b, Keys &k, Part points, Part colours, Part texcoords,
                          Part order)
{
    bind_points(b.part[points], (GLsizei)sizeof(Surfdot), 1);
    if (colours != N_PARTS)
        bind_colours(b.part[colours]);
    if (texcoords != N_PARTS)
        bind_texcoords(b.part[texcoords]);
    const GLenum cull = hidden_faces(b, k, colours != N_PARTS);
    if (cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(cull);
        surface_buffer_culled++;
    }
    draw_indexed(GL_TRIANGLES, b.part[order], b.part[points]);
    if (cull) {
        glCullFace(GL_BACK);
        glDisable(GL_CULL_FACE);
    }
    unbind();
    surface_buffer_draws++;
}

int buffered_dots(const Surface *sp, int coloured)
{
    SurfaceBuffers *b = buffers_of(sp);
    if (!b)
        return 0;
    Keys k = {sp};
    if (!made([&] {
            return vertices_ready(*b, k, 0) &&
                   (!coloured || colours_ready(b->part[DOT_COLOURS], k, WIRE_INDEX_BIAS));
        }))
        return 0;
    bind_points(b->part[VERTICES], (GLsizei)sizeof(Surfdot), 0);
    if (coloured)
        bind_colours(b->part[DOT_COLOURS]);
    glDrawArrays(GL_POINTS, 0, (GLsizei)sp->npts);
    unbind();
    surface_buffer_draws++;
    return 1;
}

int buffered_triangles(const Surface *sp, int coloured, int textured)
{
    SurfaceBuffers *b = sp->tri && sp->ntri > 0 ? buffers_of(sp) : nullptr;
    Keys k = {sp};
    if (!b)
        return 0;
    if (!made([&] {
            return vertices_ready(*b, k, 1) &&
                   (!coloured || colours_ready(b->part[SOLID_COLOURS], k, 0.0f)) &&
                   (!textured || texcoords_ready(b->part[TEXCOORDS], k));
        }))
        return 0;
    lit_triangles(*b, k, VERTICES, coloured ? SOLID_COLOURS : N_PARTS,
                  textured ? TEXCOORDS : N_PARTS, TRIANGLES);
    return 1;
}

int buffered_edges(const Surface *sp, int coloured)
{
    SurfaceBuffers *b = sp->tri && sp->ntri > 0 ? buffers_of(sp) : nullptr;
    Keys k = {sp};
    if (!b)
        return 0;
    if (!coloured) {
        if (!made([&] { return vertices_ready(*b, k, 0) && edges_ready(*b, k); }))
            return 0;
        bind_points(b->part[VERTICES], (GLsizei)sizeof(Surfdot), 0);
        draw_indexed(GL_LINES, b->part[EDGES], b->part[VERTICES]);
        unbind();
        surface_buffer_draws++;
        return 1;
    }
    if (!made([&] { return coloured_edges_ready(*b, k); }))
        return 0;
    bind_points(b->part[EDGE_POINTS], 0, 0);
    bind_colours(b->part[EDGE_COLOURS]);
    glShadeModel(GL_FLAT);
    draw_indexed(GL_LINES, b->part[EDGE_ORDER], b->part[EDGE_POINTS]);
    glShadeModel(GL_SMOOTH);
    unbind();
    surface_buffer_draws++;
    return 1;
}

int buffered_flat(const Surface *sp, int coloured, int textured)
{
    SurfaceBuffers *b = sp->tri && sp->ntri > 0 && sp->trinorm ? buffers_of(sp) : nullptr;
    Keys k = {sp};
    if (!b)
        return 0;
    if (!made([&] { return flat_ready(*b, k, coloured, textured); }))
        return 0;
    lit_triangles(*b, k, FLAT_POINTS, coloured ? FLAT_COLOURS : N_PARTS,
                  textured ? FLAT_TEXCOORDS : N_PARTS, FLAT_ORDER);
    return 1;
}
