// surface/dotfiles.C: dot files (.ms, .dtv) read into a dot surface for the triangulation,
// SLD files read into triangulated surfaces, and the writers of all three. SLD files are
// little-endian, read and written byte by byte; every count in an SLD header is checked
// against the bytes the file still holds before anything is allocated from it. A refused file
// changes nothing: the molecule's most recent surface is replaced only by a surface read.
#include "surface/dotfiles.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/alloc.h"
#include "core/box.h"
#include "core/log.h"
#include "core/safewrite.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "surface/cubes.h"
#include "surface/dots.h"
#include "surface/surflist.h"

static LineReader in;

#define MS_LINE_WIDTH    99  // a .ms line is read up to 98 characters
#define DTV_LINE_WIDTH   255 // a .dtv line up to 254
#define DOTS_CHUNK       1024
#define DOT_JITTER       0.0002f // total width of the random offset of each coordinate
#define SLD_NAME_LENGTH  30
#define SLD_TRIANGLE_LEN 12
#define SLD_TAG_FIRST    16 // group tags of a surface and its partner in files written here
#define SLD_TAG_SECOND   7

// ---- dot files ----

// A small generator of our own, so the jitter is the same on every machine.
static struct DotfilesState {
    uint32_t jitter = 0; // seeded with the point count of every surface made
} state;

void reset_dotfiles_state(void) { state = DotfilesState(); }

static float jitter_uniform(void)
{
    state.jitter = state.jitter * 1664525u + 1013904223u;
    return (float)(state.jitter >> 8) / 16777216.0f; // [0, 1)
}

