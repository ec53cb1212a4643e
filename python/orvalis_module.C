// python/orvalis_module.C: the Python module `orvalis`: the readers, the evaluation of orbitals,
// densities and the potential at points and on lattices, grid files and isosurfaces of the model
// side. The model keeps program-wide state (the molecule list, the current molecule, the
// orbital and density selections): every call that touches it holds `model_lock`, taken only
// after the interpreter lock is released, and every evaluation makes its own molecule current
// first. A Molecule owns its record, which stays in the molecule list until the last Python
// reference to it goes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/box.h"
#include "core/codes.h"
#include "core/element.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/dispatch.h"
#include "io/readers.h"
#include "qc/basis.h"
#include "qc/calc.h"
#include "qc/esp.h"
#include "qc/evaluate.h"
#include "qc/fastgrid.h"
#include "qc/shells.h"
#include "surface/cubes.h"
#include "surface/grid.h"

namespace py = pybind11;

namespace
{

std::mutex model_lock;

// Information-box texts shown while the lock is held, instead of the error stream.
std::vector<std::string> messages;
void collect_message(const char *text) { messages.push_back(text ? text : ""); }

// Runs `f` with the interpreter lock released and the model lock held, the information box
// collecting its texts; returns what it returns.
template <class F> auto with_model(F f) -> decltype(f())
{
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> hold(model_lock);
    messages.clear();
    void (*before)(const char *) = view_hooks.showinfobox;
    view_hooks.showinfobox = collect_message;
    struct Restore {
        void (*hook)(const char *);
        ~Restore()
        {
            view_hooks.showinfobox = hook;
            // The record of messages would otherwise grow with every call of a long session.
            clear_recorded_messages();
        }
    } restore{before};
    return f();
}

std::string joined_messages(const char *otherwise)
{
    std::string text;
    for (const std::string &m : messages) {
        if (!text.empty())
            text += "\n";
        text += m;
    }
    return text.empty() ? std::string(otherwise) : text;
}

struct ReadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A molecule record of the list, released with the last reference.
struct MolHandle {
    Mol *mol = nullptr;
    std::vector<std::vector<float>> steps; // the trajectory or optimisation, copied at read
    ~MolHandle()
    {
        if (!mol)
            return;
        auto release = [this] {
            std::lock_guard<std::mutex> hold(model_lock);
            Mol *current = actualmol;
            free_mol(mol);
            if (current != mol)
                actualmol = current;
        };
        if (Py_IsInitialized() && PyGILState_Check()) {
            py::gil_scoped_release unlocked;
            release();
        } else {
            release();
        }
    }
};
using MolPtr = std::shared_ptr<MolHandle>;

py::array_t<double> array_2d(const std::vector<double> &v, size_t rows, size_t columns)
{
    py::array_t<double> a({rows, columns});
    if (!v.empty())
        memcpy(a.mutable_data(), v.data(), v.size() * sizeof(double));
    return a;
}

template <class T> py::array_t<T> array_1d(const std::vector<T> &v)
{
    py::array_t<T> a(v.size());
    if (!v.empty())
        memcpy(a.mutable_data(), v.data(), v.size() * sizeof(T));
    return a;
}

// ---- choosing the reader ----

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// Words that name the program in its output, for extensions several programs share.
struct Marker {
    int code;
    const char *word;
};
const Marker markers[] = {{LOAD_GAUSSIAN, "Gaussian, Inc."},
                          {LOAD_GAMESS, "GAMESS"},
                          {LOAD_GAMESS, "Firefly"},
                          {LOAD_ADF, "Amsterdam Density Functional"},
                          {LOAD_ADF, "SCM"},
                          {LOAD_HONDO, "HONDO"},
                          {LOAD_ZINDO, "ZINDO"},
                          {LOAD_PRDDO, "PRDDO"}};

// The load code for `type` (an option name without its dash) or, without one, for the
// extension of `path`; throws ValueError when none fits.
int choose_reader(const std::string &path, const std::string &type, int *format)
{
    *format = -1;
    if (!type.empty()) {
        int code = load_code_for_option(("-" + type).c_str(), format);
        if (!code)
            throw py::value_error("unknown file type \"" + type +
                                  "\": give a file-type option of orvalis-cli without its dash");
        return code;
    }
    int count = 0;
    const FileType *rows = file_types(&count);
    std::vector<int> candidates;
    const std::string name = lower(path);
    for (int i = 0; i < count; i++) {
        if (rows[i].molecule != NEW_MOLECULE || !rows[i].ext || !rows[i].options[0].names)
            continue;
        for (const char **e = rows[i].ext; *e; e++)
            if (ends_with(name, *e)) {
                candidates.push_back(rows[i].code);
                break;
            }
    }
    if (candidates.empty())
        throw py::value_error("can't tell the file type of " + path +
                              " from its extension: give type=");
    if (candidates.size() == 1)
        return candidates[0];
    // Several programs write this extension: the first that names itself near the start.
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp) {
        std::string head(1 << 16, '\0');
        head.resize(fread(&head[0], 1, head.size(), fp));
        fclose(fp);
        size_t best = std::string::npos;
        int code = 0;
        for (const Marker &m : markers) {
            size_t at = head.find(m.word);
            bool offered = false;
            for (int c : candidates)
                offered |= c == m.code;
            if (offered && at < best) {
                best = at;
                code = m.code;
            }
        }
        if (code)
            return code;
    }
    return candidates[0];
}

// ---- reading ----

