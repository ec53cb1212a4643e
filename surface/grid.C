// surface/grid.C: the readers of grid files and the release of a grid. Every reader checks the
// header against the file before it allocates, reads all values into a fresh zero-filled grid,
// and only then replaces (load) or changes (add, subtract) the molecule's grid, so a file that
// fails anywhere leaves the grid, its box and the module state as they were.
#include "surface/grid.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "core/alloc.h"
#include "core/log.h"
#include "core/units.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "surface/cubes.h"
#include "surface/cutplane.h"

float xmin, xmax, ymin, ymax, zmin, zmax;
int nx, ny, nz;
char macu_name[30];
int nMacuPlanes;
MacuHeader cubehead;

static LineReader in;

void reset_grid_globals(void)
{
    xmin = xmax = ymin = ymax = zmin = zmax = 0.0f;
    nx = ny = nz = 0;
    macu_name[0] = '\0';
    nMacuPlanes = 0;
    memset(&cubehead, 0, sizeof cubehead);
}

// What a file's header says about its grid: extents in Angstrom, counts per axis.
struct GridHeader {
    float x1, x2, y1, y2, z1, z2;
    long long n[3];
};

static const char *base_name(const char *path)
{
    const char *slash = strrchr(path, '/');
    const char *back = strrchr(path, '\\');
    if (back && (!slash || back > slash))
        slash = back;
    return slash ? slash + 1 : path;
}

static long long node_count(const GridHeader *h) { return h->n[0] * h->n[1] * h->n[2]; }

// How many numbers of a text grid the rest of the file can hold at most: each takes a digit and
// a blank (the last may lack its blank). A short file claiming a huge grid is read through
// without storing, and refused, before its grid is allocated.
static long long values_left(FILE *fp)
{
    long here = ftell(fp);
    if (here < 0 || fseek(fp, 0, SEEK_END) != 0)
        return -1;
    long end = ftell(fp);
    if (end < 0 || fseek(fp, here, SEEK_SET) != 0)
        return -1;
    return (end - here + 1) / 2;
}

// Counts outside 2 ... 32767 would divide by zero or not fit the box; refused before anything
// is allocated.
static int counts_acceptable(const GridHeader *h)
{
    for (int a = 0; a < 3; a++) {
        if (h->n[a] < GRID_MIN_COUNT || h->n[a] > GRID_MAX_COUNT) {
            char text[160];
            snprintf(text, sizeof text,
                     "bad grid size %lld x %lld x %lld\n(2 to %d nodes per axis)", h->n[0], h->n[1],
                     h->n[2], GRID_MAX_COUNT);
            showinfobox(text);
            return 0;
        }
    }
    const float ext[6] = {h->x1, h->x2, h->y1, h->y2, h->z1, h->z2};
    for (int a = 0; a < 3; a++) {
        if (!std::isfinite(ext[2 * a]) || !std::isfinite(ext[2 * a + 1]) ||
            ext[2 * a] == ext[2 * a + 1]) {
            showinfobox("bad grid extent:\nthe lattice spacing is 0 or not a number");
            return 0;
        }
    }
    return 1;
}

// Add and subtract need a grid of the current molecule to change.
static int grid_to_change(Mol *mol, int mode)
{
    if (mode == GRID_LOAD)
        return 1;
    if (!mol->got_macufile || !mol->cube_value) {
        showinfobox("no grid to add to or subtract from:\nload one first");
        return 0;
    }
    return 1;
}

// The molecule whose grid a file read in `mode` loads or changes: nullptr, with the reason
// logged (`no_molecule`) or shown, when there is none or add and subtract find no grid.
static Mol *grid_molecule(const char *no_molecule, int mode)
{
    Mol *mol = actualmol;
    if (!mol) {
        logprint(no_molecule);
        update_logs();
        return nullptr;
    }
    return grid_to_change(mol, mode) ? mol : nullptr;
}

static void show_cannot_open(const char *fname)
{
    char text[ORVALIS_PATH_MAX + 32];
    snprintf(text, sizeof text, "can't open %s \n", fname);
    showinfobox(text);
}

