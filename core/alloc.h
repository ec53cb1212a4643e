// core/alloc.h: the C allocator behind every record, with a switch that makes the n-th
// allocation from now fail, so tests can reach the out-of-memory paths.
#pragma once

#include <cstddef>

void *mem_alloc(size_t size);            // malloc
void *mem_calloc(size_t n, size_t size); // calloc, with an overflow check
void *mem_realloc(void *p, size_t size); // realloc
void mem_free(void *p);                  // free
char *mem_strdup(const char *text);      // copy of a text, or null
// Let the next `n` allocations succeed and the one after fail; -1 turns it off.
void mem_fail_after(long n);
// Copy at most size-1 characters and terminate; returns dst.
char *copy_text(char *dst, size_t size, const char *src);

// One block of nx*ny*max(nz,1) elements of `size` bytes with row pointers (row r at r*nx
// elements) and, when nz > 0, plane pointers: a[k][j][i], or a[j][i] when nz is 0. Null when
// an allocation fails or the size overflows. Release with free_array3d.
void *alloc_3D(int nx, int ny, int nz, size_t size);
void free_array3d(void *array, int nz);