std::vector<MolPtr> read_file(const std::string &path, const std::string &type)
{
    int format = -1;
    int code = choose_reader(path, type, &format);
    const FileType *row = find_file_type(code);
    if (row && row->molecule != NEW_MOLECULE)
        throw py::value_error("files of type \"" + type +
                              "\" add to a molecule read before; they are not read alone");
    if (path.size() >= sizeof filename)
        throw py::value_error("file name too long (199 characters at most)");
    std::vector<MolPtr> out;
    std::string failure;
    with_model([&] {
        std::set<Mol *> before;
        for (Mol *m = firstmol; m; m = m->next)
            before.insert(m);
        if (format >= 0)
            xyzformat = format;
        snprintf(filename, sizeof filename, "%s", path.c_str());
        if (!run_molecule_reader(code, filename)) {
            failure = path + ": files of this type are not readable in this version";
            return;
        }
        for (Mol *m = firstmol; m; m = m->next) {
            if (before.count(m))
                continue;
            auto handle = std::make_shared<MolHandle>();
            handle->mol = m;
            if (dynamics.molecule == m && dynamics.trajectory)
                for (long s = 0; s < dynamics.ntotalsteps; s++) {
                    std::vector<float> step((size_t)m->natoms * 3);
                    for (int a = 0; a < m->natoms; a++) {
                        step[3 * a] = dynamics.trajectory[s][a].x;
                        step[3 * a + 1] = dynamics.trajectory[s][a].y;
                        step[3 * a + 2] = dynamics.trajectory[s][a].z;
                    }
                    handle->steps.push_back(step);
                }
            out.push_back(handle);
        }
        if (out.empty())
            failure = joined_messages(("no molecule read from " + path).c_str());
    });
    if (!failure.empty())
        throw ReadFailure(failure);
    return out;
}

// ---- what is evaluated ----

struct Selection {
    int key = 0;
    long number = 0; // orbital number as the file numbers them
    bool beta = false;
    int source = DS_COEFFICIENTS;
    std::string title;
};

Selection select(const MolPtr &m, const std::string &what, py::object index,
                 const std::string &spin, const std::string &source)
{
    Selection s;
    Mol *mol = m->mol;
    if (what == "orbital")
        s.key = CALC_ORBITAL;
    else if (what == "density")
        s.key = CALC_DENSITY;
    else if (what == "spin")
        s.key = CALC_SPIN;
    else if (what == "mep")
        s.key = CALC_MEP;
    else if (what == "esp")
        s.key = CALC_ESP;
    else
        throw py::value_error("what= takes \"orbital\", \"density\", \"spin\", \"mep\" or \"esp\"");
    if (spin != "alpha" && spin != "beta")
        throw py::value_error("spin= takes \"alpha\" or \"beta\"");
    s.beta = spin == "beta";
    if (s.beta && s.key != CALC_ORBITAL)
        throw py::value_error("spin=\"beta\" applies to orbitals only");
    if (source == "coefficients")
        s.source = DS_COEFFICIENTS;
    else if (source == "matrix")
        s.source = DS_DENSITY_MATRIX;
    else
        throw py::value_error("datasource= takes \"coefficients\" or \"matrix\"");
    // The exact potential says itself what it misses.
    if (s.key != CALC_MEP && s.key != CALC_ESP &&
        (mol->nBasisFunctions <= 0 || !mol->alphaOrbital || mol->nMolecularOrbitals <= 0))
        throw py::value_error("the file gives no basis set and orbitals");
    s.title = what;
    if (s.key == CALC_ORBITAL) {
        if (s.beta && !mol->betaOrbital)
            throw py::value_error("the file has no beta orbitals");
        const MolecularOrbital *set = s.beta ? mol->betaOrbital : mol->alphaOrbital;
        if (index.is_none()) {
            int homo = homo_index(set, mol->nMolecularOrbitals);
            if (homo < 0)
                throw py::value_error("no occupied orbital: give index=");
            s.number = homo + mol->firstOrbital;
        } else {
            s.number = index.cast<long>();
        }
        long i = s.number - mol->firstOrbital;
        if (i < 0 || i >= mol->nMolecularOrbitals)
            throw py::index_error("orbital " + std::to_string(s.number) +
                                  " is not held; the file has " +
                                  std::to_string(mol->firstOrbital) + " to " +
                                  std::to_string(mol->firstOrbital + mol->nMolecularOrbitals - 1));
        s.title = std::string(s.beta ? "beta" : "alpha") + " orbital " + std::to_string(s.number);
    }
    return s;
}

// Makes the selection current for the molecule (model lock held).
void make_current(const MolPtr &m, const Selection &s)
{
    actualmol = m->mol;
    datasource = s.source;
    molOrb = nullptr;
    if (s.key == CALC_ORBITAL) {
        long i = s.number - m->mol->firstOrbital;
        molOrb = s.beta ? &m->mol->betaOrbital[i] : &m->mol->alphaOrbital[i];
    }
}

// The axes of `p` (k points, x y z each, rounded to single precision as the evaluators take
// them) when the points are the nodes of a lattice in the order of a C array (nx, ny, nz):
// x slowest, z fastest.
bool lattice_axes(const double *p, size_t k, std::vector<float> axis[3])
{
    if (k < 8)
        return false;
    auto at = [p](size_t i, int a) { return (float)p[3 * i + a]; };
    size_t nz = 1, nyz = 1;
    while (nz < k && at(nz, 0) == at(0, 0) && at(nz, 1) == at(0, 1))
        nz++;
    while (nyz < k && at(nyz, 0) == at(0, 0))
        nyz++;
    if (nz < 2 || nyz % nz != 0 || nyz / nz < 2 || k % nyz != 0 || k / nyz < 2)
        return false;
    const size_t ny = nyz / nz, nx = k / nyz;
    if (nx > GRID_MAX_COUNT || ny > GRID_MAX_COUNT || nz > GRID_MAX_COUNT)
        return false;
    for (int a = 0; a < 3; a++)
        axis[a].clear();
    for (size_t i = 0; i < nx; i++)
        axis[0].push_back(at(i * nyz, 0));
    for (size_t j = 0; j < ny; j++)
        axis[1].push_back(at(j * nz, 1));
    for (size_t l = 0; l < nz; l++)
        axis[2].push_back(at(l, 2));
    const float *z = axis[2].data();
    for (size_t i = 0, n = 0; i < nx; i++)
        for (size_t j = 0; j < ny; j++) {
            const float x = axis[0][i], y = axis[1][j];
            for (size_t l = 0; l < nz; l++, n++) {
                const double *q = p + 3 * n;
                if ((float)q[0] != x || (float)q[1] != y || (float)q[2] != z[l])
                    return false;
            }
        }
    return true;
}

