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
