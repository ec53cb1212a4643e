// render/scene.h: the main window's frame: projection, background, molecules, surfaces and
// annotations.
#pragma once

void drawit(void);             // display callback of the main window
void reshape(int w, int h);    // reshape callback of the main window
void init_GL(void);            // fixed GL state, lights, materials and display lists
void init_persp(void);         // projection of the main window
