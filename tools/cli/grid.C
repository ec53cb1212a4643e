// tools/cli/grid.C: orvalis-cli grid.
#include <cstdio>

#include "tools/cli/cli.h"

int cli_grid(int, char **)
{
    fprintf(stderr, "orvalis-cli: grid is not available in this version\n");
    return 2;
}
