// tools/cli/iso.C: orvalis-cli iso: reads a grid file (".cube" by extension, else .macu) into
// an empty molecule, extracts its isosurfaces as the surface panel does and prints them as JSON
// with the log the extraction wrote.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "surface/cubes.h"
#include "surface/grid.h"
#include "tools/cli/cli.h"

static bool ends_with(const char *text, const char *tail)
{
    size_t n = strlen(text), m = strlen(tail);
    return n >= m && strcmp(text + n - m, tail) == 0;
}

int cli_iso(int argc, char **argv)
{
    const char *path = nullptr;
    const char *level = nullptr;
    bool both = false;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--cutoff") == 0 && i + 1 < argc)
            level = argv[++i];
        else if (strcmp(argv[i], "--both-signs") == 0)
            both = true;
        else if (!path && argv[i][0] != '-')
            path = argv[i];
        else {
            cli_usage();
            return 2;
        }
    }
    char *end = nullptr;
    float value = level ? strtof(level, &end) : 0.0f;
    if (!path || !level || end == level || *end) {
        cli_usage();
        return 2;
    }
    add_mol(path);
    clear_recorded_messages();
    int ok = ends_with(path, ".cube") ? read_gcube(path, GRID_LOAD) : readmacu(path, GRID_LOAD);
    if (!ok) {
        fprintf(stderr, "orvalis-cli: can't read the grid %s\n", path);
        return 1;
    }
    cutoff = value;
    bit.both_signs = both;
    bit.addsurf = 1;
    clear_recorded_messages();
    if (!cubes())
        return 1; // the reason went to the error stream as the information box

    nlohmann::json out;
    out["surfaces"] = nlohmann::json::array();
    // The first surface made is the one at the cutoff given; its partner follows it.
    for (Surface *s = actualmol->firstsurf; s; s = s->next) {
        out["surfaces"].push_back({{"cutoff", s->contour},
                                   {"points", s->npts},
                                   {"triangles", s->ntri},
                                   {"volume", compute_volume(s)},
                                   {"open_edges", surface_open_edges(s)},
                                   {"unpaired_edges", surface_unpaired_edges(s)}});
    }
    out["log"] = recorded('l');
    printf("%s\n", out.dump(2).c_str());
    return 0;
}
