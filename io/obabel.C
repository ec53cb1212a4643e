// io/obabel.C: Open Babel behind one reader. The file is read by io/gzip (so compressed files
// work as everywhere) and handed to Open Babel as a stream, with bond perception switched off
// ("b"), so the bonds that arrive are the file's own, with its orders: aromatic rings of an SDF
// file come kekulised by Open Babel. A record without bonds gets this program's perception.
// Partial charges are taken only where the file gave them (Open Babel would compute others).
#include "io/obabel.h"

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/box.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/cif.h"
#include "io/gcubecoor.h"
#include "io/gzip.h"
#include "io/linereader.h"
#include "io/molden.h"
#include "io/pdb.h"
#include "io/trajectory.h"
#include "io/xyz.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#ifdef ORVALIS_HAVE_OPENBABEL
#include <openbabel/atom.h>
#include <openbabel/bond.h>
#include <openbabel/generic.h>
#include <openbabel/mol.h>
#include <openbabel/obconversion.h>
#include <openbabel/oberror.h>
#include <openbabel/obiter.h>
#include <sstream>
#endif

const char OBABEL_MISSING[] = "needs Open Babel (libopenbabel-dev)";

static const int MAX_EXTENSIONS = 400;
const char *obabel_ext[MAX_EXTENSIONS + 1] = {".sdf", ".mol", ".mol2", ".gro", ".cml", nullptr};

// ---- types read by this program's own readers ----

// The extension of `path` without a trailing ".gz", lower case, into `ext`.
static void file_extension(const char *path, char *ext, size_t size)
{
    std::string name(path);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
        name.resize(name.size() - 3);
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    ext[0] = '\0';
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return;
    size_t n = 0;
    for (size_t i = dot + 1; i < name.size() && n + 1 < size; i++)
        ext[n++] = (char)tolower((unsigned char)name[i]);
    ext[n] = '\0';
}

struct OwnReader {
    const char *ext;
    void (*read)(const char *path);
};
static const OwnReader own_readers[] = {
    {"xyz", read_xyz},       {"pdb", read_pdb},     {"ent", read_pdb},        {"mmcif", read_cif},
    {"molden", read_molden}, {"molf", read_molden}, {"cube", read_gcubecoor},
};

static const OwnReader *own_reader(const char *ext)
{
    for (const OwnReader &r : own_readers)
        if (strcmp(ext, r.ext) == 0)
            return &r;
    return nullptr;
}

#ifdef ORVALIS_HAVE_OPENBABEL

int have_obabel(void) { return 1; }

// Open Babel's CML reader leaves a few bytes that libxml2 copied allocated on every read; in a
// build with the leak checker that would fail every test reading CML, for a leak not ours.
#if defined(__SANITIZE_ADDRESS__)
#define ORVALIS_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALIS_LEAK_CHECK 1
#endif
#endif
#ifdef ORVALIS_LEAK_CHECK
extern "C" const char *__lsan_default_suppressions(void) { return "leak:libxml2.so\n"; }
#endif

const char **obabel_extensions(void)
{
    static int listed = 0;
    if (listed)
        return obabel_ext;
    listed = 1;
    static std::vector<std::string> names;
    OpenBabel::OBConversion conv;
    // Each entry reads "ext -- description".
    for (const std::string &entry : conv.GetSupportedInputFormat()) {
        std::string ext = "." + entry.substr(0, entry.find(' '));
        if (own_reader(ext.c_str() + 1))
            continue;
        names.push_back(ext);
    }
    int n = 0;
    obabel_ext[n++] = ".sdf";
    for (const std::string &ext : names)
        if (ext != ".sdf" && n < MAX_EXTENSIONS)
            obabel_ext[n++] = ext.c_str();
    obabel_ext[n] = nullptr;
    return obabel_ext;
}

// One record as read, before it becomes a molecule or a step.
struct Record {
    std::vector<short> ord;
    std::vector<float> xyz;
    std::vector<float> charge;
    std::vector<int> bond_ends; // atom indices from 0, two per bond
    std::vector<short> bond_type;
    int formal_charge;
    std::string title;
    bool has_cell;
    float low[3], high[3]; // the cell's bounding box
    float cell[6];         // a, b, c and alpha, beta, gamma, for the log
};

