// ui/texture_editor.h: the "texture interface" window: a preview of the current texture, the
// list stepped through, images loaded or copied, the current texture's filters, wraps and
// visible range set, and the texture assigned to surfaces, elements, the bonds or the
// background.
#pragma once

struct Surface;
struct Element;
class GLUI;

extern int textureinterfwin; // GLUT window of the editor, 0 until first opened
extern GLUI *textureinterfglui_right, *textureinterfglui_bottom;
extern int texprop_live[4]; // wrap s, wrap t, mag filter, min filter (GL enumerants)
extern int texenv_live;     // environment mode given with an assigned texture

#define TEXTURE_EDITOR_WIDTH  400
#define TEXTURE_EDITOR_HEIGHT 454

// Opens the window, or raises it when it exists.
void textureinterf(void);
void textureinterfglui_cb(int code);
void draw_textureinterf(void);
void reshape_textureinterf(int w, int h);

// The picked assignments: the current texture with the editor's settings (and its visible
// range for surfaces) with texture type `type`; "assign no texture" removes the texture.
void texture_to_surface(Surface *sp, int type);
void texture_to_element(Element *e, int type);

// The menu's "Texture" entry, loading images through the browser, and the first and current
// texture for the surface units.
void install_textures(void);
