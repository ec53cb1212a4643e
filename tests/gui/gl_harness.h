// tests/gui/gl_harness.h: what the in-process GL tests share: one double-buffered window of
// GL_TEST_SIZE pixels under the virtual X server, the main window's globals, and the read-back.
// Pixels are read from the back buffer right after the frame is drawn, before any swap.
#pragma once

#include "ui/mainwin.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

const int GL_TEST_SIZE = 400;

struct Pixel {
    int r, g, b;
};

// Opens the window and initialises GL before the first test; `program` is the name given to GLUT.
// Register it once: ::testing::AddGlobalTestEnvironment(gl_test_environment("test_x_gl")).
::testing::Environment *gl_test_environment(const char *program);

// Draws the frame and reads the whole back buffer, bottom row first, 3 bytes a pixel.
std::vector<unsigned char> read_frame(void);
// Draws the frame and reads the one pixel nearest window position (x, y).
Pixel probe(float x, float y);
// Window pixel of a position in the first molecule's frame.
void window_of(const float p[3], float win[2]);
// Draws the frame and saves it as ORVALIS_GUI_OUT/name.png (through a PPM and ImageMagick when
// it is there; the PPM stays otherwise).
void save_screenshot(const std::string &name);

struct Mol;
struct Surface;

// The test grid: 4 - (x^2 + y^2 + z^2) over -2 .. 2 Angstrom at 33 nodes an axis, highest at
// the centre like an orbital's lobe, so the isosurface's normals point outwards.
const int SPHERE_GRID_NODES = 33;     // spacing 0.125
const float SPHERE_PEAK = 4.0f;       // grid value at the centre
const float SPHERE_RADIUS = 1.5f;     // of the isosurface x^2 + y^2 + z^2 = RADIUS^2
const float SPHERE_VIEW_SCALE = 0.4f; // sfac: the sphere is about 240 pixels across

// The view the model tests draw in: the viewer offset hooked in, black background, quality high,
// fog from -0.5 to 1.51 beyond the viewer offset, a GL_TEST_SIZE square window.
void plain_model_view(void);

// The view the surface tests draw in: the surface materials and the viewer offset hooked in,
// black background, quality high, no textures, a GL_TEST_SIZE square window.
void plain_surface_view(void);

// A new molecule holding the test grid (grid planes in the middle), view reset to it.
Mol *spherical_grid(void);
// The isosurface of a new test grid at SPHERE_RADIUS, made by marching cubes.
Surface *sphere_surface(void);