static bool finite3(const float *v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The part of a path after its last "/" or "\".
static const char *base_name(const char *path)
{
    const char *base = path;
    for (const char *c = path; *c; c++)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    return base;
}

static float dots_area_per_point(void) { return orbcubesize * orbcubesize / 0.64f; }

// Jitter of at most 0.0001 A per coordinate (seeded with the point count), bounding box, area
// per point, the triangulation's settings and the name; then the dot surface replaces
// the molecule's most recent one unless surfaces are added. Takes `dot` and `val`.
static void make_dot_surface(Surfdot *dot, long n, float area, float *val, int nonormals,
                             const char *fname)
{
    state.jitter = (uint32_t)n;
    for (long i = 0; i < n; i++)
        for (int k = 0; k < 3; k++)
            dot[i].v[k] += (jitter_uniform() - 0.5f) * DOT_JITTER;
    float lo[3], hi[3];
    for (int k = 0; k < 3; k++)
        lo[k] = hi[k] = dot[0].v[k];
    for (long i = 1; i < n; i++)
        for (int k = 0; k < 3; k++) {
            if (dot[i].v[k] < lo[k])
                lo[k] = dot[i].v[k];
            if (dot[i].v[k] > hi[k])
                hi[k] = dot[i].v[k];
        }
    Surfdot *shrunk = (Surfdot *)mem_realloc(dot, (size_t)n * sizeof(Surfdot));
    if (!shrunk) {
        showinfobox("Can't reallocate enough memory for the dots");
        mem_free(dot);
        mem_free(val);
        return;
    }
    dot = shrunk;
    if (nonormals)
        for (long i = 0; i < n; i++)
            dot[i].n[0] = dot[i].n[1] = dot[i].n[2] = 0.0f;
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    if (area < 0.1f || area > dz / 2.0f)
        area = 2.0f * (dx * dy + dx * dz + dy * dz) / (float)n;

    dotstate.dot = dot;
    dotstate.npts = n;
    dotstate.dot_mem = (int)n;
    dotstate.xmin = lo[0];
    dotstate.xmax = hi[0];
    dotstate.ymin = lo[1];
    dotstate.ymax = hi[1];
    dotstate.zmin = lo[2];
    dotstate.zmax = hi[2];
    dotstate.area = area;
    dotstate.nonormals = nonormals;
    dotcubesize = std::sqrt(area) * 0.8f;
    angle_degrees = 10.0f;
    dihedral_degrees = 40.0f;
    copy_text(dotstate.dot_name, sizeof dotstate.dot_name, base_name(fname));
    logprint(dotstate.dot_name);
    log_printf("   %d points", (int)n);
    update_logs();

    if (!bit.addsurf)
        delete_surface();
    set_dot_surface(
        add_surface(SURFACE_DOTS, dot, nullptr, 0.0f, val, (int)n, 0, 0, dotstate.dot_name));
    got_dots = 1;
    post_redisplay();
}

static void show_no_dots(const char *fname) { show_with_path("No surface points in %s\n", fname); }

// Point lines of a .ms file: an atom record has an 'A' in column 41; a point line holds, after
// 12 characters, x y z, a type word, the area of the point and optionally its normal.
static void read_ms_body(const char *fname)
{
    long room = DOTS_CHUNK, n = 0;
    Surfdot *dot = (Surfdot *)mem_alloc((size_t)room * sizeof(Surfdot));
    if (!dot) {
        showinfobox("Can't allocate enough memory for the dots");
        return;
    }
    float area = 0.0f;
    int fields = 0;
    while (read_line(&in)) {
        const size_t len = strlen(in.line);
        if (len > 40 && in.line[40] == 'A')
            continue;
        if (len <= 13)
            continue;
        Surfdot p;
        memset(&p, 0, sizeof p);
        float a = 0.0f;
        // The nine-character x field starts in column 13: a coordinate of -1000 or below
        // fills it, and its sign is there.
        int got = sscanf(in.line + 12, "%f%f%f%*s%f%f%f%f", &p.v[0], &p.v[1], &p.v[2], &a, &p.n[0],
                         &p.n[1], &p.n[2]);
        if (got < 3 || !finite3(p.v))
            continue; // no position: not a point
        if (got < 7 || !finite3(p.n))
            p.n[0] = p.n[1] = p.n[2] = 0.0f;
        if (n == room) {
            Surfdot *more =
                (Surfdot *)mem_realloc(dot, (size_t)(room + DOTS_CHUNK) * sizeof(Surfdot));
            if (!more) {
                showinfobox("can't reallocate enough memory for the dots");
                mem_free(dot);
                return;
            }
            dot = more;
            room += DOTS_CHUNK;
        }
        dot[n++] = p;
        if (got >= 4 && std::isfinite(a) && a > area)
            area = a;
        fields = got;
    }
    if (n == 0) {
        mem_free(dot);
        show_no_dots(fname);
        return;
    }
    // Connolly's program writes normals on every point or on none: the last line decides.
    make_dot_surface(dot, n, area, nullptr, fields > 6 ? 0 : 1, fname);
}

// Both dot readers: lines are taken `width` characters at a time.
static void read_dot_file(const char *fname, int width, void (*body)(const char *))
{
    if (!actualmol) {
        logprint("load a molecule first");
        update_logs();
        return;
    }
    if (!open_reader(&in, fname)) {
        show_with_path("Can't open %s\n", fname);
        return;
    }
    in.width = width;
    body(fname);
    close_reader(&in);
}

void read_dots(char *fname) { read_dot_file(fname, MS_LINE_WIDTH, read_ms_body); }

// A .dtv point line: not a comment, and at least a position; area and value may be missing.
static int parse_dtv_line(Surfdot *p, float *area, float *value)
{
    if (in.line[0] == '#')
        return 0;
    memset(p, 0, sizeof *p);
    *area = *value = 0.0f;
    int got = sscanf(in.line, "%f%f%f%f%f", &p->v[0], &p->v[1], &p->v[2], area, value);
    if (got < 3 || !finite3(p->v))
        return 0;
    if (got < 4 || !std::isfinite(*area))
        *area = 0.0f;
    if (got < 5 || !std::isfinite(*value))
        *value = 0.0f;
    return 1;
}

static void read_dtv_body(const char *fname)
{
    Surfdot p;
    float a, v;
    long count = 0;
    while (read_line(&in))
        if (parse_dtv_line(&p, &a, &v))
            count++;
    if (count == 0) {
        show_no_dots(fname);
        return;
    }
    Surfdot *dot = (Surfdot *)mem_calloc((size_t)count, sizeof(Surfdot));
    if (!dot) {
        showinfobox("Can't allocate enough memory for the dots");
        return;
    }
    float *val = (float *)mem_calloc((size_t)count, sizeof(float));
    if (!val) {
        showinfobox("can't allocate the value array");
        mem_free(dot);
        return;
    }
    seek_reader(&in, 0);
    long n = 0;
    float area = 0.0f;
    while (n < count && read_line(&in))
        if (parse_dtv_line(&dot[n], &a, &val[n])) {
            if (a > area)
                area = a;
            n++;
        }
    if (n == 0) { // the file changed between the two passes
        mem_free(dot);
        mem_free(val);
        show_no_dots(fname);
        return;
    }
    make_dot_surface(dot, n, area, val, 1, fname);
}

void read_dots_with_val(char *fname) { read_dot_file(fname, DTV_LINE_WIDTH, read_dtv_body); }

// ---- SLD files: little-endian fields, bounded by the bytes left ----

struct SldInput {
    FILE *fp;
    long long left; // bytes from the current position to the end of the file
};

static int get_bytes(SldInput *sld, unsigned char *b, size_t n)
{
    if (sld->left < (long long)n || fread(b, 1, n, sld->fp) != n)
        return 0;
    sld->left -= (long long)n;
    return 1;
}

static int get_int32(SldInput *sld, int32_t *v)
{
    unsigned char b[4];
    if (!get_bytes(sld, b, 4))
        return 0;
    uint32_t u = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    memcpy(v, &u, 4);
    return 1;
}

static int get_int16(SldInput *sld, int16_t *v)
{
    unsigned char b[2];
    if (!get_bytes(sld, b, 2))
        return 0;
    uint16_t u = (uint16_t)(b[0] | b[1] << 8);
    memcpy(v, &u, 2);
    return 1;
}

static int get_float(SldInput *sld, float *f)
{
    int32_t v;
    if (!get_int32(sld, &v))
        return 0;
    memcpy(f, &v, 4);
    return 1;
}

static int skip_bytes(SldInput *sld, long long n)
{
    if (n < 0 || sld->left < n || fseek(sld->fp, (long)n, SEEK_CUR) != 0)
        return 0;
    sld->left -= n;
    return 1;
}

static int start_input(SldInput *sld, FILE *fp)
{
    sld->fp = fp;
    sld->left = -1;
    long here = ftell(fp);
    if (here < 0 || fseek(fp, 0, SEEK_END) != 0)
        return 0;
    long end = ftell(fp);
    if (end < here || fseek(fp, here, SEEK_SET) != 0)
        return 0;
    sld->left = end - here;
    return 1;
}

static void sld_refused(const char *reason)
{
    char text[160];
    snprintf(text, sizeof text, "Can't read the SLD file:\n%s", reason);
    showinfobox(text);
}

// What the header says about the rest of the file.
struct SldLayout {
    int old; // the older version
    int32_t ntri, npts;
    int32_t nqual; // new version: values per point
    int32_t t_flag;
    int normals;         // points carry normals
    int tag;             // points carry a group tag
    int choice, choice2; // properties kept as val and val1, -1 for none
};

// Bytes per point of the layout.
static long long point_length(const SldLayout *l)
{
    if (l->old)
        return 24 + (l->t_flag & 1 ? 4 : 0) + (l->t_flag & 2 ? 2 : 0) + (l->t_flag & 4 ? 2 : 0) +
               (l->t_flag & 8 ? 4 : 0);
    return 12 + (l->normals ? 12 : 0) + (l->tag ? 2 : 0) + 4LL * l->nqual;
}

// The counts and lengths of the header against the layout and the bytes left (property
// names included). `headlen` is checked for the new version only.
static int check_layout(const SldLayout *l, int32_t headlen, int32_t trilen, int32_t dotlen,
                        const SldInput *sld)
{
    if (l->ntri < 0 || l->npts < 0 || l->nqual < 0) {
        sld_refused("negative counts in the header");
        return 0;
    }
    if (l->npts == 0) {
        sld_refused("no points");
        return 0;
    }
    if (trilen != SLD_TRIANGLE_LEN || dotlen != point_length(l) ||
        (!l->old && headlen != 40 + SLD_NAME_LENGTH * (long long)l->nqual)) {
        sld_refused("the lengths in the header\ndon't match its flags");
        return 0;
    }
    // dotlen matched, so each factor is below 2^31 and the sum fits in 64 bits.
    const long long need = (long long)l->nqual * (l->old ? 0 : SLD_NAME_LENGTH) +
                           (long long)l->ntri * SLD_TRIANGLE_LEN +
                           (long long)l->npts * point_length(l);
    if (need > sld->left) {
        sld_refused("the file is shorter than\nits header says");
        return 0;
    }
    return 1;
}

static void vertex_normals_from_triangles(Surfdot *dot, int npts, const Triangle *tri, int ntri)
{
    for (int t = 0; t < ntri; t++) {
        const float *a = dot[tri[t].p1].v, *b = dot[tri[t].p2].v, *c = dot[tri[t].p3].v;
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // Unnormalised: larger triangles weigh more.
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                            u[0] * w[1] - u[1] * w[0]};
        const unsigned int corner[3] = {tri[t].p1, tri[t].p2, tri[t].p3};
        for (unsigned int p : corner)
            for (int k = 0; k < 3; k++)
                dot[p].n[k] += n[k];
    }
    for (int i = 0; i < npts; i++) {
        float *n = dot[i].n;
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len > 0.0f && std::isfinite(len))
            for (int k = 0; k < 3; k++)
                n[k] /= len;
        else
            n[0] = n[1] = n[2] = 0.0f;
    }
}

