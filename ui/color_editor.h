// ui/color_editor.h: the colour and material editor ("color interface"): the edited material,
// its preview, and assigning it to (or reading it from) elements, bonds, surfaces, arrows and
// the box; its diffuse colour for the background and the annotations; alpha blending.
#pragma once

class GLUI;
struct AtoM;

extern float diffuse_live[4], specular_live[4], ambient_live[4], emission_live[4];
extern float shininess_live;         // the edited material; its alpha is diffuse_live[3]
extern int def_live;                 // default material last loaded (0 ... 10)
extern int colorinterfwin;           // GLUT window of the editor, 0 until it exists
extern GLUI *colorinterfglui_right;  // the assign and get buttons, null until built
extern GLUI *colorinterfglui_bottom; // the material spinners, null until built
extern float ratio;                  // width / height of the preview area

// Opens the editor, or shows and raises it when it exists.
void colorinterf(void);
// Control callback of both sub-windows; 0 for a code that is not the editor's.
int colorinterfglui_cb(int code);
void draw_colorinterf(void);
void reshape_colorinterf(int w, int h);

// The picking actions of the editor: the edited material into the element of `ap` or into
// the current surface (which also gets its alpha), or their material into the editor.
void assign_color_to_atom(AtoM *ap);
void assign_color_to_actualsurf(void);
void get_color_from_atom(AtoM *ap);
void get_color_from_actualsurf(void);

// The menu's "Color" entry opens the editor.
void install_color_editor(void);
void reset_color_editor_state(void); // the next opening loads material 0 again (start-up, tests)
