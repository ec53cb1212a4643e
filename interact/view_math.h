// interact/view_math.h: the view transform shared by all molecules and the arithmetic of
// turning, moving, scaling and resetting it, without GL. The GL side multiplies the matrices
// built here, so what a test computes is what the window draws.
#pragma once

#include "core/orvalis.h"
#include "core/transform.h"

// The viewer stands this far in front of the origin; the offset is the model-view base.
#define VIEWER_DISTANCE 3.73f

// Fold the global transform into every molecule's own one; the picture stays as it is.
void reset_globals(void);

// ---- 4x4 matrices in OpenGL's column order ----
void mat_identity(Matrix m);
void mat_copy(Matrix from, Matrix to);
void mat_mult(Matrix a, Matrix b, Matrix out);           // out = a b; out may be a or b
void mat_translate(Matrix m, float x, float y, float z); // m = m T
void mat_scale(Matrix m, float sx, float sy, float sz);  // m = m S
void mat_rotate_deg(Matrix m, float angle_deg, float x, float y, float z); // m = m R, unit axis
void mat_rotate_euler(Matrix m, const float q[4]); // m = m R(q), R as build_rotmatrix makes it
void mat_apply(Matrix m, const float p[3], float out[4]); // out = m (p, 1)

// Translation and rotation of a rigid matrix. The rotation takes the largest quaternion
// component as its reference, so it is exact for every rotation (x kept >= 0).
void get_translation(Matrix m, float t[3]);
void get_rotation(Matrix m, float q[4]);

// ---- the transforms of the frame ----
void global_move_matrix(Matrix m);                     // T(global_trans) S(sfac) R(global_rot)
void individual_move_matrix(const Mol *mol, Matrix m); // T(tvec) R(rvec) T(centervec)
void view_base_matrix(Matrix m);                       // T(0, 0, -VIEWER_DISTANCE)
// Projection of the main window (perspective when persp is set) for a w x h window.
void projection_matrix(int persp, int w, int h, Matrix m);
// Eye coordinates of a model position p of mol, the base included.
void drawn_position(const Mol *mol, const float p[3], float eye[3]);
// Window pixel (origin bottom left, as glReadPixels counts) of an eye position.
void project_to_window(const float eye[3], int persp, int w, int h, float win[2]);

// ---- manipulation steps ----
// Window pixel to trackball coordinates.
void u_to_world(long sx, long sy, int w, int h, float *wx, float *wy);
// Centre of the trackball for mol: (0, 0) without one or in manipulate-all mode
// (clip_mode: a clipping plane is being moved, which keeps the molecule's centre).
void trackball_center_of(const Mol *mol, int clip_mode, int persp, int w, int h, float center[2]);
// Rotation for a drag from (ox, oy) to (nx, ny) in window pixels about trackballcenter.
void drag_rotation(long ox, long oy, long nx, long ny, int w, int h, float q[4]);
// Compose q onto global_rot (manipulate-all) or onto the current molecule's rvec.
void apply_rotation(const float q[4]);
// Add t to global_trans (manipulate-all) or t / sfac to the current molecule's tvec.
void apply_translation(const float t[3]);
// Turn by angle_rad about the axis "x", "y" or "z": every molecule about its own centre in
// manipulate-all mode, else the current one.
void flip(const char *axis, float angle_rad);

// ---- molecule settings ----
// Model of the main panel's radio group: 0 wire, 1 sticks, 2 ball and stick, 3 space filling.
int model_radio_value(const Mol *mol);
// Make one model (0..3 as above) the model of `bit` and of the current molecule.
void choose_model(int model);
// The molecule after the current one, cyclically; null with fewer than two.
Mol *next_molecule(void);
// Copy the current molecule's and surface's settings into `bit` and the globals the panels
// show, then refresh the panels and the log.
void update_interface_flags(void);