// What a read holds until it becomes surfaces; release() frees what is still held.
struct SldArrays {
    Triangle *tri;
    Surfdot *dot;
    float *val, *val1;
    Triangle *tri2;
    Surfdot *dot2;
    float *val_2, *val1_2; // the second part's values
};

static void release(SldArrays *a)
{
    mem_free(a->tri);
    mem_free(a->dot);
    mem_free(a->val);
    mem_free(a->val1);
    mem_free(a->tri2);
    mem_free(a->dot2);
    mem_free(a->val_2);
    mem_free(a->val1_2);
    memset(a, 0, sizeof *a);
}

static void *alloc_or_say(size_t n, size_t size, const char *message)
{
    void *p = mem_calloc(n ? n : 1, size);
    if (!p)
        showinfobox(message);
    return p;
}

// `count` elements into *array when `wanted`; 0 after `message` when memory is exhausted.
template <typename T> static int alloc_part(T **array, int wanted, int count, const char *message)
{
    if (!wanted)
        return 1;
    *array = (T *)alloc_or_say((size_t)count, sizeof(T), message);
    return *array != nullptr;
}

// Copies elements [from, n) of `src` into a new array and shrinks `src` to `from` elements.
static int split_array(void **src, void **part2, size_t from, size_t n, size_t size,
                       const char *alloc_message, const char *realloc_message)
{
    if (!*src)
        return 1;
    *part2 = alloc_or_say(n - from, size, alloc_message);
    if (!*part2)
        return 0;
    memcpy(*part2, (char *)*src + from * size, (n - from) * size);
    void *first = mem_realloc(*src, (from ? from : 1) * size);
    if (!first) {
        showinfobox(realloc_message);
        return 0;
    }
    *src = first;
    return 1;
}

