// tools/cli/main.C: orvalis-cli, the headless front end.
#include <cstdio>

int main(int, char **)
{
    fprintf(stderr, "usage: orvalis-cli info TYPE-OPTION FILE\n");
    return 2;
}
