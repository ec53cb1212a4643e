// core/alloc.C: allocation wrappers with a failure switch for tests.
#include "core/alloc.h"

#include <cstdlib>
#include <cstring>

// The failure switch of mem_fail_after: allocations left before one fails, or -1.
static struct AllocState {
    long fail_countdown = -1;
} state;

static bool should_fail(void)
{
    if (state.fail_countdown < 0)
        return false;
    if (state.fail_countdown == 0) {
        state.fail_countdown = -1;
        return true;
    }
    state.fail_countdown--;
    return false;
}

void mem_fail_after(long n) { state.fail_countdown = n; }

void *mem_alloc(size_t size) { return should_fail() ? nullptr : malloc(size ? size : 1); }

void *mem_calloc(size_t n, size_t size)
{
    if (should_fail())
        return nullptr;
    if (size && n > (size_t)-1 / size)
        return nullptr;
    return calloc(n ? n : 1, size ? size : 1);
}

void *mem_realloc(void *p, size_t size)
{
    return should_fail() ? nullptr : realloc(p, size ? size : 1);
}

void mem_free(void *p) { free(p); }

char *mem_strdup(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char *copy = (char *)mem_alloc(n);
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

char *copy_text(char *dst, size_t size, const char *src)
{
    if (size == 0)
        return dst;
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n)
        memcpy(dst, src, n);
    dst[n] = '\0';
    return dst;
}

void *alloc_3D(int nx, int ny, int nz, size_t size)
{
    if (nx <= 0 || ny <= 0 || nz < 0 || size == 0)
        return nullptr;
    size_t planes = nz > 0 ? (size_t)nz : 1;
    size_t rows = (size_t)ny * planes;
    if ((size_t)nx > (size_t)-1 / size || rows > (size_t)-1 / ((size_t)nx * size))
        return nullptr;
    char *block = (char *)mem_alloc(rows * nx * size);
    char **row = (char **)mem_calloc(rows, sizeof(char *));
    if (!block || !row) {
        mem_free(block);
        mem_free(row);
        return nullptr;
    }
    for (size_t r = 0; r < rows; r++)
        row[r] = block + r * nx * size;
    if (nz == 0)
        return row;
    char ***plane = (char ***)mem_calloc(nz, sizeof(char **));
    if (!plane) {
        mem_free(block);
        mem_free(row);
        return nullptr;
    }
    for (int k = 0; k < nz; k++)
        plane[k] = row + (size_t)k * ny;
    return plane;
}

void free_array3d(void *array, int nz)
{
    if (!array)
        return;
    char **row = nz > 0 ? ((char ***)array)[0] : (char **)array;
    mem_free(row[0]);
    mem_free(row);
    if (nz > 0)
        mem_free(array);
}