// Triangles and points after the header (and property names), then the surface or the pair.
static Surface *read_sld_data(SldInput *sld, const SldLayout *l)
{
    SldArrays a;
    memset(&a, 0, sizeof a);
    const int ntri = l->ntri, npts = l->npts;
    if (!alloc_part(&a.tri, ntri > 0, ntri, " Can't allocate memory for the triangles !") ||
        !alloc_part(&a.dot, 1, npts, " Can't allocate memory for the points !") ||
        !alloc_part(&a.val, l->choice >= 0, npts, " Can't allocate memory for the values !") ||
        !alloc_part(&a.val1, l->choice2 >= 0, npts,
                    " Can't allocate memory for the second values !")) {
        release(&a);
        return nullptr;
    }

    // The lengths were checked against the file, so a failed read here is a read error.
    int ok = 1;
    for (int t = 0; ok && t < ntri; t++) {
        int32_t p[3] = {0, 0, 0};
        ok = get_int32(sld, &p[0]) && get_int32(sld, &p[1]) && get_int32(sld, &p[2]);
        if (ok &&
            (p[0] < 0 || p[0] >= npts || p[1] < 0 || p[1] >= npts || p[2] < 0 || p[2] >= npts)) {
            sld_refused("a triangle uses a point\nthat is not in the file");
            release(&a);
            return nullptr;
        }
        a.tri[t].p1 = (unsigned int)p[0];
        a.tri[t].p2 = (unsigned int)p[1];
        a.tri[t].p3 = (unsigned int)p[2];
    }
    // Group tags: every change from the previous tag (0 before the first point) counts a group;
    // a file of exactly two groups holds a surface and its partner.
    int groups = 0, second = 0;
    int16_t previous = 0;
    for (int i = 0; ok && i < npts; i++) {
        Surfdot *d = &a.dot[i];
        for (int k = 0; k < 3; k++)
            ok = ok && get_float(sld, &d->v[k]);
        if (l->normals)
            for (int k = 0; k < 3; k++)
                ok = ok && get_float(sld, &d->n[k]);
        float f;
        int16_t tag = previous, skipped16;
        if (l->old) {
            if (l->t_flag & 1) {
                ok = ok && get_float(sld, &f);
                if (ok)
                    a.val[i] = f;
            }
            if (l->t_flag & 2)
                ok = ok && get_int16(sld, &tag);
            if (l->t_flag & 4)
                ok = ok && get_int16(sld, &skipped16);
            if (l->t_flag & 8)
                ok = ok && get_float(sld, &f);
        } else {
            if (l->tag)
                ok = ok && get_int16(sld, &tag);
            for (int q = 0; ok && q < l->nqual; q++) {
                ok = get_float(sld, &f);
                if (ok && q == l->choice)
                    a.val[i] = f;
                if (ok && q == l->choice2)
                    a.val1[i] = f;
            }
        }
        if (ok && tag != previous) {
            groups++;
            if (groups == 2)
                second = i;
            previous = tag;
        }
    }
    if (!ok) {
        sld_refused("the file is shorter than\nits header says");
        release(&a);
        return nullptr;
    }
    if (!l->normals)
        vertex_normals_from_triangles(a.dot, npts, a.tri, ntri);

    if (groups != 2) {
        if (!bit.addsurf)
            delete_surface();
        Surface *sp = add_surface(SURFACE_DOTS, a.dot, a.tri, 0.0f, a.val, npts, ntri, 0, ".sld");
        sp->val1 = a.val1;
        if (a.val1)
            value_range(sp->val1, sp->npts, &sp->vmin1, &sp->vmax1);
        return sp;
    }

    // The first part: the points before `second` and the triangles before the first one that
    // uses a point at or after it. The second part's triangles must use only its own points.
    int tsplit = 0;
    while (tsplit < ntri && a.tri[tsplit].p1 < (unsigned)second &&
           a.tri[tsplit].p2 < (unsigned)second && a.tri[tsplit].p3 < (unsigned)second)
        tsplit++;
    for (int t = tsplit; t < ntri; t++)
        if (a.tri[t].p1 < (unsigned)second || a.tri[t].p2 < (unsigned)second ||
            a.tri[t].p3 < (unsigned)second) {
            sld_refused("a triangle joins the surface\nand its partner");
            release(&a);
            return nullptr;
        }
    const char *shrink_points = l->old ? " Can't allocate memory for the first set of points !"
                                       : " Can't reallocate memory for the first set of points !";
    const size_t n2 = (size_t)(npts - second);
    ok = (ntri == tsplit ||
          split_array((void **)&a.tri, (void **)&a.tri2, (size_t)tsplit, (size_t)ntri,
                      sizeof(Triangle), " Can't allocate memory for the second set of triangles !",
                      " Can't reallocate memory for the first set of triangles !"));
    ok = ok && split_array((void **)&a.dot, (void **)&a.dot2, (size_t)second, (size_t)npts,
                           sizeof(Surfdot), " Can't allocate memory for the second set of points !",
                           shrink_points);
    ok = ok && split_array((void **)&a.val, (void **)&a.val_2, (size_t)second, (size_t)npts,
                           sizeof(float), " Can't allocate memory for the values !",
                           " Can't allocate memory for the values !");
    ok = ok && split_array((void **)&a.val1, (void **)&a.val1_2, (size_t)second, (size_t)npts,
                           sizeof(float), " Can't allocate memory for the second values !",
                           " Can't allocate memory for the second values !");
    if (!ok) {
        release(&a);
        return nullptr;
    }
    if (tsplit == 0) {
        mem_free(a.tri);
        a.tri = nullptr;
    }
    for (int t = 0; t < ntri - tsplit; t++) {
        a.tri2[t].p1 -= (unsigned)second;
        a.tri2[t].p2 -= (unsigned)second;
        a.tri2[t].p3 -= (unsigned)second;
    }
    if (!bit.addsurf)
        delete_surface();
    Surface *first = add_surface(SURFACE_ISO, a.dot, a.tri, 0.0f, a.val, second, tsplit, 0, ".sld");
    first->val1 = a.val1;
    Surface *partner =
        add_surface(SURFACE_ISO, a.dot2, a.tri2, 0.0f, a.val_2, (int)n2, ntri - tsplit, 1, ".sld");
    partner->val1 = a.val1_2;
    value_range(first->val1, first->npts, &first->vmin1, &first->vmax1);
    value_range(partner->val1, partner->npts, &partner->vmin1, &partner->vmax1);
    first->second = partner;
    partner->second = first;
    return first;
}

