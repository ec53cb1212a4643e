// tools/cli/render.C: orvalis-cli render: hands the command line to the off-screen renderer
// (tools/render/, installed in libexec/orvalis), which links the drawing code and OSMesa.
// orvalis-cli itself stays free of GL; the renderer takes over this process.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "core/outside.h"
#include "tools/cli/cli.h"

int cli_render(int argc, char **argv)
{
#ifndef ORVALIS_HAVE_RENDER
    (void)argc;
    (void)argv;
    fprintf(stderr, "orvalis-cli render: this build has no off-screen renderer (OSMesa was not "
                    "found when it was built)\n");
    return 1;
#else
    char path[4096];
    if (!outside_program_path(path, sizeof path, "orvalis-render") || access(path, X_OK) != 0) {
        fprintf(stderr, "orvalis-cli render: the off-screen renderer %s is missing\n", path);
        return 1;
    }
    std::vector<char *> args;
    args.push_back(path);
    for (int i = 0; i < argc; i++)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    fflush(stdout);
    execv(path, args.data());
    fprintf(stderr, "orvalis-cli render: can't run %s: %s\n", path, strerror(errno));
    return 1;
#endif
}