static short bond_type_of(const OpenBabel::OBBond *bond)
{
    switch (bond->GetBondOrder()) {
        case 2:
            return BOND_DOUBLE;
        case 3:
            return BOND_TRIPLE;
        default:
            return BOND_SINGLE;
    }
}

static void take_cell(OpenBabel::OBMol *mol, Record *rec)
{
    rec->has_cell = false;
    if (!mol->HasData(OpenBabel::OBGenericDataType::UnitCell))
        return;
    auto *cell = (OpenBabel::OBUnitCell *)mol->GetData(OpenBabel::OBGenericDataType::UnitCell);
    std::vector<OpenBabel::vector3> v = cell->GetCellVectors();
    if (v.size() != 3)
        return;
    for (int k = 0; k < 3; k++)
        rec->low[k] = rec->high[k] = 0.0f;
    for (int corner = 1; corner < 8; corner++)
        for (int k = 0; k < 3; k++) {
            double c = (corner & 1 ? v[0][k] : 0) + (corner & 2 ? v[1][k] : 0) +
                       (corner & 4 ? v[2][k] : 0);
            rec->low[k] = std::min(rec->low[k], (float)c);
            rec->high[k] = std::max(rec->high[k], (float)c);
        }
    const double params[6] = {cell->GetA(),     cell->GetB(),    cell->GetC(),
                              cell->GetAlpha(), cell->GetBeta(), cell->GetGamma()};
    for (int k = 0; k < 6; k++)
        rec->cell[k] = (float)params[k];
    rec->has_cell = rec->high[0] - rec->low[0] > 1.0f && rec->high[1] - rec->low[1] > 1.0f &&
                    rec->high[2] - rec->low[2] > 1.0f;
}

static bool take_record(OpenBabel::OBMol *mol, Record *rec)
{
    rec->formal_charge = 0;
    rec->title = mol->GetTitle();
    // Partial charges only when the file gave them; asking otherwise computes Gasteiger ones.
    bool partial = mol->HasPartialChargesPerceived();
    FOR_ATOMS_OF_MOL(a, mol)
    {
        unsigned int z = a->GetAtomicNum();
        float v[3] = {(float)a->GetX(), (float)a->GetY(), (float)a->GetZ()};
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
            return false;
        rec->ord.push_back(z < N_ELEMENTS ? (short)z : 0);
        rec->xyz.insert(rec->xyz.end(), v, v + 3);
        rec->charge.push_back(partial ? (float)a->GetPartialCharge() : (float)a->GetFormalCharge());
        rec->formal_charge += a->GetFormalCharge();
    }
    FOR_BONDS_OF_MOL(b, mol)
    {
        int i = (int)b->GetBeginAtomIdx() - 1, j = (int)b->GetEndAtomIdx() - 1;
        if (i < 0 || j < 0 || i == j || i >= (int)rec->ord.size() || j >= (int)rec->ord.size())
            continue;
        rec->bond_ends.push_back(std::min(i, j));
        rec->bond_ends.push_back(std::max(i, j));
        rec->bond_type.push_back(bond_type_of(&*b));
    }
    take_cell(mol, rec);
    return true;
}

// The records of the file; 0 when Open Babel has no format for the extension.
static int read_records(const char *path, const char *ext, std::vector<Record> *records, long *bad)
{
    OpenBabel::obErrorLog.SetOutputLevel(OpenBabel::obError);
    OpenBabel::OBConversion conv;
    OpenBabel::OBFormat *format = conv.FindFormat(ext);
    if (!format || !conv.SetInFormat(format))
        return 0;
    conv.AddOption("b", OpenBabel::OBConversion::INOPTIONS);
    char *data;
    size_t size;
    if (!read_input_file(path, &data, &size))
        return -1;
    std::istringstream stream(std::string(data, size));
    mem_free(data);
    conv.SetInStream(&stream, false);
    OpenBabel::OBMol mol;
    *bad = 0;
    std::streampos before = stream.tellg();
    while (conv.Read(&mol)) {
        Record rec;
        if (mol.NumAtoms() > 0 && take_record(&mol, &rec))
            records->push_back(std::move(rec));
        else if (mol.NumAtoms() > 0)
            (*bad)++;
        mol.Clear();
        // A record that consumed nothing would be read again for ever.
        std::streampos after = stream.tellg();
        if (!stream.good() || after == before)
            break;
        before = after;
    }
    return 1;
}

