// core/outside.C: scratch directories, paths and runs of outside programs.
#include "core/outside.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

const char *scratch_dir(char *dir, size_t size, const char *prefix, const ScratchFile *files, int n,
                        void (*cleanup)(void))
{
    if (dir[0])
        return dir;
    if (!make_scratch_dir(dir, size, prefix))
        return nullptr;
    static void (*registered[8])(void);
    int known = 0;
    for (void (*r)(void) : registered)
        known |= r == cleanup;
    for (int i = 0; !known && i < 8; i++)
        if (!registered[i]) {
            registered[i] = cleanup;
            atexit(cleanup);
            break;
        }
    for (int i = 0; i < n; i++)
        if (!join_path(files[i].path, files[i].size, dir, files[i].name)) {
            rmdir(dir);
            dir[0] = '\0';
            for (int j = 0; j < n; j++)
                files[j].path[0] = '\0';
            return nullptr;
        }
    return dir;
}

void remove_scratch_dir(char *dir, const ScratchFile *files, int n)
{
    if (!dir[0])
        return;
    for (int i = 0; i < n; i++)
        unlink(files[i].path);
    rmdir(dir);
    dir[0] = '\0';
}

#ifndef ORVALIS_LIBEXEC_DIR
#define ORVALIS_LIBEXEC_DIR "/usr/local/libexec/orvalis"
#endif

const char *outside_program_directory(void) { return ORVALIS_LIBEXEC_DIR; }

static int runnable(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

int outside_program_path(char *out, size_t size, const char *name)
{
    // Relative names and relative PATH entries are never taken: they would mean the working
    // directory, where anyone may have left a program of that name.
    const char *env = getenv("ORVALIS");
    char candidate[ORVALIS_PATH_MAX];
    const char *first = env && *env ? env : ORVALIS_LIBEXEC_DIR;
    if (!join_path(out, size, first, name))
        return 0;
    if (runnable(out))
        return 1;
    if (env && *env && join_path(candidate, sizeof candidate, ORVALIS_LIBEXEC_DIR, name) &&
        runnable(candidate))
        return join_path(out, size, ORVALIS_LIBEXEC_DIR, name);
#ifdef ORVALIS_BUILD_LIBEXEC_DIR
    // A program run from the build tree finds the build tree's copy.
    if (!(env && *env) && join_path(candidate, sizeof candidate, ORVALIS_BUILD_LIBEXEC_DIR, name) &&
        runnable(candidate))
        return join_path(out, size, ORVALIS_BUILD_LIBEXEC_DIR, name);
#endif
    const char *path = getenv("PATH");
    while (path && *path) {
        const char *end = strchr(path, ':');
        size_t n = end ? (size_t)(end - path) : strlen(path);
        if (n > 0 && path[0] == '/' && n < sizeof candidate) {
            char dir[ORVALIS_PATH_MAX];
            memcpy(dir, path, n);
            dir[n] = '\0';
            if (join_path(candidate, sizeof candidate, dir, name) && runnable(candidate))
                return join_path(out, size, dir, name);
        }
        path = end ? end + 1 : nullptr;
    }
    return 1; // none found: out names the first place looked, for the message
}

static struct OutsideState {
    int last_status = -1; // how the last run ended: its exit status, 128 + its signal, or -1
} state;

void reset_outside_state(void) { state = OutsideState(); }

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
    state.last_status = -1;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 0;
    }
    state.last_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int outside_program_status(void) { return state.last_status; }
