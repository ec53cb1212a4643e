// render/materials.h: the material display lists (defaults, elements, surfaces, named ones)
// and the three lights. Made once in the main window's context by init_GL.
#pragma once

#define N_DEF_MATERIALS   11
#define N_SURFACE_COLOURS 22

struct Material {
    float ambient[4], diffuse[4], specular[4], emission[4];
    float shininess;
};

extern Material def_materials[N_DEF_MATERIALS];       // grey ... red hot
extern Material surface_materials[N_SURFACE_COLOURS]; // colours of new surfaces

extern unsigned int def_mat_base;     // + 0..10: the default materials
extern unsigned int element_mat_base; // + element number: the element's material
extern unsigned int surface_mat_base; // + 0..21 surface colours, + 22 + j: partner of j
extern unsigned int bond_mat, arrow_mat, pick_mat, box_mat;

// Default material index of an element's colour (colours above 10 are dark grey).
int element_material_index(int col);

void gen_def_materials(void); // the 11 default materials and the four named ones
void gen_materials(void);     // all material lists
// Rebuild the list of one element from its colour in the element table.
void gen_element_material(int ord);
// Recompile one material list (front faces) with `mat`, in the current GL context.
void compile_material_list(unsigned int list, const Material *mat);
void set_light(void); // three directional lights fixed to the viewer
