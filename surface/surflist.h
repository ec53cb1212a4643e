// surface/surflist.h: the surface list of a molecule: adding surfaces, removing them with their
// sign partner, the range of their per-vertex values, and values mapped onto a surface: the
// molecule's grid by trilinear interpolation, the electrostatic potential point by point.
#pragma once

#include "core/orvalis.h"

#define SURFACE_ISO           'n' // marching-cubes isosurface
#define SURFACE_DOTS          'o' // dot surface
#define TEXTYPE_OBJECT_LINEAR 1099
#define TEXENV_MODULATE       0x2100u // the GL environment mode GL_MODULATE
#define SURFACE_MATERIALS     21      // material lists per bank
#define SURFACE_MATERIAL_BANK 22      // offset of the bank for negative partners

// What the surface list needs from the windows; the view side fills it at start-up. A null
// member does nothing (or gives null / 0).
struct SurfaceViewHooks {
    void (*update_interface_flags)(void); // the current surface's drawing flags into `bit`
    Texture *(*actual_texture)(void);     // the texture chosen in the texture editor
    Texture *(*first_texture)(void);      // the first texture, made on demand
    void (*set_vmin_vmax)(Surface *sp);   // opens the range dialog for a surface
    unsigned int surface_mat_base;        // first material display list of surfaces
};
extern SurfaceViewHooks surface_view_hooks;

extern int surface_number; // surfaces made minus surfaces removed, over all molecules

// A new surface at the end of the current molecule's list, made current; it takes over the
// heap arrays `dot`, `tri` and `val` and copies `name`. Ends the program when out of memory.
Surface *add_surface(char type, Surfdot *dot, Triangle *tri, float contour, float *val, int npts,
                     int ntri, char color, const char *name);
void getPropertyExtrema(Surface *sp);
// The smallest and largest of the `n` values at v into *lo and *hi; unchanged when there are none.
void value_range(const float *v, int n, float *lo, float *hi);
// The molecule whose list holds `sp`; null when none does.
Mol *surface_owner(const Surface *sp);
// Unlinks `x` from the list of the molecule that owns it; its `next` becomes null.
void removeSurfFromList(Surface *x);
// Removes the most recent surface of the current molecule together with its partner.
void delete_surface(void);
// Removes `surf` and its partner; null does nothing.
void del_actualsurf(Surface *surf);

// Maps the current molecule's grid onto a picked surface and colours it by the values.
void gridValues(Surface *picked);
// Grid values at the vertices of `sp` (0 outside the box) become its values; 0 when the
// value array can't be allocated (the old values stay).
int gridValuesOnSurface(Surface *sp, float ***cube, const Box *bp);
float getValueOnSurface(const Surfdot *pt);
float cubeInterpol(float dx, float dy, float dz, float p000, float p100, float p110, float p010,
                   float p001, float p101, float p111, float p011);
// The electrostatic potential of the atomic charges (calc_mep, qc/evaluate.h) at every point
// of `surf` becomes its values; then the range dialog.
void mep_dot_surface(Surface *surf);
// The exact potential of the wave function (qc/esp.h) at every point of `surf`, evaluated at
// each point, becomes its values; then the range dialog. The green note shows the progress.
void esp_dot_surface(Surface *surf);
void reset_surface_list_globals(void);
