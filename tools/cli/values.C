// tools/cli/values.C: orvalis-cli values.
#include <cstdio>

#include "tools/cli/cli.h"

int cli_values(int, char **)
{
    fprintf(stderr, "orvalis-cli: values is not available in this version\n");
    return 2;
}