static int counts_correspond(Mol *mol, int mode, const GridHeader *h, const char *message)
{
    if (mode == GRID_LOAD)
        return 1;
    if (h->n[0] != mol->box.nx || h->n[1] != mol->box.ny || h->n[2] != mol->box.nz) {
        showinfobox(message);
        return 0;
    }
    return 1;
}

static void log_header(const char *fname, const GridHeader *h)
{
    logprint("");
    logprint(base_name(fname));
    logprint("xmin =  ymin =  zmin =");
    log_printf("%6.2f  %6.2f  %6.2f", h->x1, h->y1, h->z1);
    logprint("xmax =  ymax =  zmax =");
    log_printf("%6.2f  %6.2f  %6.2f", h->x2, h->y2, h->z2);
    log_printf("nx = %3d  ny = %3d  nz = %3d", (int)h->n[0], (int)h->n[1], (int)h->n[2]);
}

// Asks for huge pages under a large grid: it then faults in per 2 MB instead of per 4 KB page,
// which takes most of the time of reading a large grid file otherwise. A hint only.
static void prefer_huge_pages(void *block, size_t size)
{
#ifdef MADV_HUGEPAGE
    const uintptr_t huge = (uintptr_t)2 << 20;
    const uintptr_t first = ((uintptr_t)block + huge - 1) & ~(huge - 1),
                    end = ((uintptr_t)block + size) & ~(huge - 1);
    if (end > first)
        madvise((void *)first, end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

// A grid of the header's size, zero-filled unless the reader fills every value itself; null
// after the message.
static float ***new_grid(const GridHeader *h, int mode, bool zero = true)
{
    // Only now: a file too short for its counts is told so first.
    if (const char *why = grid_size_refusal(h->n, 1)) {
        showinfobox(why);
        return nullptr;
    }
    float ***values = (float ***)alloc_3D((int)h->n[0], (int)h->n[1], (int)h->n[2], sizeof(float));
    if (!values) {
        showinfobox(mode == GRID_LOAD ? " can't allocate enough memory for the cube-values\n"
                                      : " can't allocate enough memory for the dummy plane\n");
        return nullptr;
    }
    prefer_huge_pages(values[0][0], (size_t)node_count(h) * sizeof(float));
    if (zero)
        memset(values[0][0], 0, (size_t)node_count(h) * sizeof(float));
    return values;
}

// The range and sum of a grid's values, added plane by plane.
struct GridStats {
    float lo, hi;
    double sum;
};

static GridStats first_stats(const float *v) { return GridStats{v[0], v[0], 0.0}; }

// Adds the n values of one plane: eight running sums and ranges, one per node modulo eight, in
// vectors of four, so that the additions don't wait on each other (a grid of 512^3 nodes takes
// a fifth of the time of one run); the range is the same as in one run, the sum as close.
static void add_plane_stats(GridStats *st, const float *v, long long n)
{
    typedef float Float4 __attribute__((vector_size(16)));
    typedef double Double2 __attribute__((vector_size(16)));
    const int LANES = 8;
    Float4 low0 = {st->lo, st->lo, st->lo, st->lo}, low1 = low0;
    Float4 high0 = {st->hi, st->hi, st->hi, st->hi}, high1 = high0;
    Double2 sum0 = {0.0, 0.0}, sum1 = sum0, sum2 = sum0, sum3 = sum0;
    long long i = 0;
    for (; i + LANES <= n; i += LANES) {
        Float4 x0, x1;
        memcpy(&x0, v + i, sizeof x0);
        memcpy(&x1, v + i + 4, sizeof x1);
        low0 = x0 < low0 ? x0 : low0;
        low1 = x1 < low1 ? x1 : low1;
        high0 = x0 > high0 ? x0 : high0;
        high1 = x1 > high1 ? x1 : high1;
        sum0 += Double2{x0[0], x0[1]};
        sum1 += Double2{x0[2], x0[3]};
        sum2 += Double2{x1[0], x1[1]};
        sum3 += Double2{x1[2], x1[3]};
    }
    const Float4 low[2] = {low0, low1}, high[2] = {high0, high1};
    const Double2 part[4] = {sum0, sum1, sum2, sum3};
    float lows[LANES], highs[LANES];
    double sums[LANES];
    memcpy(lows, low, sizeof lows);
    memcpy(highs, high, sizeof highs);
    memcpy(sums, part, sizeof sums);
    double sum = 0.0;
    for (int l = 0; l < LANES; l++) {
        if (lows[l] < st->lo)
            st->lo = lows[l];
        if (highs[l] > st->hi)
            st->hi = highs[l];
        sum += sums[l];
    }
    for (; i < n; i++) {
        if (v[i] < st->lo)
            st->lo = v[i];
        if (v[i] > st->hi)
            st->hi = v[i];
        sum += v[i];
    }
    st->sum += sum;
}

// Common steps after every successful read: value range, plane indices, cut plane, volume
// integral, panels. `known`: the range and sum the reader added up as it read.
static void finish_read(Mol *mol, const GridStats *known = nullptr)
{
    const long long plane = (long long)nx * ny;
    GridStats st;
    if (known) {
        st = *known;
    } else {
        st = first_stats(mol->cube_value[0][0]);
        for (int k = 0; k < nz; k++)
            add_plane_stats(&st, mol->cube_value[k][0], plane);
    }
    float lo = st.lo, hi = st.hi;
    const double sum = st.sum;
    if (lo > -1e-06f && lo < 1e-06f)
        lo = 0.0f;
    if (hi > -1e-06f && hi < 1e-06f)
        hi = 0.0f;
    cubemin = mol->cubemin = lo;
    cubemax = mol->cubemax = hi;
    mol->got_macufile = 1;
    cutoff = mol->cutoff = 0.0f;
    mol->plane_iz = nz / 2;
    mol->plane_iy = ny / 2;
    mol->plane_ix = nx / 2;
    free_cutplane(mol->plane);
    mol->plane = nullptr;
    init_cutplane(mol);
    double dv = ((xmax - xmin) * ANGSTROM_TO_BOHR_F / (nx - 1)) *
                ((ymax - ymin) * ANGSTROM_TO_BOHR_F / (ny - 1)) *
                ((zmax - zmin) * ANGSTROM_TO_BOHR_F / (nz - 1));
    logprint("sum of voxel contributions");
    log_printf(" (a.u.) = %f", sum * dv);
    update_logs();
    refresh_panels();
}

// The values read are whole: they become the grid (load) or change it (add, subtract); the
// header then describes the molecule's grid and the module state.
static void install_grid(Mol *mol, int mode, float ***values, const GridHeader *h,
                         const char *fname, const GridStats *known = nullptr)
{
    const long long total = node_count(h);
    if (mode == GRID_LOAD) {
        free_3D(mol);
        mol->cube_value = values;
    } else {
        float *dst = mol->cube_value[0][0];
        const float *src = values[0][0];
        if (mode == GRID_ADD)
            for (long long i = 0; i < total; i++)
                dst[i] += src[i];
        else
            for (long long i = 0; i < total; i++)
                dst[i] -= src[i];
        free_array3d(values, (int)h->n[2]);
    }
    mol->box.x1 = xmin = h->x1;
    mol->box.x2 = xmax = h->x2;
    mol->box.y1 = ymin = h->y1;
    mol->box.y2 = ymax = h->y2;
    mol->box.z1 = zmin = h->z1;
    mol->box.z2 = zmax = h->z2;
    mol->box.nx = (short)(nx = (int)h->n[0]);
    mol->box.ny = (short)(ny = (int)h->n[1]);
    mol->box.nz = (short)(nz = (int)h->n[2]);
    nMacuPlanes = nz;
    copy_text(macu_name, sizeof macu_name, base_name(fname));
    finish_read(mol, mode == GRID_LOAD ? known : nullptr);
}

int load_grid_values(const float *extent, const int *counts, const float *values, const char *name)
{
    Mol *mol = grid_molecule("load_grid_values: no molecule loaded", GRID_LOAD);
    if (!mol)
        return 0;
    GridHeader h = {extent[0],
                    extent[1],
                    extent[2],
                    extent[3],
                    extent[4],
                    extent[5],
                    {counts[0], counts[1], counts[2]}};
    if (!counts_acceptable(&h))
        return 0;
    float ***grid = new_grid(&h, GRID_LOAD);
    if (!grid)
        return 0;
    memcpy(grid[0][0], values, (size_t)node_count(&h) * sizeof(float));
    install_grid(mol, GRID_LOAD, grid, &h, name ? name : "");
    return 1;
}

void free_3D(Mol *mp)
{
    if (!mp)
        return;
    free_grid(mp);
    release_cubes_work();
    macu_name[0] = '\0';
    cutoff = cubemax = cubemin = 0.0f;
    refresh_panels();
}

// ---- .macu files ----

static uint32_t le_word(const unsigned char *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

static float le_float(const unsigned char *b)
{
    uint32_t w = le_word(b);
    float f;
    memcpy(&f, &w, sizeof f);
    return f;
}

// The planes of the file, each added to `st` while it is still in the cache.
static int macu_values(FILE *fp, float ***values, const GridHeader *h, GridStats *st)
{
    const size_t plane = (size_t)(h->n[0] * h->n[1]);
    unsigned char word[4];
    for (int k = 0; k < (int)h->n[2]; k++) {
        float *dst = values[k][0];
        if (fread(word, 1, 4, fp) != 4 || fread(dst, sizeof(float), plane, fp) != plane ||
            fread(word, 1, 4, fp) != 4)
            return 0;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        for (size_t i = 0; i < plane; i++)
            dst[i] = le_float((const unsigned char *)&dst[i]);
#endif
        if (k == 0)
            *st = first_stats(dst);
        add_plane_stats(st, dst, (long long)plane);
    }
    return 1;
}

static int macu_body(FILE *fp, Mol *mol, const char *fname, int mode)
{
    unsigned char head[44];
    size_t got = fread(head, 1, sizeof head, fp);
    if (got < 4 || (int32_t)le_word(head) != MACU_MAGIC) {
        showinfobox("wrong magic number!");
        return 0;
    }
    if (got < sizeof head) {
        showinfobox("macu-file too short for its header");
        return 0;
    }
    float *ext = &cubehead.xmin;
    for (int i = 0; i < 6; i++)
        ext[i] = le_float(head + 4 + 4 * i);
    cubehead.nx = (int32_t)le_word(head + 28);
    cubehead.ny = (int32_t)le_word(head + 32);
    cubehead.nz = (int32_t)le_word(head + 36);
    cubehead.len = (int32_t)le_word(head + 40);
    GridHeader h = {cubehead.xmin,
                    cubehead.xmax,
                    cubehead.ymin,
                    cubehead.ymax,
                    cubehead.zmin,
                    cubehead.zmax,
                    {cubehead.nx, cubehead.ny, cubehead.nz}};
    if (!counts_correspond(mol, mode, &h, "The two macu-files don't correspond!"))
        return 0;
    if (!counts_acceptable(&h))
        return 0;
    // The counts fix the file's size; a file of another size is not what its header says.
    long long expected = 44 + h.n[2] * (8 + 4 * h.n[0] * h.n[1]);
    if (fseek(fp, 0, SEEK_END) != 0 || ftell(fp) != expected || fseek(fp, 44, SEEK_SET) != 0) {
        char text[160];
        snprintf(text, sizeof text, "macu-file of wrong size:\n%lld bytes expected", expected);
        showinfobox(text);
        return 0;
    }
    log_header(fname, &h);
    float ***values = new_grid(&h, mode, false); // every plane is read or the grid dropped
    if (!values)
        return 0;
    GridStats st;
    if (!macu_values(fp, values, &h, &st)) {
        free_array3d(values, (int)h.n[2]);
        showinfobox("can't read the values of the macu-file");
        return 0;
    }
    install_grid(mol, mode, values, &h, fname, &st);
    return 1;
}

int readmacu(const char *fname, int mode)
{
    Mol *mol = grid_molecule("readmacu : no molecule loaded", mode);
    if (!mol)
        return 0;
    FILE *fp = open_input(fname, "rb");
    if (!fp) {
        show_cannot_open(fname);
        return 0;
    }
    int ok = macu_body(fp, mol, fname, mode);
    fclose(fp);
    return ok;
}

// ---- Gaussian cube files ----

// "count x y z" as in a cube header; 1 when all four fields convert.
static int count_line(const char *line, long long *count, float v[3])
{
    char *end;
    errno = 0;
    *count = strtoll(line, &end, 10);
    // A count past the range of long long is no count (and its negation would overflow).
    if (end == line || errno == ERANGE)
        return 0;
    for (int i = 0; i < 3; i++) {
        const char *start = end;
        v[i] = strtof(start, &end);
        if (end == start)
            return 0;
    }
    return 1;
}

static void bad_cube(const char *what)
{
    char text[120];
    snprintf(text, sizeof text, "can't read the cube-file:\n%s", what);
    showinfobox(text);
}

static int gcube_header(GridHeader *h, int *orbital)
{
    long long natoms;
    float origin[3], axis[3][3];
    if (!read_line(&in) || !read_line(&in) || !read_line(&in) ||
        !count_line(in.line, &natoms, origin)) {
        bad_cube("no atom count and origin");
        return 0;
    }
    // An optional fifth number counts the values per node (a gradient cube has 4).
    long long ignored;
    float ignored_origin[3];
    int values_per_node = 1;
    if (sscanf(in.line, "%lld %f %f %f %d", &ignored, &ignored_origin[0], &ignored_origin[1],
               &ignored_origin[2], &values_per_node) == 5 &&
        values_per_node != 1) {
        showinfobox("cube-file with several values per point:\nonly one value per point can be "
                    "read");
        return 0;
    }
    *orbital = natoms < 0;
    bool angstrom = false;
    for (int a = 0; a < 3; a++) {
        if (!read_line(&in) || !count_line(in.line, &h->n[a], axis[a])) {
            bad_cube("no axis line");
            return 0;
        }
        // A negative count gives the axis in Angstrom.
        if (h->n[a] < 0) {
            h->n[a] = -h->n[a];
            angstrom = true;
        }
    }
    for (int a = 0; a < 3; a++) {
        for (int b = 0; b < 3; b++) {
            if (b != a && std::fabs(axis[a][b]) > 1e-6f * std::fabs(axis[a][a])) {
                showinfobox("cube-file axes not along x, y and z:\nonly axis-aligned grids "
                            "can be read");
                return 0;
            }
        }
    }
    const float unit = angstrom ? 1.0f : BOHR_TO_ANGSTROM_F;
    float far[3];
    for (int a = 0; a < 3; a++)
        far[a] = origin[a] + (float)(h->n[a] - 1) * axis[a][a];
    h->x1 = origin[0] * unit;
    h->x2 = far[0] * unit;
    h->y1 = origin[1] * unit;
    h->y2 = far[1] * unit;
    h->z1 = origin[2] * unit;
    h->z2 = far[2] * unit;
    if (natoms < 0)
        natoms = -natoms;
    for (long long i = 0; i < natoms; i++) {
        if (!read_line(&in)) {
            bad_cube("fewer atoms than announced");
            return 0;
        }
    }
    return 1;
}

// The values follow with z fastest, then y, then x; a line ends where a number does not
// convert. Numbers past the last node land on it again. 0 when the file holds too few.
static int gcube_values(float ***values, const GridHeader *h)
{
    const long long total = node_count(h);
    const int cx = (int)h->n[0], cy = (int)h->n[1], cz = (int)h->n[2];
    int ix = 0, iy = 0, iz = 0;
    long long count = 0;
    float *v = values ? values[0][0] : nullptr; // null: count only
    float value;
    for (;;) {
        int got = fscanf(reader_file(&in), "%f", &value);
        if (got == EOF)
            break;
        if (got == 0) {
            int c;
            while ((c = fgetc(reader_file(&in))) != EOF && c != '\n')
                ;
            if (c == EOF)
                break;
            continue;
        }
        if (v)
            v[((long long)iz * cy + iy) * cx + ix] = value;
        count++;
        if (iz < cz - 1) {
            iz++;
        } else if (iy < cy - 1) {
            iy++;
            iz = 0;
        } else if (ix < cx - 1) {
            ix++;
            iy = iz = 0;
        }
    }
    if (count < total) {
        char text[120];
        snprintf(text, sizeof text, "can't read the cube-file:\n%lld values of %lld", count, total);
        showinfobox(text);
        return 0;
    }
    return 1;
}

static int gcube_body(Mol *mol, const char *fname, int mode)
{
    GridHeader h;
    int orbital = 0;
    in.width = 132;
    if (!gcube_header(&h, &orbital))
        return 0;
    if (!counts_correspond(mol, mode, &h, "The two gcube-files don't correspond!"))
        return 0;
    if (!counts_acceptable(&h))
        return 0;
    if (orbital) {
        int norb = 0, number = 0;
        if (!read_line(&in) || sscanf(in.line, "%d%d", &norb, &number) != 2) {
            bad_cube("no orbital line");
            return 0;
        }
        if (norb > 1) {
            showinfobox("Can do only one orbital at a time");
            return 0;
        }
        log_printf(" this is orbital number %d\n", number);
    }
    // A file too short for its counts is counted through before anything is allocated.
    const long long fit = values_left(reader_file(&in));
    if (fit >= 0 && fit < node_count(&h)) {
        long values_start = ftell(reader_file(&in));
        if (!gcube_values(nullptr, &h) || fseek(reader_file(&in), values_start, SEEK_SET) != 0)
            return 0;
    }
    log_header(fname, &h);
    float ***values = new_grid(&h, mode);
    if (!values)
        return 0;
    if (!gcube_values(values, &h)) {
        free_array3d(values, (int)h.n[2]);
        return 0;
    }
    install_grid(mol, mode, values, &h, fname);
    return 1;
}

int read_gcube(const char *fname, int mode)
{
    Mol *mol = grid_molecule("readgcube: no molecule loaded", mode);
    if (!mol)
        return 0;
    if (!open_reader(&in, fname)) {
        show_cannot_open(fname);
        return 0;
    }
    int ok = gcube_body(mol, fname, mode);
    close_reader(&in);
    return ok;
}

// ---- ADF TAPE41 text dumps ----

static char *find_string_t41(const char *pattern) { return find_line(&in, pattern); }

static int getIntValue(const char *label, long long *value)
{
    if (!find_string_t41(label)) {
        fprintf(stderr, "can't find %s\n", label);
        return 0;
    }
    if (!read_line(&in) || !read_line(&in)) {
        fprintf(stderr, "can't find %s\n", label);
        return 0;
    }
    char *end;
    errno = 0;
    *value = strtoll(in.line, &end, 10);
    if (end == in.line) {
        fprintf(stderr, "can't find %s\n", label);
        return 0;
    }
    // A count of points: beyond these no grid is held, and n - 1 stays in range.
    if (errno == ERANGE || *value < 1 || *value > INT32_MAX) {
        fprintf(stderr, "%s out of range\n", label);
        return 0;
    }
    return 1;
}

// Component `axis` of the vector on the line two lines below `label`.
static int t41_vector(const char *label, int axis, float *value, const char *missing)
{
    if (find_string_t41(label) && read_line(&in) && read_line(&in)) {
        const char *p = in.line;
        int converted = 0;
        for (int i = 0; i <= axis; i++) {
            char *end;
            *value = strtof(p, &end);
            if (end == p)
                break;
            p = end;
            converted++;
        }
        if (converted == axis + 1)
            return 1;
    }
    showinfobox(missing);
    return 0;
}

static int t41_header(GridHeader *h)
{
    float origin[3], step[3];
    if (!find_string_t41("Start_point") || !read_line(&in) || !read_line(&in) ||
        sscanf(in.line, "%f%f%f", &origin[0], &origin[1], &origin[2]) != 3) {
        showinfobox("can't find start-point\n");
        return 0;
    }
    if (!getIntValue("nr of points x", &h->n[0]) || !getIntValue("nr of points y", &h->n[1]) ||
        !getIntValue("nr of points z", &h->n[2]))
        return 0;
    if (!t41_vector("x-vector", 0, &step[0], "can't find x-vector\n") ||
        !t41_vector("y-vector", 1, &step[1], "can't find y-vector\n") ||
        !t41_vector("z-vector", 2, &step[2], "can't find z-vector\n"))
        return 0;
    float ext[6];
    for (int a = 0; a < 3; a++) {
        ext[2 * a] = origin[a] * BOHR_TO_ANGSTROM_F;
        ext[2 * a + 1] = (origin[a] + (float)(h->n[a] - 1) * step[a]) * BOHR_TO_ANGSTROM_F;
    }
    h->x1 = ext[0];
    h->x2 = ext[1];
    h->y1 = ext[2];
    h->y2 = ext[3];
    h->z1 = ext[4];
    h->z2 = ext[5];
    return 1;
}

// Values x fastest, then y, then z; from two streams (alpha and beta densities) when `beta`
// is open, combined as their sum or, for the spin, their difference.
static int t41_values(float ***values, const GridHeader *h, FILE *beta, bool spin)
{
    const int cx = (int)h->n[0], cy = (int)h->n[1], cz = (int)h->n[2];
    for (int iz = 0; iz < cz; iz++) {
        for (int iy = 0; iy < cy; iy++) {
            float *row = values ? values[iz][iy] : nullptr; // null: read through only
            for (int ix = 0; ix < cx; ix++) {
                float a = 0.0f, b = 0.0f;
                if (fscanf(reader_file(&in), "%f", &a) != 1 ||
                    (beta && fscanf(beta, "%f", &b) != 1)) {
                    char text[80];
                    snprintf(text, sizeof text, "can't read value %d in plane %d\n", iy, iz);
                    showinfobox(text);
                    return 0;
                }
                if (row)
                    row[ix] = beta ? (spin ? a - b : a + b) : a;
            }
        }
    }
    return 1;
}

static int t41_body(Mol *mol, const char *fname, int mode, const char *content)
{
    GridHeader h;
    if (!t41_header(&h))
        return 0;
    if (!counts_correspond(mol, mode, &h, "The two t41-files don't correspond!"))
        return 0;
    if (!counts_acceptable(&h))
        return 0;
    log_header(fname, &h);
    logprint("");
    logprint("reading");
    logprint(content);
    bool spin = strstr(content, "Spin") != nullptr;
    char pattern[40];
    snprintf(pattern, sizeof pattern, "%s ", spin ? "Density" : content);
    bool density = strstr(pattern, "Density") != nullptr;
    // An unrestricted dump names its densities Density_A and Density_B.
    bool found = false;
    while (read_line(&in)) {
        if (strstr(in.line, pattern) || (density && strstr(in.line, "Density_A"))) {
            found = true;
            break;
        }
    }
    if (!found) {
        showinfobox("can't find Density\n");
        return 0;
    }
    FILE *beta = nullptr;
    if (!density) {
        find_last_line(&in, pattern);
        read_line(&in);
        read_line(&in);
    } else if (strstr(in.line, "Density_A")) {
        read_line(&in);
        long alpha = ftell(reader_file(&in));
        if (!find_string_t41("Density_B") || !read_line(&in)) {
            showinfobox("can't find Density\n");
            return 0;
        }
        long start_beta = ftell(reader_file(&in));
        beta = open_input(fname, "r");
        if (!beta || fseek(beta, start_beta, SEEK_SET) != 0 ||
            fseek(reader_file(&in), alpha, SEEK_SET)) {
            if (beta)
                fclose(beta);
            fprintf(stderr, "can't open %s a second time\n", fname);
            return 0;
        }
    } else {
        read_line(&in);
    }
    // A dump too short for its counts is read through before anything is allocated.
    const long long fit = values_left(reader_file(&in));
    if (fit >= 0 && fit < node_count(&h)) {
        long alpha_start = ftell(reader_file(&in)), beta_start = beta ? ftell(beta) : 0;
        if (!t41_values(nullptr, &h, beta, spin) ||
            fseek(reader_file(&in), alpha_start, SEEK_SET) != 0 ||
            (beta && fseek(beta, beta_start, SEEK_SET) != 0)) {
            if (beta)
                fclose(beta);
            return 0;
        }
    }
    float ***values = new_grid(&h, mode);
    int ok = values && t41_values(values, &h, beta, spin);
    if (beta)
        fclose(beta);
    if (!ok) {
        free_array3d(values, (int)h.n[2]);
        return 0;
    }
    install_grid(mol, mode, values, &h, fname);
    return 1;
}

int read_t41(const char *fname, int mode, const char *content)
{
    Mol *mol = grid_molecule("read_t41: no molecule loaded", mode);
    if (!mol)
        return 0;
    if (!open_reader(&in, fname)) {
        show_cannot_open(fname);
        return 0;
    }
    int ok = t41_body(mol, fname, mode, content);
    close_reader(&in);
    return ok;
}
