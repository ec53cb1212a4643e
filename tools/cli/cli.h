// tools/cli/cli.h: the commands of orvalis-cli, one unit each.
#pragma once

int cli_info(int argc, char **argv);   // info TYPE-OPTION FILE
int cli_values(int argc, char **argv); // values TYPE-OPTION FILE --what ...
int cli_grid(int argc, char **argv);   // grid TYPE-OPTION FILE --what ... --out FILE
int cli_iso(int argc, char **argv);    // iso GRIDFILE --cutoff V [--both-signs]
// surface TYPE-OPTION FILE [--probe R] [--density D] [--out FILE.ms] [--radii FILE]
int cli_surface(int argc, char **argv);
// render TYPE-OPTION FILE --model M --size W H [--orbital N --cutoff V] --out FILE.png
int cli_render(int argc, char **argv);
void cli_usage(void);
// Prints "orvalis-cli COMMAND: TEXT" and the usage; returns 2.
int cli_usage_error(const char *command, const char *text);
// Prints "orvalis-cli COMMAND: TEXT"; returns 1.
int cli_fail(const char *command, const char *text);
// The whole of `text` as a decimal integer; 0 when it is none or out of range.
int cli_parse_long(const char *text, long *value);
// The calculation key of --what (with --beta and --datasource checked; sets `datasource`);
// 0 and *key on success, else the exit status of a usage error.
int cli_calculation(const char *command, const char *what, int beta, const char *source, int *key);
// FILE loaded with the reader of TYPE-OPTION (cli_load), its basis and orbitals checked for
// `key`, and for CALC_ORBITAL the orbital numbered `orbital_text` (alpha, or beta) made molOrb,
// its number in *number. 0 on success, else the exit status after the message.
int cli_load_for(const char *command, const char *option, const char *path, int key,
                 const char *orbital_text, int beta, long *number);
// Loads FILE with the reader of TYPE-OPTION; 0 on success, else the exit status to return.
int cli_load(const char *option, const char *path);