struct CopySink {
    float *out;
    size_t plane;
};

int copy_plane(void *user, int k, const float *values)
{
    CopySink *c = (CopySink *)user;
    memcpy(c->out + (size_t)k * c->plane, values, c->plane * sizeof(float));
    return 1;
}

// The planes of a lattice into the doubles of the result.
struct WidenSink {
    double *out;
    size_t plane;
};

int widen_plane(void *user, int k, const float *values)
{
    WidenSink *w = (WidenSink *)user;
    double *o = w->out + (size_t)k * w->plane;
    for (size_t i = 0; i < w->plane; i++)
        o[i] = values[i];
    return 1;
}

// The point evaluator of `e` at k points into `out`. The Gaussian kinds and the potential use
// nothing but their own thread's chi besides records nobody changes meanwhile: their points are
// shared among `threads` threads (0: one per core) in contiguous runs, each point computed as on
// one thread.
void evaluate_points(const Evaluation &e, const double *p, size_t k, int threads, double *out)
{
    const bool parallel = e.quantity == QUANTITY_ORBITAL || e.quantity == QUANTITY_DENSITY_MATRIX ||
                          e.quantity == QUANTITY_SINGLY_OCCUPIED ||
                          e.quantity == QUANTITY_POTENTIAL;
    const size_t least = 256; // points a thread must have to be worth starting
    size_t workers = parallel ? (size_t)fastgrid_thread_count(threads) : 1;
    workers = std::max<size_t>(1, std::min(workers, k / least));
    auto run = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; i++)
            out[i] = e.point((float)p[3 * i], (float)p[3 * i + 1], (float)p[3 * i + 2]);
    };
    if (workers == 1) {
        run(0, k);
        return;
    }
    const bool needs_chi = e.quantity != QUANTITY_POTENTIAL;
    const size_t share = (k + workers - 1) / workers;
    std::vector<std::thread> pool;
    std::vector<int> failed(workers, 0);
    for (size_t t = 1; t < workers; t++)
        pool.emplace_back([&, t] {
            if (needs_chi && !alloc_chi()) {
                failed[t] = 1;
                return;
            }
            run(std::min(k, t * share), std::min(k, (t + 1) * share));
            free_chi();
        });
    run(0, std::min(k, share));
    for (std::thread &thread : pool)
        thread.join();
    for (size_t t = 1; t < workers; t++)
        if (failed[t]) // no chi for that thread: its points on this one
            run(std::min(k, t * share), std::min(k, (t + 1) * share));
}

py::array_t<double> evaluate(const MolPtr &m,
                             py::array_t<double, py::array::c_style | py::array::forcecast> points,
                             const std::string &what, py::object index, const std::string &spin,
                             int threads, const std::string &source)
{
    if (points.ndim() != 2 || points.shape(1) != 3)
        throw py::value_error("points must be an array of shape (K, 3), in Angstrom");
    if (threads < 0)
        throw py::value_error("threads= takes 0 (one per core) or a positive count");
    Selection s = select(m, what, index, spin, source);
    const size_t k = (size_t)points.shape(0);
    const double *p = points.data();
    py::array_t<double> out(k);
    double *o = out.mutable_data();
    std::string error;
    with_model([&] {
        make_current(m, s);
        if (s.key == CALC_MEP && !mep_possible()) {
            error = joined_messages("no atomic charges: the MEP is zero");
            return;
        }
        const char *why = nullptr;
        Evaluation e = prepare_evaluation(s.key, &why);
        if (!e.point) {
            error = why ? why : "these values cannot be computed for this molecule";
            return;
        }
        // The evaluators take single-precision coordinates, as the lattices of the program.
        std::vector<float> axis[3];
        const bool exact = s.key == CALC_ESP;
        if (exact && !lattice_axes(p, k, axis)) {
            std::vector<float> single(3 * k);
            for (size_t i = 0; i < 3 * k; i++)
                single[i] = (float)p[i];
            if (!esp_values(single.data(), (long)k, o, threads, nullptr))
                error = "the exact potential could not be evaluated";
        } else if (exact) {
            int quiet = grid_quiet;
            grid_quiet = 1;
            WidenSink widen = {o, axis[1].size() * axis[2].size()};
            GridSink sink = {nullptr, widen_plane, &widen};
            esp_grid_run(axis[2].data(), (int)axis[2].size(), axis[1].data(), (int)axis[1].size(),
                         axis[0].data(), (int)axis[0].size(), GRID_Z_FASTEST, threads, &sink);
            grid_quiet = quiet;
        } else if (grid_fast && fastgrid_applies(e) && lattice_axes(p, k, axis)) {
            int quiet = grid_quiet;
            grid_quiet = 1;
            WidenSink widen = {o, axis[1].size() * axis[2].size()};
            GridSink sink = {nullptr, widen_plane, &widen};
            fastgrid_run(e, s.key, axis[2].data(), (int)axis[2].size(), axis[1].data(),
                         (int)axis[1].size(), axis[0].data(), (int)axis[0].size(), GRID_Z_FASTEST,
                         threads, &sink);
            grid_quiet = quiet;
        } else { // the point evaluators' doubles, as orvalis-cli values prints them
            evaluate_points(e, p, k, threads, o);
        }
        free_density();
        free_chi();
        free_esp();
    });
    if (!error.empty())
        throw py::value_error(error);
    return out;
}

// ---- grids ----

