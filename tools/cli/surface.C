// tools/cli/surface.C: orvalis-cli surface: the molecular (solvent-excluded) surface of a file's
// atoms, computed as the surface program does, printed as JSON: the dot count, the area (the
// sum of the dots' areas), the enclosed volume (divergence theorem over the dots) and the
// solvent-accessible area of the same atoms, radii and probe.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "surface/molsurf.h"
#include "tools/cli/cli.h"

using json = nlohmann::ordered_json;

static int parse_number(const char *text, double *v)
{
    char *end = nullptr;
    errno = 0;
    *v = text ? strtod(text, &end) : 0.0;
    return text && end != text && *end == '\0' && errno != ERANGE && std::isfinite(*v);
}

// "symbol radius" lines into radius[element number]; 0 with a message naming the file and line.
static int read_radii(const char *path, double *radius)
{
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        fprintf(stderr, "orvalis-cli surface: %s is not a regular file\n", path);
        return 0;
    }
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "orvalis-cli surface: can't open %s: %s\n", path, strerror(errno));
        return 0;
    }
    char line[256];
    int lineno = 0, ok = 1;
    while (ok && fgets(line, sizeof line, f)) {
        lineno++;
        if (lineno > 10000) {
            fprintf(stderr, "orvalis-cli surface: %s: more than 10000 lines\n", path);
            ok = 0;
            break;
        }
        size_t n = strlen(line);
        if (n == sizeof line - 1 && line[n - 1] != '\n' && !feof(f)) {
            fprintf(stderr, "orvalis-cli surface: %s line %d: too long\n", path, lineno);
            ok = 0;
            break;
        }
        char symbol[8], extra[2];
        double r;
        const char *s = line;
        while (isspace((unsigned char)*s))
            s++;
        if (*s == '\0' || *s == '#')
            continue;
        int got = sscanf(s, "%7s %lf %1s", symbol, &r, extra);
        int ord = -1;
        for (int e = 1; got == 2 && e < N_ELEMENTS && ord < 0; e++)
            if (element[e].symbol[0] && strcasecmp(element[e].symbol, symbol) == 0)
                ord = e;
        if (got != 2 || ord < 0 || !(r > 0) || r > MS_MAX_RADIUS) {
            fprintf(stderr,
                    "orvalis-cli surface: %s line %d: not \"symbol radius\" with a known element"
                    " and a radius in (0, %g]\n",
                    path, lineno, MS_MAX_RADIUS);
            ok = 0;
            break;
        }
        radius[ord] = r;
    }
    fclose(f);
    return ok;
}

int cli_surface(int argc, char **argv)
{
    const char *option = nullptr, *path = nullptr, *probe_text = nullptr, *density_text = nullptr;
    const char *out_path = nullptr, *radii_path = nullptr;
    for (int i = 0; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--probe") == 0 && i + 1 < argc)
            probe_text = argv[++i];
        else if (strcmp(a, "--density") == 0 && i + 1 < argc)
            density_text = argv[++i];
        else if (strcmp(a, "--out") == 0 && i + 1 < argc)
            out_path = argv[++i];
        else if (strcmp(a, "--radii") == 0 && i + 1 < argc)
            radii_path = argv[++i];
        else if (!option && a[0] == '-' && strncmp(a, "--", 2) != 0)
            option = a;
        else if (option && !path)
            path = a;
        else
            return cli_usage_error("surface", "unexpected argument");
    }
    if (!option || !path)
        return cli_usage_error("surface", "a file type option and a file are needed");
    double probe = 1.4, density = 6.0;
    if (probe_text && !parse_number(probe_text, &probe))
        return cli_usage_error("surface", "--probe takes a number");
    if (density_text && !parse_number(density_text, &density))
        return cli_usage_error("surface", "--density takes a number");
    double radius[N_ELEMENTS];
    for (int e = 0; e < N_ELEMENTS; e++)
        radius[e] = element[e].rvdw;
    if (radii_path && !read_radii(radii_path, radius))
        return 1;
    int status = cli_load(option, path);
    if (status)
        return status;

    MsInput in;
    memset(&in, 0, sizeof in);
    in.probe = probe;
    in.density = density;
    in.natoms = 0;
    in.atom = (MsAtom *)mem_calloc((size_t)actualmol->natoms + 1, sizeof(MsAtom));
    if (!in.atom) {
        fprintf(stderr, "orvalis-cli surface: out of memory\n");
        return 1;
    }
    int number = 0;
    for (const AtoM *a = actualmol->firstatom; a; a = a->next) {
        number++;
        if (a->ord <= 0 || a->ord >= N_ELEMENTS)
            continue; // dummies have no sphere
        MsAtom &m = in.atom[in.natoms++];
        for (int k = 0; k < 3; k++)
            m.c[k] = a->coord[k];
        m.r = radius[a->ord];
        m.number = number;
        m.group = 1;
    }
    char err[512];
    MsSurface s = {nullptr, 0, 0, 0.0};
    int ok = ms_compute(&in, 1, &s, err, sizeof err);
    if (ok && out_path)
        ok = ms_write_dot_file(out_path, &s, err, sizeof err);
    if (!ok) {
        fprintf(stderr, "orvalis-cli surface: %s\n", err);
        mem_free(in.atom);
        return 1;
    }
    double by_kind[4] = {0, 0, 0, 0};
    for (int i = 0; i < s.ndots; i++)
        by_kind[s.dot[i].kind] += s.dot[i].area;
    json j;
    j["atoms"] = in.natoms;
    j["probe"] = probe;
    j["density"] = density;
    j["points"] = s.ndots;
    j["area"] = ms_area(&s);
    j["volume"] = ms_volume(&s);
    j["sas_area"] = s.sas_area;
    j["contact_area"] = by_kind[MS_CONTACT];
    j["saddle_area"] = by_kind[MS_SADDLE];
    j["concave_area"] = by_kind[MS_CONCAVE];
    ms_free_surface(&s);
    mem_free(in.atom);
    printf("%s\n", j.dump(2).c_str());
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "orvalis-cli surface: can't write the standard output: %s\n",
                strerror(errno));
        return 1;
    }
    return 0;
}
