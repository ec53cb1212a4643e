// render/scene.h: the main window's frame: projection, background, molecules, surfaces and
// annotations. The model-view starts every frame at the viewer offset (load_view_base).
#pragma once

#include "core/orvalis.h"

extern unsigned long backcolor1, backcolor2; // background at the bottom and the top, packed
extern float clearcolor[4];                  // cleared to before a gradient is drawn
extern int drawingtime;                      // milliseconds the last frame took
extern int halftone_pattern;                 // next halftone of transparent surfaces
extern float distcolor[4], anglecolor[4], dihedcolor[4], labelcolor[4];
extern Matrix m; // the last rotation matrix of the frame's transforms

void drawit(void);               // display callback of the main window
void draw_frame(void);           // the whole frame into the back buffer, not swapped
void drawit2(void);              // the scene without background and swap (also per tile)
void draw_back(void);            // the background gradient
void reshape(int w, int h);      // reshape callback of the main window
void init_GL(void);              // fixed GL state, lights, materials and display lists
void init_persp(void);           // projection of the main window, model-view at the base
void load_view_base(void);       // model-view = the viewer offset (what "identity" used to be)
void apply_depthcue(void);       // the fog on or off as bit.depthcue says
void set_fog_range(void);        // fog from fogstart to fogend beyond the viewer offset
void global_move(void);          // multiply the global transform onto the model-view
void individual_move(Mol *mol);  // multiply a molecule's own transform
void set_color(unsigned long c); // current colour from a packed colour
void set_clear_color(unsigned long c); // clear colour from a packed colour