struct Grid {
    std::vector<float> values; // C order (nx, ny, nz): z fastest
    float extent[6] = {0, 0, 0, 0, 0, 0};
    int counts[3] = {0, 0, 0};
    std::string title = "grid";
    MolPtr molecule; // the atoms of the cube header; null for a grid read from a file
};

Grid make_grid(const MolPtr &m, const std::string &what, py::object index, const std::string &spin,
               py::object box_arg, py::object spacing_arg, py::object points_arg, int threads,
               const std::string &source)
{
    Selection s = select(m, what, index, spin, source);
    std::vector<float> box_values;
    if (!box_arg.is_none()) {
        box_values = box_arg.cast<std::vector<float>>();
        if (box_values.size() != 6)
            throw py::value_error("box= takes six numbers x1, x2, y1, y2, z1, z2 (Angstrom)");
    }
    float spacing = 0.0f;
    if (!spacing_arg.is_none()) {
        spacing = spacing_arg.cast<float>();
        if (!(spacing > 0.0f))
            throw py::value_error("spacing= takes a positive number (Angstrom)");
    }
    std::vector<long> npoints;
    if (!points_arg.is_none()) {
        npoints = points_arg.cast<std::vector<long>>();
        if (npoints.size() != 3)
            throw py::value_error("points= takes three node counts");
        for (long n : npoints)
            if (n < GRID_MIN_COUNT || n > GRID_MAX_COUNT)
                throw py::value_error("points= takes three node counts from 2 to 32767");
    }
    if (threads < 0)
        throw py::value_error("threads= takes 0 (one per core) or a positive count");
    Grid g;
    g.title = s.title;
    g.molecule = m;
    std::string error;
    with_model([&] {
        make_current(m, s);
        if (s.key == CALC_MEP && !mep_possible()) {
            error = joined_messages("no atomic charges: the MEP is zero");
            return;
        }
        if (s.key == CALC_ESP && !esp_possible()) {
            error = joined_messages("no basis set: the exact potential needs a wave function");
            return;
        }
        // The box fitted to this molecule, as bond perception fits it to a molecule read.
        Box kept = box;
        create_box();
        if (!box_values.empty())
            set_box_extent(&box, box_values.data());
        if (spacing > 0.0f)
            box.cubesize = spacing;
        int ok = define_box(g.extent, g.counts);
        box = kept;
        if (!ok) {
            error = joined_messages("bad box");
            return;
        }
        for (size_t a = 0; a < npoints.size(); a++)
            g.counts[a] = (int)npoints[a];
        g.values.assign((size_t)g.counts[0] * g.counts[1] * g.counts[2], 0.0f);
        int keep_threads = grid_threads, quiet = grid_quiet;
        grid_threads = threads;
        grid_quiet = 1;
        CopySink copy = {g.values.data(), (size_t)g.counts[1] * g.counts[2]};
        GridSink sink = {nullptr, copy_plane, &copy};
        ok = evaluate_grid(g.extent, g.counts, s.key, GRID_Z_FASTEST, &sink);
        grid_threads = keep_threads;
        grid_quiet = quiet;
        if (!ok)
            error = joined_messages("the grid could not be evaluated");
    });
    if (!error.empty())
        throw py::value_error(error);
    return g;
}

// Writes through a temporary file beside `path`, renamed over it only when whole.
template <class F> void write_whole(const std::string &path, F write)
{
    std::string temporary = path + ".orvalis-part";
    bool ok = with_model([&] { return write(temporary.c_str()); });
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        remove(temporary.c_str());
        throw py::value_error("can't write " + path);
    }
}

void write_cube(const Grid &g, const std::string &path)
{
    write_whole(path, [&](const char *file) {
        FILE *fp = fopen(file, "w");
        if (!fp)
            return false;
        int ok = write_cube_header(fp, g.title.c_str(), g.extent, g.counts,
                                   g.molecule ? g.molecule->mol : nullptr);
        std::vector<char> text(cube_rows_bytes(g.counts[1], g.counts[2]));
        const size_t plane = (size_t)g.counts[1] * g.counts[2];
        for (int i = 0; ok && i < g.counts[0]; i++) {
            size_t bytes = format_cube_rows(g.values.data() + i * plane, g.counts[1], g.counts[2],
                                            text.data());
            ok = fwrite(text.data(), 1, bytes, fp) == bytes;
        }
        return fclose(fp) == 0 && ok;
    });
}

// The values with x fastest, as the .macu file and the molecule's grid hold them.
std::vector<float> x_fastest(const Grid &g)
{
    const size_t cx = g.counts[0], cy = g.counts[1], cz = g.counts[2];
    std::vector<float> t(g.values.size());
    for (size_t i = 0; i < cx; i++)
        for (size_t j = 0; j < cy; j++)
            for (size_t k = 0; k < cz; k++)
                t[(k * cy + j) * cx + i] = g.values[(i * cy + j) * cz + k];
    return t;
}

void write_macu(const Grid &g, const std::string &path)
{
    std::vector<float> t = x_fastest(g);
    write_whole(path, [&](const char *file) {
        return write_macu_values(file, g.extent, g.counts, t.data()) != 0;
    });
}

Grid read_grid(const std::string &path)
{
    Grid g;
    std::string failure;
    with_model([&] {
        Mol *current = actualmol;
        Mol *mol = add_mol(path.c_str());
        int ok = ends_with(path, ".cube") ? read_gcube(path.c_str(), GRID_LOAD)
                                          : readmacu(path.c_str(), GRID_LOAD);
        if (ok && mol->cube_value) {
            g.extent[0] = mol->box.x1;
            g.extent[1] = mol->box.x2;
            g.extent[2] = mol->box.y1;
            g.extent[3] = mol->box.y2;
            g.extent[4] = mol->box.z1;
            g.extent[5] = mol->box.z2;
            g.counts[0] = mol->box.nx;
            g.counts[1] = mol->box.ny;
            g.counts[2] = mol->box.nz;
            const size_t cx = g.counts[0], cy = g.counts[1], cz = g.counts[2];
            const float *v = mol->cube_value[0][0];
            g.values.resize(cx * cy * cz);
            for (size_t k = 0; k < cz; k++)
                for (size_t j = 0; j < cy; j++)
                    for (size_t i = 0; i < cx; i++)
                        g.values[(i * cy + j) * cz + k] = v[(k * cy + j) * cx + i];
        } else {
            failure = joined_messages(("can't read the grid " + path).c_str());
        }
        free_mol(mol);
        actualmol = current;
    });
    if (!failure.empty())
        throw ReadFailure(failure);
    const char *slash = strrchr(path.c_str(), '/');
    g.title = slash ? slash + 1 : path;
    return g;
}

