// ui/main.C: start-up.
int xsize = 736, ysize = 736;
int main(int, char **) { return 0; }
