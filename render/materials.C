// render/materials.C: material display lists and lights. Every list sets the front-face
// material only; the lights are set while the model-view is free of rotation, so they stay
// fixed relative to the viewer.
#include "render/materials.h"

#include <cstdio>

#include <GL/gl.h>

#include "core/orvalis.h"

#define BLACK                                                                                      \
    {                                                                                              \
        0.0f, 0.0f, 0.0f, 1.0f                                                                     \
    }
#define WHITE                                                                                      \
    {                                                                                              \
        1.0f, 1.0f, 1.0f, 1.0f                                                                     \
    }

Material def_materials[N_DEF_MATERIALS] = {
    {BLACK, {0.7f, 0.7f, 0.7f, 1.0f}, WHITE, BLACK, 100.0f},                     // grey
    {BLACK, {0.7f, 0.0f, 0.0f, 1.0f}, WHITE, BLACK, 100.0f},                     // red
    {BLACK, {0.0f, 0.4f, 0.0f, 1.0f}, WHITE, BLACK, 100.0f},                     // green
    {BLACK, {0.0f, 0.0f, 0.6f, 1.0f}, WHITE, BLACK, 100.0f},                     // blue
    {BLACK, {0.8f, 0.8f, 0.0f, 1.0f}, WHITE, BLACK, 100.0f},                     // yellow
    {BLACK, {0.0f, 0.7f, 0.7f, 1.0f}, WHITE, BLACK, 100.0f},                     // cyan
    {BLACK, {0.6f, 0.0f, 0.6f, 1.0f}, WHITE, BLACK, 100.0f},                     // magenta
    {BLACK, {0.25f, 0.25f, 0.25f, 1.0f}, WHITE, BLACK, 100.0f},                  // dark grey
    {BLACK, {0.3f, 0.2f, 0.1f, 1.0f}, WHITE, BLACK, 100.0f},                     // brown
    {BLACK, {0.45f, 0.4f, 0.25f, 1.0f}, {1.0f, 1.0f, 0.6f, 1.0f}, BLACK, 30.0f}, // gold
    {BLACK,
     {0.7f, 0.2f, 0.1f, 1.0f},
     {0.8f, 0.7f, 0.7f, 1.0f},
     {0.8f, 0.3f, 0.1f, 1.0f},
     15.0f}, // red hot
};

#define SURF(r, g, b)                                                                              \
    {                                                                                              \
        BLACK, {r, g, b, 1.0f}, WHITE, BLACK, 50.0f                                                \
    }
Material surface_materials[N_SURFACE_COLOURS] = {
    SURF(0.7f, 0.7f, 0.7f),   SURF(0.8f, 0.6f, 0.0f),  SURF(0.8f, 0.45f, 0.0f),
    SURF(0.75f, 0.35f, 0.0f), SURF(0.7f, 0.25f, 0.0f), SURF(0.65f, 0.15f, 0.0f),
    SURF(0.6f, 0.0f, 0.0f),   SURF(0.6f, 0.0f, 0.15f), SURF(0.6f, 0.0f, 0.3f),
    SURF(0.6f, 0.0f, 0.45f),  SURF(0.6f, 0.0f, 0.6f),  SURF(0.0f, 0.0f, 0.6f),
    SURF(0.0f, 0.2f, 0.6f),   SURF(0.0f, 0.4f, 0.6f),  SURF(0.0f, 0.5f, 0.6f),
    SURF(0.0f, 0.6f, 0.6f),   SURF(0.0f, 0.6f, 0.45f), SURF(0.0f, 0.6f, 0.3f),
    SURF(0.0f, 0.6f, 0.15f),  SURF(0.0f, 0.6f, 0.0f),  SURF(0.2f, 0.6f, 0.0f),
    SURF(0.4f, 0.6f, 0.0f),
};

unsigned int def_mat_base = 0, element_mat_base = 0, surface_mat_base = 0;
unsigned int bond_mat = 0, arrow_mat = 0, pick_mat = 0, box_mat = 0;

int element_material_index(int col) { return col >= 0 && col <= 10 ? col : 7; }

static unsigned int new_lists(int n)
{
    unsigned int base = glGenLists(n);
    if (!base)
        printf("can't get new listindex\n");
    return base;
}

static void compile_material(unsigned int list, const Material *mat)
{
    glNewList(list, GL_COMPILE);
    glMaterialfv(GL_FRONT, GL_AMBIENT, mat->ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mat->diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, mat->specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, mat->emission);
    glMaterialf(GL_FRONT, GL_SHININESS, mat->shininess);
    glEndList();
}

void compile_material_list(unsigned int list, const Material *mat)
{
    if (list)
        compile_material(list, mat);
}

void gen_def_materials(void)
{
    if (!def_mat_base)
        def_mat_base = new_lists(N_DEF_MATERIALS);
    if (def_mat_base)
        for (int i = 0; i < N_DEF_MATERIALS; i++)
            compile_material(def_mat_base + i, &def_materials[i]);
    struct Named {
        unsigned int *list;
        int material;
    };
    const Named named[] = {{&bond_mat, 7}, {&arrow_mat, 1}, {&pick_mat, 10}, {&box_mat, 3}};
    for (const Named &n : named) {
        if (!*n.list)
            *n.list = new_lists(1);
        if (*n.list)
            compile_material(*n.list, &def_materials[n.material]);
    }
}

void gen_element_material(int ord)
{
    if (!element_mat_base || ord < 0 || ord >= N_ELEMENTS)
        return;
    compile_material(element_mat_base + ord,
                     &def_materials[element_material_index(element[ord].col)]);
}

void gen_materials(void)
{
    gen_def_materials();
    if (!element_mat_base)
        element_mat_base = new_lists(N_ELEMENTS);
    for (int n = 0; n < N_ELEMENTS; n++)
        gen_element_material(n);
    if (!surface_mat_base)
        surface_mat_base = new_lists(2 * N_SURFACE_COLOURS);
    if (surface_mat_base) {
        for (int j = 0; j < N_SURFACE_COLOURS; j++) {
            compile_material(surface_mat_base + j, &surface_materials[j]);
            // The opposite-sign partner: ten colours on, colour 11 pairs with 21.
            int partner = j == 11 ? 21 : (j + 10) % 21;
            compile_material(surface_mat_base + N_SURFACE_COLOURS + j, &surface_materials[partner]);
        }
    }
}

void set_light(void)
{
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    struct Light {
        unsigned int id;
        float diffuse[4], direction[4];
    };
    const Light lights[] = {
        {GL_LIGHT0, {1.0f, 1.0f, 1.0f, 1.0f}, {0.4f, 0.4f, 1.0f, 0.0f}},
        {GL_LIGHT1, {0.5f, 0.5f, 0.5f, 1.0f}, {-1.0f, 1.0f, 1.0f, 0.0f}},
        {GL_LIGHT2, {0.7f, 0.7f, 0.7f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f}},
    };
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (const Light &l : lights) {
        glLightfv(l.id, GL_AMBIENT, ambient);
        glLightfv(l.id, GL_DIFFUSE, l.diffuse);
        glLightfv(l.id, GL_SPECULAR, l.diffuse);
        glLightfv(l.id, GL_POSITION, l.direction);
        glEnable(l.id);
    }
    glPopMatrix();
    const float model_ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
    glEnable(GL_LIGHTING);
}