struct Isosurface {
    py::array_t<double> vertices, normals;
    py::array_t<int64_t> triangles;
    double volume = 0.0, cutoff = 0.0;
};

struct SurfaceData {
    std::vector<double> vertices, normals;
    std::vector<int64_t> triangles;
    double volume, cutoff;
};

py::object isosurface(const Grid &g, double level, bool both)
{
    std::vector<float> t = x_fastest(g);
    std::vector<SurfaceData> found;
    std::string error;
    with_model([&] {
        Mol *current = actualmol;
        Mol *mol = add_mol("grid");
        const float kept_cutoff = cutoff;
        const int kept_both = bit.both_signs, kept_add = bit.addsurf;
        if (load_grid_values(g.extent, g.counts, t.data(), g.title.c_str())) {
            cutoff = (float)level;
            bit.both_signs = both;
            bit.addsurf = 1;
            if (cubes()) {
                for (Surface *s = mol->firstsurf; s; s = s->next) {
                    SurfaceData d;
                    for (int i = 0; i < s->npts; i++)
                        for (int a = 0; a < 3; a++) {
                            d.vertices.push_back(s->dot[i].v[a]);
                            d.normals.push_back(s->dot[i].n[a]);
                        }
                    for (int i = 0; i < s->ntri; i++) {
                        d.triangles.push_back(s->tri[i].p1);
                        d.triangles.push_back(s->tri[i].p2);
                        d.triangles.push_back(s->tri[i].p3);
                    }
                    d.volume = compute_volume(s);
                    d.cutoff = s->contour;
                    found.push_back(d);
                }
            } else {
                error = joined_messages("no isosurface at this cutoff");
            }
        } else {
            error = joined_messages("the grid cannot be surfaced");
        }
        free_mol(mol);
        actualmol = current;
        cutoff = kept_cutoff;
        bit.both_signs = kept_both;
        bit.addsurf = kept_add;
    });
    if (!error.empty())
        throw py::value_error(error);
    std::vector<Isosurface> out;
    for (const SurfaceData &d : found) {
        Isosurface s;
        s.vertices = array_2d(d.vertices, d.vertices.size() / 3, 3);
        s.normals = array_2d(d.normals, d.normals.size() / 3, 3);
        py::array_t<int64_t> tri({d.triangles.size() / 3, (size_t)3});
        if (!d.triangles.empty())
            memcpy(tri.mutable_data(), d.triangles.data(), d.triangles.size() * sizeof(int64_t));
        s.triangles = tri;
        s.volume = d.volume;
        s.cutoff = d.cutoff;
        out.push_back(s);
    }
    if (!both)
        return out.empty() ? py::none() : py::cast(out[0]);
    return py::cast(out);
}

// ---- the records of a molecule, copied out ----

struct Atoms {
    std::vector<int> ords;
    std::vector<double> coords, charges;
};

Atoms atoms_of(const MolPtr &m)
{
    return with_model([&] {
        Atoms a;
        for (const AtoM *at = m->mol->firstatom; at; at = at->next) {
            a.ords.push_back(at->ord);
            for (int k = 0; k < 3; k++)
                a.coords.push_back(at->coord[k]);
            a.charges.push_back(at->charge);
        }
        return a;
    });
}

struct ShellRecord {
    int centre;
    std::string kind;
    std::vector<double> exponents, coefficients, coefficients_p;
};

struct OrbitalSet {
    std::string spin;
    py::array_t<int> numbers;
    py::array_t<double> energies, occupations, coefficients;
    std::vector<std::string> symmetries;
};

OrbitalSet orbital_set(const MolPtr &m, bool beta)
{
    struct Copy {
        std::vector<int> numbers;
        std::vector<double> energies, occupations, coefficients;
        std::vector<std::string> symmetries;
        int n = 0, nbf = 0;
        bool have_coefficients = true;
    } c = with_model([&] {
        Copy copy;
        const Mol *mol = m->mol;
        const MolecularOrbital *set = beta ? mol->betaOrbital : mol->alphaOrbital;
        copy.n = set ? mol->nMolecularOrbitals : 0;
        copy.nbf = mol->nBasisFunctions;
        for (int i = 0; i < copy.n; i++) {
            copy.numbers.push_back(set[i].number);
            copy.energies.push_back(set[i].eigenvalue);
            copy.occupations.push_back(set[i].occ);
            copy.symmetries.push_back(
                std::string(set[i].type, strnlen(set[i].type, sizeof set[i].type)));
            copy.have_coefficients &= set[i].coefficient != nullptr;
        }
        if (copy.have_coefficients && copy.nbf > 0)
            for (int i = 0; i < copy.n; i++)
                copy.coefficients.insert(copy.coefficients.end(), set[i].coefficient,
                                         set[i].coefficient + copy.nbf);
        return copy;
    });
    OrbitalSet o;
    o.spin = beta ? "beta" : "alpha";
    o.numbers = array_1d(c.numbers);
    o.energies = array_1d(c.energies);
    o.occupations = array_1d(c.occupations);
    o.symmetries = c.symmetries;
    if (c.have_coefficients && c.nbf > 0 && c.n > 0)
        o.coefficients = array_2d(c.coefficients, c.n, c.nbf);
    return o;
}

} // namespace

