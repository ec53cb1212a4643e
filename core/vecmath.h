// core/vecmath.h: 3-vectors, 4x4 matrices in OpenGL's column order, 3x3 matrices and unit
// quaternions (x, y, z, w: scalar last) with the virtual trackball. Caller-owned arrays;
// nothing allocates. Angles at this interface are in degrees where the name says so.
#pragma once

#include "core/orvalis.h"

extern float trackballsize; // 0.4
extern float scale_factor;  // cube root of the model-view determinant (set_scale_factor)

void trackball(float q[4], float p1x, float p1y, float p2x, float p2y);
float tb_project_to_sphere(float size, float x, float y);
void axis_to_euler(float a[3], float phi, float q[4]);
void add_eulers(const float q1[4], const float q2[4], float dest[4]);
void normalize_euler(float q[4]);
void build_rotmatrix(Matrix m, const float q[4]);
void reset_eulers_counter(void);
void reset_vecmath_state(void); // the trackball size, the scale factor and the counter

void vecxmat(const float a[4], Matrix m, float b[4]);
void vec3mat(const float a[3], float m[3][3], float b[3]);
float determinant(const float a[3], const float b[3], const float c[3]);
void invert4x4(Matrix m, Matrix n);
float adjunct4x4(Matrix m, int k, int l);
void invert3x3(float m[3][3], float n[3][3]);
float adjunct3x3(float m[3][3], int k, int l);
void transpose(Matrix m);
float dot_product(const float a[3], const float b[3]);
void cross_product(const float a[3], const float b[3], float c[3]);
float triple_product(const float a[3], const float b[3], const float c[3]);
float length(const float a[3]);
void get_center(int n, float c[3], AtoM **atoms);
// The rotation R (row by row) that best lays centred points d_i onto centred points e_i, from
// s[j][k] = sum over i of d_i[j] e_i[k]: R maximises sum e_i . (R d_i), so it minimises the
// root-mean-square distance. Closed form (a quaternion eigenvector), never a reflection. 0
// when s holds a number that is not finite.
int superpose_rotation(const double s[3][3], double r[3][3]);
// Cube root of the determinant of the 3x3 part of m (the GL side passes the model-view).
float scale_factor_of(Matrix m);
void vcopy(const float a[3], float b[3]);
void vadd(const float a[3], const float b[3], float out[3]);
void vsub(const float a[3], const float b[3], float out[3]);
void vscale(float v[3], float s);
void vnormal(float v[3]);
float valence_angle(const float a[3], const float b[3], const float c[3]);
float dihedral_angle(const float a[3], const float b[3], const float c[3], const float d[3]);
// 0 when a, b, c or b, c, d lie on a line (within rounding): no dihedral angle exists.
int dihedral_defined(const float a[3], const float b[3], const float c[3], const float d[3]);
