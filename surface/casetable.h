// surface/casetable.h: the marching-cubes case tables. A case number has bit k set when
// corner k of the lattice cube is at or above the cutoff; a triangle is one word of three edge
// numbers (bits 0-3, 4-7, 8-11), its corners the surface vertices on those edges in order.
#pragma once

typedef unsigned int tri_pattern;

#define CASE_TABLE_TRIANGLES 836

inline int pattern_edge(tri_pattern t, int k) { return (int)((t >> (4 * k)) & 15u); }

// Table B, for a cutoff >= 0: triangles per case, all triangles case after case, first of each.
extern const unsigned char npat_B[256];
extern const tri_pattern tris_B[CASE_TABLE_TRIANGLES];
extern const tri_pattern *const pat_B[256];
// Table A, for a cutoff < 0: case c holds the triangles of case 255 - c of table B.
extern const unsigned char npat_A[256];
extern const tri_pattern tris_A[CASE_TABLE_TRIANGLES];
extern const tri_pattern *const pat_A[256];

// Corner positions (0 or 1 per axis) and the two corners of each edge of a lattice cube.
extern const int cube_corner[8][3];
extern const int cube_edge[12][2];
