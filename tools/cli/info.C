// tools/cli/info.C: orvalis-cli info.
#include <cstdio>

#include "tools/cli/cli.h"

int cli_info(int, char **)
{
    fprintf(stderr, "orvalis-cli: info is not available in this version\n");
    return 2;
}