static int read_header(SldInput *sld, int32_t *h, int n)
{
    for (int i = 0; i < n; i++)
        if (!get_int32(sld, &h[i])) {
            sld_refused("the header is cut short");
            return 0;
        }
    return 1;
}

// Both versions: a molecule to hold the surface, the input measured and the `n` header words
// read. 0 after the message.
static int start_sld(SldInput *sld, FILE *file, int32_t *h, int n)
{
    if (!actualmol) {
        logprint("Load a molecule first!");
        update_logs();
        return 0;
    }
    if (!start_input(sld, file)) {
        sld_refused("it can't be measured");
        return 0;
    }
    return read_header(sld, h, n);
}

// Both versions: the header of `n` words read, and the layout begun with its counts of
// triangles and points (words 3 and 4).
static int start_layout(SldInput *sld, FILE *file, int32_t *h, int n, SldLayout *l)
{
    if (!start_sld(sld, file, h, n))
        return 0;
    memset(l, 0, sizeof *l);
    l->ntri = h[3];
    l->npts = h[4];
    return 1;
}

// Both versions: the counts logged, then the layout checked against the header's lengths.
static int announce_layout(SldLayout *l, const int32_t *h, SldInput *sld)
{
    log_printf(" %d dots and %d triangles \n", l->npts, l->ntri);
    update_logs();
    return check_layout(l, h[0], h[1], h[2], sld);
}