// Several records holding the same elements in the same order and no bonds: frames of one
// system. Records with bonds (an SDF file of conformers) stay molecules.
static bool records_are_frames(const std::vector<Record> &records)
{
    if (records.size() < 2)
        return false;
    for (const Record &r : records)
        if (!r.bond_ends.empty() || r.ord != records[0].ord)
            return false;
    return true;
}

static void build_molecule(const Record &rec, const char *path, bool with_steps)
{
    Mol *mol = add_mol(path);
    std::vector<AtoM *> atoms;
    atoms.reserve(rec.ord.size());
    for (size_t i = 0; i < rec.ord.size(); i++) {
        AtoM *a = add_atom(rec.ord[i], rec.xyz[3 * i], rec.xyz[3 * i + 1], rec.xyz[3 * i + 2]);
        a->charge = rec.charge[i];
        atoms.push_back(a);
    }
    mol->charge = (float)rec.formal_charge;
    if (with_steps && !attach_trajectory(mol))
        logprint("frames not kept as steps");
    if (rec.bond_ends.empty()) {
        create_bonds();
        find_multiplebonds();
    } else {
        // The file's bonds: the per-element lists and hydrogen bonds as perception makes them.
        for (AtoM *a = mol->firstatom; a; a = a->next)
            if (!updateAtomList(a))
                break;
        for (size_t k = 0; k < rec.bond_type.size(); k++) {
            mol->nbonds++;
            Bond *bond = add_bond(atoms[(size_t)rec.bond_ends[2 * k]],
                                  atoms[(size_t)rec.bond_ends[2 * k + 1]]);
            if (rec.bond_type[k] != BOND_SINGLE)
                modify_bond_type(rec.bond_type[k], bond);
        }
        create_Hbonds();
    }
    new_mole(path);
    if (rec.has_cell) {
        box.x1 = rec.low[0];
        box.x2 = rec.high[0];
        box.y1 = rec.low[1];
        box.y2 = rec.high[1];
        box.z1 = rec.low[2];
        box.z2 = rec.high[2];
        log_printf("cell %.2f %.2f %.2f", rec.cell[0], rec.cell[1], rec.cell[2]);
        log_printf("  %.1f %.1f %.1f", rec.cell[3], rec.cell[4], rec.cell[5]);
    }
}

static void read_other(const char *path, const char *ext)
{
    std::vector<Record> records;
    long bad = 0;
    int status = read_records(path, ext, &records, &bad);
    if (status == 0) {
        show_with_path("Open Babel reads no such type:\n%s !", path);
        return;
    }
    if (status < 0) {
        show_with_path("Can't open file\n%s !", path);
        return;
    }
    if (bad > 0)
        log_printf("%ld records with bad x y z", bad);
    if (records.empty()) {
        show_with_path("No atoms in\n%s !", path);
        return;
    }
    if (records_are_frames(records)) {
        begin_trajectory();
        int n = (int)records[0].ord.size();
        for (const Record &r : records) {
            Vector *step = add_trajectory_step(n);
            if (!step)
                break;
            for (int i = 0; i < n; i++)
                step[i] = Vector{r.xyz[3 * (size_t)i], r.xyz[3 * (size_t)i + 1],
                                 r.xyz[3 * (size_t)i + 2]};
        }
        build_molecule(records.back(), path, dynamics.ntotalsteps > 0);
    } else {
        for (const Record &r : records)
            build_molecule(r, path, false);
        if (records.size() > 1)
            log_printf("%zu molecules", records.size());
    }
    update_logs();
}

#else

int have_obabel(void) { return 0; }

const char **obabel_extensions(void) { return obabel_ext; }

static void read_other(const char *path, const char *)
{
    (void)path;
    logprint("needs Open Babel");
    showinfobox(OBABEL_MISSING);
}

#endif

void read_obabel(const char *path)
{
    char ext[32];
    file_extension(path, ext, sizeof ext);
    if (const OwnReader *own = own_reader(ext)) {
        own->read(path);
        return;
    }
    if (!ext[0]) {
        show_with_path("No file type (extension) in\n%s !", path);
        return;
    }
    read_other(path, ext);
}
