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

const char *fuzz_input_file(const uint8_t *data, size_t size)
{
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
    reset_model_globals();
    reset_bond_globals();
    reset_log();
    clear_recorded_messages();
}