Surface *readnewfile(FILE *file, int prop1, int prop2)
{
    // headlen trilen dotlen ntri npts ncon natm nqual t_flag
    SldInput sld;
    int32_t h[9];
    SldLayout l;
    if (!start_layout(&sld, file, h, 9, &l))
        return nullptr;
    l.nqual = h[7];
    l.t_flag = h[8];
    l.normals = l.t_flag & 1;
    l.tag = (l.t_flag & 2) != 0;
    l.choice = l.choice2 = -1;
    if (!announce_layout(&l, h, &sld))
        return nullptr;
    if (l.nqual == 1) {
        unsigned char name[SLD_NAME_LENGTH];
        if (!get_bytes(&sld, name, sizeof name))
            return nullptr; // the names fit: checked above
        name[SLD_NAME_LENGTH - 1] = 0;
        printf(" loading %s\n", (const char *)name);
        l.choice = 0;
    } else if (l.nqual >= 2) {
        // Several properties: only a caller that chose one gets a surface; the others are told
        // what there is to choose from.
        if (prop1 <= 0) {
            std::string text = "choose one of the " + std::to_string(l.nqual) + " properties:";
            for (int q = 0; q < l.nqual; q++) {
                unsigned char name[SLD_NAME_LENGTH];
                if (!get_bytes(&sld, name, sizeof name))
                    return nullptr;
                name[SLD_NAME_LENGTH - 1] = 0;
                for (unsigned char &ch : name)
                    if (ch && (ch < ' ' || ch > '~'))
                        ch = '?';
                text += (q ? ", " : "\n") + std::to_string(q + 1) + " " + (const char *)name;
            }
            showinfobox(text.c_str());
            return nullptr;
        }
        if (!skip_bytes(&sld, (long long)l.nqual * SLD_NAME_LENGTH))
            return nullptr;
        if (prop1 > l.nqual) {
            log_printf("no property %d in the file", prop1);
            update_logs();
            return nullptr;
        }
        l.choice = prop1 - 1;
        if (prop2 > 0 && prop2 <= l.nqual)
            l.choice2 = prop2 - 1;
    }
    Surface *sp = read_sld_data(&sld, &l);
    if (sp && sp->val) {
        value_range(sp->val, sp->npts, &sp->vmin, &sp->vmax);
        sp->texture =
            surface_view_hooks.first_texture ? surface_view_hooks.first_texture() : nullptr;
        sp->texenv = TEXENV_MODULATE;
        sp->textype = TEXTYPE_OBJECT_LINEAR;
    }
    return sp;
}

