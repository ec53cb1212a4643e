// tools/cli/iso.C: orvalis-cli iso.
#include <cstdio>

#include "tools/cli/cli.h"

int cli_iso(int, char **)
{
    fprintf(stderr, "orvalis-cli: iso is not available in this version\n");
    return 2;
}
