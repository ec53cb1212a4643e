// surface/cubes.h: isosurfaces of the current molecule's grid by marching cubes, plane after
// plane in slabs over threads, each grid node owning at most one vertex; the default surface after
// a grid calculation; the fast van der Waals-like surface; the volume estimates.
#pragma once

#include "core/orvalis.h"

extern float dotcubesize; // lattice spacing of the fast surface (Angstrom), 0.25
// Threads (slabs of z planes) of an extraction; 0: one per core for grids large enough. The
// surfaces are the same, byte for byte, for every count.
extern int cubes_threads;
// Slabs the last extraction's pass ran in: the threads' own and those they shared out.
extern int cubes_last_slabs;

// What an extraction shows while it runs; the view side fills it. Null members do nothing.
struct CubesViewHooks {
    void (*begin)(Mol *mol); // front buffer, the molecule's transformation
    void (*plane)(float x1, float x2, float y1, float y2, float z); // outline of one plane
    void (*end)(void); // back buffer again, transformations restored
};
extern CubesViewHooks cubes_view_hooks;

// Extracts the isosurface of the current molecule's grid at `cutoff` (and at -cutoff with
// bit.both_signs), adds it (them, as partners) and logs counts and volumes. 0 when refused.
int cubes(void);
// Reads the grid file a calculation wrote and shows its default isosurfaces.
void defaultSurfaces(const char *fileName);
void fast_surf(void);
void approx_volumes(void);
void exact_volumes(Surface *sp);
double compute_volume(const Surface *sp); // signed; outward winding gives a positive volume
// Number of triangle edges not shared by exactly two triangles of the surface.
long surface_open_edges(const Surface *sp);
// Number of edges whose triangles do not pair up, one running along it each way: the rims of
// holes and the seams of wrongly wound triangles. Where merged vertices pinch two sheets
// together an edge has four triangles and is still paired.
long surface_unpaired_edges(const Surface *sp);
// Both counts at once.
void surface_edge_counts(const Surface *sp, long *open, long *unpaired);
// Frees what extractions keep for the next one over planes of the same size (the threads'
// planes and caches, the slabs' arrays).
void release_cubes_work(void);
void reset_cubes_globals(void);