Surface *readoldfile(FILE *file)
{
    // headlen trilen dotlen ntri npts ncon natm t_flag
    SldInput sld;
    int32_t h[8];
    SldLayout l;
    if (!start_layout(&sld, file, h, 8, &l))
        return nullptr;
    l.old = 1;
    l.t_flag = h[7];
    l.normals = 1;
    l.choice = l.t_flag & 1 ? 0 : -1;
    l.choice2 = -1;
    if (!announce_layout(&l, h, &sld))
        return nullptr;
    return read_sld_data(&sld, &l);
}

void read_sld2(char *sldfile, int prop1, int prop2)
{
    FILE *fp = open_input(sldfile, "rb");
    if (!fp) {
        show_with_path("Can't open %s \n", sldfile);
        return;
    }
    SldInput sld;
    int32_t magic = 0;
    Surface *sp = nullptr;
    if (!start_input(&sld, fp) || !get_int32(&sld, &magic))
        showinfobox("wrong magic number");
    else if (magic == SLD_MAGIC)
        sp = readnewfile(fp, prop1, prop2);
    else if (magic == SLD_MAGIC_OLD)
        sp = readoldfile(fp);
    else
        showinfobox("wrong magic number");
    fclose(fp);
    if (sp)
        exact_volumes(sp);
    post_redisplay();
}

void read_sld(char *sldfile) { read_sld2(sldfile, 0, 0); }

// ---- writers ----

static void put_int32(FILE *fp, int32_t v)
{
    uint32_t u;
    memcpy(&u, &v, 4);
    const unsigned char b[4] = {(unsigned char)(u & 0xff), (unsigned char)(u >> 8 & 0xff),
                                (unsigned char)(u >> 16 & 0xff), (unsigned char)(u >> 24)};
    fwrite(b, 1, 4, fp);
}

static void put_int16(FILE *fp, int16_t v)
{
    uint16_t u;
    memcpy(&u, &v, 2);
    const unsigned char b[2] = {(unsigned char)(u & 0xff), (unsigned char)(u >> 8)};
    fwrite(b, 1, 2, fp);
}

static void put_float(FILE *fp, float f)
{
    int32_t v;
    memcpy(&v, &f, 4);
    put_int32(fp, v);
}

// The dot or SLD file being written: a temporary file beside the target, renamed over it
// only when all of it was written, so a failed write leaves the old file as it was.
static SafeFile output;

static void show_write_failure(const char *what)
{
    char text[4200];
    snprintf(text, sizeof text, "%s %s: %s\n", what, output.target,
             strerror(output.error ? output.error : EIO));
    showinfobox(text);
}

static FILE *open_written(const char *path, const char *mode)
{
    if (!safe_open(&output, path, mode)) {
        show_write_failure("Can't open");
        return nullptr;
    }
    return output.fp;
}

static void close_written(FILE *, const char *)
{
    if (!safe_close(&output))
        show_write_failure("Can't write");
}

static void put_triangles(FILE *fp, const Surface *sp, unsigned int offset)
{
    for (int t = 0; t < sp->ntri; t++) {
        put_int32(fp, (int32_t)(sp->tri[t].p1 + offset));
        put_int32(fp, (int32_t)(sp->tri[t].p2 + offset));
        put_int32(fp, (int32_t)(sp->tri[t].p3 + offset));
    }
}

static void put_points(FILE *fp, const Surface *sp, int tagged, int16_t tag, int nqual)
{
    for (int i = 0; i < sp->npts; i++) {
        for (int k = 0; k < 3; k++)
            put_float(fp, sp->dot[i].v[k]);
        for (int k = 0; k < 3; k++)
            put_float(fp, sp->dot[i].n[k]);
        if (tagged)
            put_int16(fp, tag);
        if (nqual)
            put_float(fp, sp->val[i]);
    }
}

