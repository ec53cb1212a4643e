// ui/main.C: start-up.
int main(int, char **) { return 0; }
