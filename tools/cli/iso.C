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
    long threads = 0;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--cutoff") == 0 && i + 1 < argc)
            level = argv[++i];
        else if (strcmp(argv[i], "--both-signs") == 0)
            both = true;
        else if (strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            if (!cli_parse_long(argv[++i], &threads) || threads < 1 || threads > 256)
                return cli_usage_error("iso", "--threads takes a count from 1 to 256");
        } else if (!path && argv[i][0] != '-')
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
    cubes_threads = (int)threads; // 0: one per core for large grids
    bit.both_signs = both;
    bit.addsurf = 1;
    clear_recorded_messages();
    if (!cubes())
        return 1; // the reason went to the error stream as the information box

    nlohmann::json out;
    out["surfaces"] = nlohmann::json::array();
    // The first surface made is the one at the cutoff given; its partner follows it.
    for (Surface *s = actualmol->firstsurf; s; s = s->next) {
        long open = 0, unpaired = 0;
        surface_edge_counts(s, &open, &unpaired);
        out["surfaces"].push_back({{"cutoff", s->contour},
                                   {"points", s->npts},
                                   {"triangles", s->ntri},
                                   {"volume", compute_volume(s)},
                                   {"open_edges", open},
                                   {"unpaired_edges", unpaired}});
    }
    out["log"] = recorded('l');
    printf("%s\n", out.dump(2).c_str());
    return 0;
}