// A surface drawn in the bank of negative partners' colours.
static int partner_coloured(const Surface *s)
{
    return s->matindex - (int)surface_view_hooks.surface_mat_base >= SURFACE_MATERIAL_BANK;
}

// The current surface, or null after "No surface to save!".
static Surface *surface_to_save(void)
{
    if (!actualsurf)
        showinfobox("No surface to save!");
    return actualsurf;
}

void write_sld(char *sldname)
{
    Surface *s = surface_to_save();
    if (!s)
        return;
    FILE *fp = open_written(sldname, "wb");
    if (!fp)
        return;
    Surface *p = s->second && surface_owner(s->second) ? s->second : nullptr;
    // The lobe of the first colour goes first: the reader gives the first part that colour.
    if (p && partner_coloured(s) && !partner_coloured(p)) {
        Surface *first = p;
        p = s;
        s = first;
    }
    Mol *owner = surface_owner(s);
    const int natm = owner ? owner->natoms : (actualmol ? actualmol->natoms : 0);
    const int nqual = s->val && !p ? 1 : 0;
    const int t_flag = p ? 3 : 1;
    const int ntri = s->ntri + (p ? p->ntri : 0);
    const int npts = s->npts + (p ? p->npts : 0);
    const int ncon = npts + ntri - 2;

    put_int32(fp, SLD_MAGIC);
    put_int32(fp, 40 + SLD_NAME_LENGTH * nqual);
    put_int32(fp, SLD_TRIANGLE_LEN);
    put_int32(fp, (p ? 26 : 24) + 4 * nqual);
    put_int32(fp, ntri);
    put_int32(fp, npts);
    put_int32(fp, ncon);
    put_int32(fp, natm);
    put_int32(fp, nqual);
    put_int32(fp, t_flag);
    if (nqual) {
        char name[SLD_NAME_LENGTH] = "qual";
        fwrite(name, 1, sizeof name, fp);
    }
    put_triangles(fp, s, 0);
    if (p)
        put_triangles(fp, p, (unsigned int)s->npts);
    put_points(fp, s, p != nullptr, SLD_TAG_FIRST, nqual);
    if (p)
        put_points(fp, p, 1, SLD_TAG_SECOND, 0);
    fprintf(fp, "\n\n    F I L E         \n\n");
    fprintf(fp, "%8d     atoms\n", natm);
    fprintf(fp, "%8d     dots\n", npts);
    fprintf(fp, "%8d     connections\n", ncon);
    fprintf(fp, "%8d     triangles\n", ntri);
    fprintf(fp, "\n\nGenerated by ORVALIS\n\n");
    close_written(fp, sldname);
}

// The current surface's points as the text file `name`, one line each written by `line` with
// the area per point.
template <class Line> static void write_point_lines(const Surface *sp, char *name, Line line)
{
    FILE *fp = open_written(name, "w");
    if (!fp)
        return;
    const float area = dots_area_per_point();
    for (int i = 0; i < sp->npts; i++)
        line(fp, sp->dot[i].v, area, sp->val ? sp->val[i] : 0.0f);
    close_written(fp, name);
}

void write_ms(char *msname)
{
    const Surface *sp = surface_to_save();
    if (!sp)
        return;
    write_point_lines(sp, msname, [](FILE *fp, const float *v, float area, float) {
        // " %8.3f" is "%9.3f" wherever that fits; a wider number keeps a blank before it,
        // so no two coordinates run together.
        fprintf(fp, "XXX    1   H %8.3f %8.3f %8.3f SC%7.3f\n", v[0], v[1], v[2], area);
    });
}

void write_dots_with_value(char *fn)
{
    const Surface *sp = surface_to_save();
    if (!sp)
        return;
    if (!sp->val) {
        showinfobox("No values on surface points!\nUse \"save ms");
        return;
    }
    write_point_lines(sp, fn, [](FILE *fp, const float *v, float area, float value) {
        fprintf(fp, "%12.6f %12.6f %12.6f %7.3f %12.6f\n", v[0], v[1], v[2], area, value);
    });
}
