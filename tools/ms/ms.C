// tools/ms/ms.C: orvalis-ms, the molecular-surface program the Connolly driver runs (installed as
// libexec/orvalis/ms). In its working directory it reads the parameter file fort.1 and writes the
// dots into SURFACE. A refused input or a failed write leaves no SURFACE behind, says why on the
// error stream and ends with status 1.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "surface/molsurf.h"

int main(int argc, char **argv)
{
    if (argc > 1) {
        fprintf(stderr, "usage: %s (reads fort.1 in the working directory, writes SURFACE)\n",
                argv[0]);
        return 2;
    }
    char err[512];
    MsInput in;
    MsSurface s = {nullptr, 0, 0, 0.0};
    // The driver reads whatever SURFACE it finds: one from an earlier run must not pass for ours.
    unlink("SURFACE");
    if (!ms_read_input("fort.1", &in, err, sizeof err)) {
        fprintf(stderr, "ms: %s\n", err);
        return 1;
    }
    int ok =
        ms_compute(&in, 0, &s, err, sizeof err) && ms_write_surface("SURFACE", &s, err, sizeof err);
    if (!ok)
        fprintf(stderr, "ms: %s\n", err);
    ms_free_surface(&s);
    ms_free_input(&in);
    return ok ? 0 : 1;
}
