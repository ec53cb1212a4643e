// fuzz/support.C: the shared part of the fuzz targets.
#include "fuzz/support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/bonds.h"
#include "core/element.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "io/readers.h"
#include "surface/cubes.h"
#include "surface/grid.h"

static std::string scratch;

static void quiet_infobox(const char *) {}

static void remove_scratch(void)
{
    if (!scratch.empty())
        unlink(scratch.c_str());
}

void fuzz_start(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    char tried[4096];
    if (!load_element_table(tried, sizeof tried)) {
        fprintf(stderr, " Can't open %s\n", tried);
        exit(1);
    }
    view_hooks.showinfobox = quiet_infobox;
}

// A name no file has, so a reader that opens anything else fails instead of reading a stray file.
static const char INPUT_NAME[] = "/nonexistent/orvalis-fuzz-input";

const char *fuzz_input_file(const uint8_t *data, size_t size)
{
    serve_from_memory(INPUT_NAME, data, size);
    return INPUT_NAME;
}

const char *fuzz_scratch_file(const uint8_t *data, size_t size)
{
    if (scratch.empty()) {
        const char *dir = getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/orvalis-fuzz-XXXXXX";
        int fd = mkstemp(&pattern[0]);
        if (fd < 0) {
            perror("orvalis-fuzz: scratch file");
            exit(1);
        }
        close(fd);
        scratch = pattern;
        atexit(remove_scratch);
    }
    FILE *fp = fopen(scratch.c_str(), "wb");
    if (!fp) {
        perror("orvalis-fuzz: scratch file");
        exit(1);
    }
    if (size && fwrite(data, 1, size, fp) != size) {
        perror("orvalis-fuzz: scratch file");
        exit(1);
    }
    fclose(fp);
    return scratch.c_str();
}

void fuzz_reset(void)
{
    serve_from_memory(nullptr, nullptr, 0);
    reset_model_globals();
    reset_bond_globals();
    reset_log();
    clear_recorded_messages();
}

int fuzz_file_type(int code, const uint8_t *data, size_t size)
{
    fuzz_start();
    run_molecule_reader(code, fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}

int fuzz_grid_reader(const uint8_t *data, size_t size, int (*read_grid)(const char *, int))
{
    fuzz_start();
    if (size < 2)
        return 0;
    const int modes[3] = {GRID_LOAD, GRID_ADD, GRID_SUBTRACT};
    const int mode = modes[data[0] % 3];
    const int step = (data[0] / 3) % 5;
    bit.both_signs = data[1] & 1;
    const char *path = fuzz_input_file(data + 2, size - 2);
    add_mol("fuzz");
    // Add and subtract need a grid of the same counts: the input itself.
    int ok = mode == GRID_LOAD ? 1 : read_grid(path, GRID_LOAD);
    if (ok && read_grid(path, mode)) {
        cutoff = actualmol->cubemin + 0.25f * step * (actualmol->cubemax - actualmol->cubemin);
        cubes();
    }
    fuzz_reset();
    return 0;
}