PYBIND11_MODULE(orvalis, mod)
{
    mod.doc() = "Orvalis's readers of quantum-chemistry files, the evaluation of orbitals, "
                "densities and the electrostatic potential at points and on lattices, grid "
                "files (Gaussian cube, .macu) and isosurfaces, without windows.";
    char tried[4096];
    if (!load_element_table(tried, sizeof tried))
        throw std::runtime_error(std::string("orvalis: can't open the element table ") + tried);
    reset_view_hooks();

    static py::exception<ReadFailure> read_error(mod, "ReadError", PyExc_OSError);
    read_error.doc() = "A file could not be read; the message is the reader's own.";
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const ReadFailure &e) {
            PyErr_SetString(read_error.ptr(), e.what());
        }
    });

    py::class_<ShellRecord>(mod, "Shell", "One contracted shell of the basis set.")
        .def_readonly("centre", &ShellRecord::centre, "Index of the atom it sits on (from 0).")
        .def_readonly(
            "kind", &ShellRecord::kind,
            "Its kind as the program names it (S, P, SP, D5 spherical, D6 Cartesian, ...).")
        .def_property_readonly(
            "exponents", [](const ShellRecord &s) { return array_1d(s.exponents); },
            "Primitive exponents in bohr^-2, the scale factor applied.")
        .def_property_readonly(
            "coefficients", [](const ShellRecord &s) { return array_1d(s.coefficients); },
            "Contraction coefficients as the program holds them (primitive norms included); "
            "the s part of an sp shell.")
        .def_property_readonly(
            "coefficients_p", [](const ShellRecord &s) { return array_1d(s.coefficients_p); },
            "The p part of an sp shell; zeros for other kinds.")
        .def("__repr__", [](const ShellRecord &s) {
            return "<orvalis.Shell " + s.kind + " on atom " + std::to_string(s.centre) + ", " +
                   std::to_string(s.exponents.size()) + " primitives>";
        });

    py::class_<OrbitalSet>(mod, "Orbitals", "The molecular orbitals of one spin.")
        .def_readonly("spin", &OrbitalSet::spin, "\"alpha\" (also for restricted) or \"beta\".")
        .def_readonly("numbers", &OrbitalSet::numbers,
                      "Orbital numbers as the file numbers them (the index= of evaluate).")
        .def_readonly("energies", &OrbitalSet::energies,
                      "Orbital energies in the file's unit (hartree; eV for ADF).")
        .def_readonly("occupations", &OrbitalSet::occupations, "Occupation numbers.")
        .def_readonly("coefficients", &OrbitalSet::coefficients,
                      "Coefficient matrix (orbitals, basis functions), or None when the file "
                      "gives none.")
        .def_readonly("symmetries", &OrbitalSet::symmetries, "Symmetry labels, empty if none.")
        .def("__len__", [](const OrbitalSet &o) { return (size_t)o.energies.size(); });

    py::class_<Isosurface>(mod, "Isosurface",
                           "A triangulated isosurface; unpacks as (vertices, normals, triangles).")
        .def_readonly("vertices", &Isosurface::vertices, "Vertex positions (P, 3), Angstrom.")
        .def_readonly("normals", &Isosurface::normals, "Unit vertex normals (P, 3).")
        .def_readonly("triangles", &Isosurface::triangles, "Vertex indices (T, 3), from 0.")
        .def_readonly("volume", &Isosurface::volume,
                      "Enclosed volume in cubic Angstrom, signed by the winding.")
        .def_readonly("cutoff", &Isosurface::cutoff, "The value of the surface.")
        .def("__iter__",
             [](const Isosurface &s) {
                 return py::iter(py::make_tuple(s.vertices, s.normals, s.triangles));
             })
        .def("__repr__", [](const Isosurface &s) {
            return "<orvalis.Isosurface cutoff " + std::to_string(s.cutoff) + ", " +
                   std::to_string(s.vertices.shape(0)) + " vertices, " +
                   std::to_string(s.triangles.shape(0)) + " triangles>";
        });

    py::class_<Grid>(mod, "Grid", "Values on a lattice of nodes along x, y and z.")
        .def_property_readonly(
            "values",
            [](const Grid &g) {
                py::array_t<float> a(
                    {(size_t)g.counts[0], (size_t)g.counts[1], (size_t)g.counts[2]});
                if (!g.values.empty())
                    memcpy(a.mutable_data(), g.values.data(), g.values.size() * sizeof(float));
                return a;
            },
            "The values, float32 array (nx, ny, nz), atomic units.")
        .def_property_readonly(
            "origin",
            [](const Grid &g) { return py::make_tuple(g.extent[0], g.extent[2], g.extent[4]); },
            "The first node (x1, y1, z1), Angstrom.")
        .def_property_readonly(
            "spacing",
            [](const Grid &g) {
                py::tuple t(3);
                for (int a = 0; a < 3; a++)
                    t[a] = (g.extent[2 * a + 1] - g.extent[2 * a]) / (float)(g.counts[a] - 1);
                return t;
            },
            "Node spacing along x, y and z, Angstrom.")
        .def_property_readonly(
            "extent",
            [](const Grid &g) {
                return py::make_tuple(g.extent[0], g.extent[1], g.extent[2], g.extent[3],
                                      g.extent[4], g.extent[5]);
            },
            "The box (x1, x2, y1, y2, z1, z2), Angstrom.")
        .def_property_readonly(
            "points",
            [](const Grid &g) {
                // Node coordinates by repeated single-precision addition, as the lattice has them.
                const size_t cx = g.counts[0], cy = g.counts[1], cz = g.counts[2];
                std::vector<float> axis[3];
                for (int a = 0; a < 3; a++) {
                    float step = (g.extent[2 * a + 1] - g.extent[2 * a]) / (float)(g.counts[a] - 1);
                    float v = g.extent[2 * a];
                    for (int i = 0; i < g.counts[a]; i++, v += step)
                        axis[a].push_back(v);
                }
                py::array_t<double> p({cx * cy * cz, (size_t)3});
                double *o = p.mutable_data();
                for (size_t i = 0; i < cx; i++)
                    for (size_t j = 0; j < cy; j++)
                        for (size_t k = 0; k < cz; k++, o += 3) {
                            o[0] = axis[0][i];
                            o[1] = axis[1][j];
                            o[2] = axis[2][k];
                        }
                return p;
            },
            "Coordinates of every node (nx*ny*nz, 3), Angstrom, in the order of values.")
        .def_readonly("title", &Grid::title, "The title line of its cube file.")
        .def("write_cube", &write_cube, py::arg("path"),
             "Writes the grid as a Gaussian cube file (bohr, z fastest), the bytes orvalis-cli "
             "grid writes. The file is replaced only when written whole.")
        .def("write_macu", &write_macu, py::arg("path"),
             "Writes the grid's values as a .macu file, the program's binary grid format. "
             "orvalis-cli grid evaluates a .macu lattice x fastest, which can change the last "
             "bit of a value; its cube files are this grid's bytes. The file is replaced only "
             "when written whole.")
        .def("isosurface", &isosurface, py::arg("cutoff"), py::arg("both_signs") = false,
             "The isosurface at `cutoff` by marching cubes, as orvalis-cli iso builds it: an "
             "Isosurface, or with both_signs=True the list of it and its partner at -cutoff. "
             "None when no node passes the cutoff.")
        .def("__repr__", [](const Grid &g) {
            return "<orvalis.Grid " + g.title + ", " + std::to_string(g.counts[0]) + " x " +
                   std::to_string(g.counts[1]) + " x " + std::to_string(g.counts[2]) + ">";
        });

    py::class_<MolHandle, MolPtr>(mod, "Molecule",
                                  "A molecule read from a file, with its basis set and orbitals.")
        .def_property_readonly(
            "atomic_numbers", [](const MolPtr &m) { return array_1d(atoms_of(m).ords); },
            "Element numbers (N,); 0 for a dummy atom.")
        .def_property_readonly(
            "symbols",
            [](const MolPtr &m) {
                std::vector<std::string> out;
                for (int ord : atoms_of(m).ords)
                    out.push_back(
                        ord >= 0 && ord < N_ELEMENTS
                            ? std::string(element[ord].symbol, strnlen(element[ord].symbol, 3))
                            : std::string());
                return out;
            },
            "Element symbols.")
        .def_property_readonly(
            "coordinates",
            [](const MolPtr &m) {
                Atoms a = atoms_of(m);
                return array_2d(a.coords, a.ords.size(), 3);
            },
            "Atom positions (N, 3), Angstrom (the last geometry of the file).")
        .def_property_readonly(
            "charges", [](const MolPtr &m) { return array_1d(atoms_of(m).charges); },
            "Atomic charges (N,) from the file (Mulliken where it prints them); zeros if none.")
        .def_property_readonly(
            "bonds",
            [](const MolPtr &m) {
                std::vector<double> pairs = with_model([&] {
                    std::vector<double> v;
                    for (const Bond *b = m->mol->firstbond; b; b = b->next) {
                        v.push_back(b->a->name - 1);
                        v.push_back(b->b->name - 1);
                    }
                    return v;
                });
                py::array_t<int64_t> a({pairs.size() / 2, (size_t)2});
                for (size_t i = 0; i < pairs.size(); i++)
                    a.mutable_data()[i] = (int64_t)pairs[i];
                return a;
            },
            "Bonded atom pairs (M, 2), indices from 0, as perceived on reading.")
        .def_property_readonly(
            "bond_orders",
            [](const MolPtr &m) {
                return array_1d(with_model([&] {
                    std::vector<int> v;
                    for (const Bond *b = m->mol->firstbond; b; b = b->next)
                        v.push_back(bond_order(b->type));
                    return v;
                }));
            },
            "Bond orders (M,): 1, 2, 3; 0 for a hydrogen bond.")
        .def_property_readonly(
            "charge", [](const MolPtr &m) { return (double)m->mol->charge; }, "Total charge.")
        .def_property_readonly(
            "multiplicity", [](const MolPtr &m) { return m->mol->multiplicity; },
            "Spin multiplicity (0 when the file gives none).")
        .def_property_readonly(
            "energy",
            [](const MolPtr &m) -> py::object {
                if (!m->mol->has_energy)
                    return py::none();
                return py::float_(m->mol->scf_energy);
            },
            "The last SCF energy of the file in hartree, or None.")
        .def_property_readonly(
            "steps",
            [](const MolPtr &m) {
                py::list out;
                for (const std::vector<float> &s : m->steps) {
                    std::vector<double> d(s.begin(), s.end());
                    out.append(array_2d(d, d.size() / 3, 3));
                }
                return out;
            },
            "Geometries of a trajectory or optimisation, one (N, 3) array per step, Angstrom; "
            "empty for a single structure.")
        .def_property_readonly(
            "frequencies",
            [](const MolPtr &m) {
                return array_1d(with_model([&] {
                    std::vector<double> v;
                    for (int i = 0; m->mol->vibration && i < m->mol->n_frequencies; i++)
                        v.push_back(m->mol->vibration[i].frequency);
                    return v;
                }));
            },
            "Vibrational frequencies (F,), cm^-1.")
        .def_property_readonly(
            "modes",
            [](const MolPtr &m) {
                std::vector<double> v = with_model([&] {
                    std::vector<double> d3;
                    for (int i = 0; m->mol->vibration && i < m->mol->n_frequencies; i++)
                        for (int a = 0; a < m->mol->natoms; a++) {
                            const Vector &d = m->mol->vibration[i].coord[a];
                            d3.insert(d3.end(), {d.x, d.y, d.z});
                        }
                    return d3;
                });
                size_t n = m->mol->natoms;
                py::array_t<double> a({n ? v.size() / (3 * n) : 0, n, (size_t)3});
                if (!v.empty())
                    memcpy(a.mutable_data(), v.data(), v.size() * sizeof(double));
                return a;
            },
            "Normal-mode displacements (F, N, 3) as the file gives them.")
        .def_property_readonly(
            "dipole",
            [](const MolPtr &m) -> py::object {
                const Dipole *d = m->mol->dipole;
                if (!d)
                    return py::none();
                std::vector<double> v = {d->end[0] - d->start[0], d->end[1] - d->start[1],
                                         d->end[2] - d->start[2]};
                return array_1d(v);
            },
            "The dipole moment (3,) in the file's unit (Debye for Gaussian), or None.")
        .def_property_readonly(
            "basis",
            [](const MolPtr &m) {
                return with_model([&] {
                    std::vector<ShellRecord> out;
                    int centre = 0;
                    for (const AtoM *a = m->mol->firstatom; a; a = a->next, centre++)
                        for (const Shell *s = a->firstshell; s; s = s->next) {
                            ShellRecord r;
                            r.centre = centre;
                            r.kind = shell_name(s->n_base);
                            for (const Gauss *g = s->firstgauss; g; g = g->next) {
                                r.exponents.push_back(g->exponent);
                                r.coefficients.push_back(g->coeff);
                                r.coefficients_p.push_back(g->coeff2);
                            }
                            out.push_back(r);
                        }
                    return out;
                });
            },
            "The Gaussian shells of the basis set in coefficient order (empty when the file "
            "gives none).")
        .def_property_readonly(
            "n_basis_functions", [](const MolPtr &m) { return m->mol->nBasisFunctions; },
            "Number of basis functions.")
        .def_property_readonly(
            "orbitals",
            [](const MolPtr &m) {
                std::vector<OrbitalSet> out;
                if (m->mol->alphaOrbital)
                    out.push_back(orbital_set(m, false));
                if (m->mol->betaOrbital)
                    out.push_back(orbital_set(m, true));
                return out;
            },
            "The orbital sets: [alpha] or, unrestricted, [alpha, beta].")
        .def_property_readonly(
            "normalisation",
            [](const MolPtr &m) -> py::object {
                if (!m->mol->norm_convention[0])
                    return py::none();
                py::dict d;
                d["convention"] = std::string(m->mol->norm_convention);
                d["max_deviation"] = m->mol->norm_deviation;
                return d;
            },
            "The normalisation convention the check of the orbitals found, with the largest "
            "deviation of an occupied orbital's norm from 1; None when no check ran.")
        .def_property_readonly(
            "filename",
            [](const MolPtr &m) { return std::string(m->mol->filename ? m->mol->filename : ""); },
            "The file it was read from.")
        .def("evaluate", &evaluate, py::arg("points"), py::arg("what") = "orbital",
             py::arg("index") = py::none(), py::arg("spin") = "alpha", py::arg("threads") = 0,
             py::arg("datasource") = "coefficients",
             "Values at `points` (K, 3), Angstrom, as a float64 array (K,) in atomic units. "
             "what: \"orbital\" (index: its number, default the highest occupied; spin: "
             "\"alpha\" or \"beta\"), \"density\", \"spin\" (spin density), \"mep\" (the "
             "potential of the atomic charges) or \"esp\" (the exact potential). Points "
             "that form a lattice in C order (x slowest, z fastest, as Grid.points) take the "
             "grid path on `threads` threads (0: one per core) and give orvalis-cli grid's "
             "values; other points take the point evaluators of orvalis-cli values (Gaussian "
             "kinds and the potential on `threads` threads).")
        .def("grid", &make_grid, py::arg("what") = "orbital", py::arg("index") = py::none(),
             py::arg("spin") = "alpha", py::arg("box") = py::none(), py::arg("spacing") = 0.1,
             py::arg("points") = py::none(), py::arg("threads") = 0,
             py::arg("datasource") = "coefficients",
             "The quantity on a lattice, as orvalis-cli grid computes it: box (x1, x2, y1, y2, "
             "z1, z2) in Angstrom, default the atoms with 1.5 A to spare; spacing in Angstrom; "
             "points (nx, ny, nz) node counts instead of the spacing's. Returns a Grid.")
        .def("__repr__", [](const MolPtr &m) {
            return "<orvalis.Molecule " + std::to_string(m->mol->natoms) + " atoms from " +
                   std::string(m->mol->filename ? m->mol->filename : "?") + ">";
        });

    mod.def(
        "read",
        [](const std::string &path, py::object type) {
            return read_file(path, type.is_none() ? std::string() : type.cast<std::string>());
        },
        py::arg("path"), py::arg("type") = py::none(),
        "Reads a file into a list of Molecule. type: a file-type option of orvalis-cli "
        "without its dash (\"gau\", \"gam\", \"mld\", \"xyz\", ...); by default guessed "
        "from the extension (and, for .out and .log, the program named in the file). "
        "Raises ReadError with the reader's message when nothing could be read.");
    mod.def("read_grid", &read_grid, py::arg("path"),
            "Reads a grid file: a Gaussian cube file (name ending in .cube) or a .macu file. "
            "Raises ReadError with the reader's message.");
    mod.def(
        "file_types",
        []() {
            int count = 0;
            const FileType *rows = file_types(&count);
            py::list out;
            for (int i = 0; i < count; i++)
                if (rows[i].molecule == NEW_MOLECULE && rows[i].options[0].names)
                    for (const FileTypeOption &o : rows[i].options)
                        if (o.names)
                            out.append(py::make_tuple(std::string(o.names), std::string(o.help)));
            return out;
        },
        "The file-type options read() takes, with their help lines, as (names, help) pairs.");
}
