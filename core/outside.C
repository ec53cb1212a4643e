// core/outside.C: scratch directories, paths and runs of outside programs.
#include "core/outside.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/orvalis.h"

int join_path(char *out, size_t size, const char *dir, const char *name)
{
    int n = snprintf(out, size, "%s/%s", dir, name);
    return n > 0 && (size_t)n < size;
}

int make_scratch_dir(char *out, size_t size, const char *prefix)
{
    const char *tmp = getenv("TMPDIR");
    if (!tmp || !*tmp)
        tmp = "/tmp";
    char pattern[ORVALIS_PATH_MAX];
    int n = snprintf(pattern, sizeof pattern, "%s/%s-XXXXXX", tmp, prefix);
    if (n <= 0 || (size_t)n >= sizeof pattern || (size_t)n >= size || !mkdtemp(pattern))
        return 0;
    snprintf(out, size, "%s", pattern);
    return 1;
}

int outside_program_path(char *out, size_t size, const char *name)
{
    const char *dir = getenv("ORVALIS");
    if (!dir || !*dir)
        dir = starting_directory;
    return join_path(out, size, dir, name);
}

// How the last run ended: its exit status, 128 + the signal that ended it, or -1.
static int last_status = -1;

int run_outside_program(const char *path, const char *dir, const char *input, const char *output)
{
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        if (chdir(dir) != 0)
            _exit(127);
        if (input) {
            int in = open(input, O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0)
                _exit(127);
            close(in);
        }
        if (output) {
            int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
                _exit(127);
            close(out);
        }
        execl(path, path, (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    last_status = -1;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 0;
    }
    last_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int outside_program_status(void) { return last_status; }
