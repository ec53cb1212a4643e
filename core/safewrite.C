// core/safewrite.C: temporary file beside the target, renamed over it only after a clean close.
#include "core/safewrite.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static int copy_into(char *out, size_t size, const char *text)
{
    const size_t n = strlen(text);
    if (n >= size)
        return 0;
    memcpy(out, text, n + 1);
    return 1;
}

// The mode a new file gets from fopen: 0666 less the umask.
static mode_t new_file_mode(void)
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int safe_open(SafeFile *f, const char *target, const char *mode)
{
    memset(f, 0, sizeof *f);
    if (!target || !*target || !copy_into(f->target, sizeof f->target, target)) {
        f->error = target && *target ? ENAMETOOLONG : ENOENT;
        return 0;
    }
    struct stat st;
    mode_t file_mode = new_file_mode();
    if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link names, not the link.
        char *real = realpath(target, nullptr);
        if (real) {
            const int fits = copy_into(f->target, sizeof f->target, real);
            free(real);
            if (!fits) {
                f->error = ENAMETOOLONG;
                return 0;
            }
        }
    }
    if (stat(f->target, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            f->fp = fopen(f->target, mode);
            if (!f->fp)
                f->error = errno;
            return f->fp != nullptr;
        }
        file_mode = st.st_mode & 07777;
    }
    const char *slash = strrchr(f->target, '/');
    const int dir_length = slash ? (int)(slash - f->target) + 1 : 0;
    const char *base = slash ? slash + 1 : f->target;
    const int n = snprintf(f->temp, sizeof f->temp, "%.*s.%s.XXXXXX", dir_length, f->target, base);
    if (n < 0 || (size_t)n >= sizeof f->temp) {
        f->temp[0] = '\0';
        f->error = ENAMETOOLONG;
        return 0;
    }
    const int fd = mkstemp(f->temp);
    if (fd < 0) {
        f->error = errno;
        f->temp[0] = '\0';
        return 0;
    }
    if (fchmod(fd, file_mode) != 0) {
        // Keep the private mode mkstemp gave: the data is still written.
    }
    f->fp = fdopen(fd, mode);
    if (!f->fp) {
        f->error = errno;
        close(fd);
        unlink(f->temp);
        f->temp[0] = '\0';
        return 0;
    }
    return 1;
}

void safe_fail(SafeFile *f, int error)
{
    if (!f->error)
        f->error = error ? error : EIO;
}

int safe_commit(SafeFile *f, int ok)
{
    if (!ok)
        safe_fail(f, 0);
    if (!f->temp[0])
        return f->error == 0;
    if (f->error == 0 && rename(f->temp, f->target) != 0)
        f->error = errno;
    if (f->error)
        unlink(f->temp);
    f->temp[0] = '\0';
    return f->error == 0;
}

int safe_close(SafeFile *f)
{
    if (!f->fp)
        return safe_commit(f, 0);
    errno = 0;
    if (fflush(f->fp) != 0 || ferror(f->fp))
        safe_fail(f, errno);
    if (f->temp[0] && fsync(fileno(f->fp)) != 0 && errno != EINVAL)
        safe_fail(f, errno);
    errno = 0;
    if (fclose(f->fp) != 0)
        safe_fail(f, errno);
    f->fp = nullptr;
    return safe_commit(f, f->error == 0);
}

void safe_abandon(SafeFile *f)
{
    if (f->fp)
        fclose(f->fp);
    f->fp = nullptr;
    if (f->temp[0])
        unlink(f->temp);
    f->temp[0] = '\0';
}

void safe_message(const SafeFile *f, char *out, size_t size)
{
    snprintf(out, size, "Can't write %s: %s", f->target[0] ? f->target : "(no name)",
             strerror(f->error ? f->error : EIO));
}
