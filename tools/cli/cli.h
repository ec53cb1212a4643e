// tools/cli/cli.h: the commands of orvalis-cli, one unit each.
#pragma once

int cli_info(int argc, char **argv);   // info TYPE-OPTION FILE
int cli_values(int argc, char **argv); // values TYPE-OPTION FILE --what ...
int cli_grid(int argc, char **argv);   // grid TYPE-OPTION FILE --what ... --out FILE
int cli_iso(int argc, char **argv);    // iso GRIDFILE --cutoff V [--both-signs]
// surface TYPE-OPTION FILE [--probe R] [--density D] [--out FILE.ms] [--radii FILE]
int cli_surface(int argc, char **argv);
void cli_usage(void);
// Prints "orvalis-cli COMMAND: TEXT" and the usage; returns 2.
int cli_usage_error(const char *command, const char *text);
// The calculation key of --what (with --beta and --datasource checked; sets `datasource`);
// 0 and *key on success, else the exit status of a usage error.
int cli_calculation(const char *command, const char *what, int beta, const char *source, int *key);
// Loads FILE with the reader of TYPE-OPTION; 0 on success, else the exit status to return.
int cli_load(const char *option, const char *path);
