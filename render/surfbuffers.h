// render/surfbuffers.h: surfaces drawn from vertex buffers kept in GL, one set per surface and
// GL context, rebuilt only when what they hold changes (a hash of the surface's vertices,
// triangles, normals and values and of the colour scale, taken at every draw). The caller sets
// every GL state as for client arrays; these calls bind the buffers, draw and unbind them.
//
// ORVALIS_SURFACE_VBO=0 in the environment, or a GL older than 1.5, keeps the client arrays and
// immediate mode of render/surfaces.C.
#pragma once

#include "core/orvalis.h"

extern int surface_buffers_wanted; // 1 unless switched off (tests flip it to compare the paths)
extern long surface_buffer_draws;  // draws served from buffers since the start
extern long surface_buffer_culled; // of those, the ones of a closed surface without back faces

// Each returns 1 when it drew sp from buffers, 0 when the caller must draw it the old way
// (buffers off or unavailable, out of memory, a triangle naming a vertex that is not there).
// Every vertex as a point; in the scale colour of its value (wire bias) when `coloured`.
int buffered_dots(const Surface *sp, int coloured);
// Triangles of a closed, opaque, unclipped surface that the viewer sees from outside are drawn
// without their back faces, which the front faces would hide.
// The triangles with their vertex normals; with per-vertex scale colours (bias 0, the scale's
// alpha as set now) when `coloured`, or texture coordinates of the two value sets when
// `textured`.
int buffered_triangles(const Surface *sp, int coloured, int textured);
// Every edge of the triangles once; when `coloured`, in the scale colour (wire bias) of the mean
// value of the first triangle holding it.
int buffered_edges(const Surface *sp, int coloured);
// Flat shading (the caller sets GL_FLAT and makes sp->trinorm): each triangle lit with its own
// normal; `coloured` in the scale colour of its third corner's value, `textured` with texture
// coordinates of the first value set.
int buffered_flat(const Surface *sp, int coloured, int textured);
// Releases the buffers of surfaces no longer held by any molecule (each frame, after drawing).
void sweep_surface_buffers(void);
