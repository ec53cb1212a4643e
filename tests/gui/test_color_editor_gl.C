// tests/gui/test_color_editor_gl.C: the colour editor's material lists in a real GL context:
// what is assigned is what the lists hold afterwards, what is read back is what they held,
// a surface's alpha byte, surfaces sharing a colour, the background and annotation colours,
// and the picks that need a molecule.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/codes.h"
#include "core/materials_math.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "render/materials.h"
#include "render/scene.h"
#include "surface/surflist.h"
#include "tests/gui/gl_harness.h"
#include "tests/unit/surface/surface_test.h"
#include "ui/color_editor.h"
#include "ui/picking.h"
#include "ui/state.h"

namespace
{

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_color_editor_gl"));

// A material whose five components all differ from each other and from the defaults.
const Material DISTINCT = {{0.11f, 0.12f, 0.13f, 1.0f},
                           {0.21f, 0.52f, 0.83f, 0.5f},
                           {0.31f, 0.32f, 0.33f, 1.0f},
                           {0.41f, 0.42f, 0.43f, 1.0f},
                           42.0f};

void set_edited(const Material &m)
{
    for (int i = 0; i < 4; i++) {
        ambient_live[i] = m.ambient[i];
        diffuse_live[i] = m.diffuse[i];
        specular_live[i] = m.specular[i];
        emission_live[i] = m.emission[i];
    }
    shininess_live = m.shininess;
}

Material edited(void)
{
    Material m;
    for (int i = 0; i < 4; i++) {
        m.ambient[i] = ambient_live[i];
        m.diffuse[i] = diffuse_live[i];
        m.specular[i] = specular_live[i];
        m.emission[i] = emission_live[i];
    }
    m.shininess = shininess_live;
    return m;
}

Material list_material(unsigned int list)
{
    glutSetWindow(mainwin);
    glCallList(list);
    Material m;
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, m.ambient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m.diffuse);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, m.specular);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, m.emission);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &m.shininess);
    return m;
}

void expect_same(const Material &a, const Material &b)
{
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a.ambient[i], b.ambient[i], 1e-6);
        EXPECT_NEAR(a.diffuse[i], b.diffuse[i], 1e-6);
        EXPECT_NEAR(a.specular[i], b.specular[i], 1e-6);
        EXPECT_NEAR(a.emission[i], b.emission[i], 1e-6);
    }
    EXPECT_NEAR(a.shininess, b.shininess, 1e-4);
}

class ColorEditorGlTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        surface_view_hooks.surface_mat_base = surface_mat_base;
        saved_ = edited();
        backcolor1 = backcolor2 = 0;
        bit.texture = 0;
        reshape(GL_TEST_SIZE, GL_TEST_SIZE);
    }
    void TearDown() override
    {
        set_edited(saved_);
        reset_program_state();
        backcolor1 = backcolor2 = 0;
        SurfaceTest::TearDown();
        glutSetWindow(mainwin);
        gen_materials(); // the element and named lists as the program starts with them
    }
    Material saved_;
};

TEST_F(ColorEditorGlTest, SurfaceAlphaComesFromTheEditedAlpha)
{
    Surface *sp = sphere_surface();
    ASSERT_TRUE(sp);
    actualsurf = sp;
    struct Case {
        float alpha;
        int byte;
    };
    const Case cases[] = {{1.0f, 0}, {0.5f, 128}, {0.0f, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alpha);
        set_edited(DISTINCT);
        diffuse_live[3] = c.alpha;
        assign_color_to_actualsurf();
        EXPECT_EQ(sp->alpha, c.byte);
        EXPECT_NEAR(list_material((unsigned int)sp->matindex).diffuse[3], c.alpha, 1e-6);
    }
}

TEST_F(ColorEditorGlTest, SurfaceMaterialReadBackAndGivenToAnElementCopiesAllFive)
{
    Surface *sp = sphere_surface();
    ASSERT_TRUE(sp);
    actualsurf = sp;
    set_edited(DISTINCT);
    assign_color_to_actualsurf();
    set_edited(def_materials[0]);
    get_color_from_actualsurf();
    expect_same(edited(), DISTINCT);

    AtoM *oxygen = add_atom(8, 0.0f, 0.0f, 0.0f);
    const Material hydrogen_before = list_material(element_mat_base + 1);
    assign_color_to_atom(oxygen);
    expect_same(list_material(element_mat_base + 8), DISTINCT);
    expect_same(list_material(element_mat_base + 1), hydrogen_before);
    set_edited(def_materials[0]);
    get_color_from_atom(oxygen);
    expect_same(edited(), DISTINCT);
}

TEST_F(ColorEditorGlTest, AssigningToOneSurfaceLeavesASurfaceOfTheSameColourAlone)
{
    // The first surfaces of two molecules start with the same colour list.
    Surface *first = sphere_surface();
    Surface *second = sphere_surface();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->matindex, second->matindex);
    const Material shared = list_material((unsigned int)second->matindex);
    actualsurf = first;
    set_edited(DISTINCT);
    assign_color_to_actualsurf();
    EXPECT_NE(first->matindex, second->matindex);
    expect_same(list_material((unsigned int)first->matindex), DISTINCT);
    expect_same(list_material((unsigned int)second->matindex), shared);
    // A second assignment reuses the surface's own list.
    const int own = first->matindex;
    set_edited(def_materials[4]);
    assign_color_to_actualsurf();
    EXPECT_EQ(first->matindex, own);
    expect_same(list_material((unsigned int)own), def_materials[4]);
}

TEST_F(ColorEditorGlTest, BondArrowAndBoxListsTakeAndGiveTheMaterial)
{
    struct Case {
        int assign, get;
        const unsigned int *list;
    };
    const Case cases[] = {{COLOR_TO_BOND, COLOR_FROM_BOND, &bond_mat},
                          {COLOR_TO_ARROW, COLOR_FROM_ARROW, &arrow_mat},
                          {COLOR_TO_BOX, COLOR_FROM_BOX, &box_mat}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.assign);
        const Material pick_before = list_material(pick_mat);
        set_edited(DISTINCT);
        EXPECT_EQ(colorinterfglui_cb(c.assign), 1);
        expect_same(list_material(*c.list), DISTINCT);
        expect_same(list_material(pick_mat), pick_before);
        set_edited(def_materials[0]);
        EXPECT_EQ(colorinterfglui_cb(c.get), 1);
        expect_same(edited(), DISTINCT);
    }
}

TEST_F(ColorEditorGlTest, DefaultMaterialsSpinnerLoadsEveryDefault)
{
    const int saved_def = def_live;
    for (int n = 0; n < N_DEF_MATERIALS; n++) {
        SCOPED_TRACE(n);
        def_live = n;
        colorinterfglui_cb(COLOR_DEFAULT_MATERIAL);
        expect_same(edited(), def_materials[n]);
    }
    def_live = saved_def;
}

TEST_F(ColorEditorGlTest, SameDiffuseForTopAndBottomGivesAPlainBackground)
{
    set_edited(DISTINCT);
    diffuse_live[0] = 0.2f;
    diffuse_live[1] = 0.4f;
    diffuse_live[2] = 0.6f;
    colorinterfglui_cb(COLOR_TO_BACK_BOTTOM);
    colorinterfglui_cb(COLOR_TO_BACK_TOP);
    EXPECT_EQ(backcolor1, 0xff996633ul); // (int)(255 * 0.2) = 51 in the lowest byte
    EXPECT_EQ(backcolor2, backcolor1);
    // probe counts rows from the bottom.
    const Pixel bottom = probe(5.0f, 5.0f), top = probe(5.0f, GL_TEST_SIZE - 5.0f);
    EXPECT_NEAR(bottom.r, 51, 1);
    EXPECT_NEAR(bottom.g, 102, 1);
    EXPECT_NEAR(bottom.b, 153, 1);
    EXPECT_EQ(top.r, bottom.r);
    EXPECT_EQ(top.g, bottom.g);
    EXPECT_EQ(top.b, bottom.b);

    // A red top over the blue-grey bottom is a gradient again.
    diffuse_live[0] = 1.0f;
    diffuse_live[1] = diffuse_live[2] = 0.0f;
    colorinterfglui_cb(COLOR_TO_BACK_TOP);
    EXPECT_EQ(backcolor2, 0xff0000fful);
    const Pixel red_top = probe(5.0f, GL_TEST_SIZE - 5.0f);
    EXPECT_GT(red_top.r, 200);
    EXPECT_LT(red_top.b, 30);
}

TEST_F(ColorEditorGlTest, AnnotationColoursTakeTheDiffuseRgbAndKeepTheirAlpha)
{
    struct Case {
        int code;
        float *color;
    };
    const Case cases[] = {{COLOR_TO_LABEL, labelcolor},
                          {COLOR_TO_DISTANCE, distcolor},
                          {COLOR_TO_ANGLE, anglecolor},
                          {COLOR_TO_DIHEDRAL, dihedcolor}};
    set_edited(DISTINCT);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        float saved[4];
        for (int i = 0; i < 4; i++)
            saved[i] = c.color[i];
        c.color[3] = 0.75f;
        colorinterfglui_cb(c.code);
        EXPECT_FLOAT_EQ(c.color[0], DISTINCT.diffuse[0]);
        EXPECT_FLOAT_EQ(c.color[1], DISTINCT.diffuse[1]);
        EXPECT_FLOAT_EQ(c.color[2], DISTINCT.diffuse[2]);
        EXPECT_FLOAT_EQ(c.color[3], 0.75f);
        for (int i = 0; i < 4; i++)
            c.color[i] = saved[i];
    }
}

TEST_F(ColorEditorGlTest, PicksNeedAMolecule)
{
    const int codes[] = {PICK_COLOR_TO_ATOM, PICK_COLOR_TO_SURFACE, PICK_COLOR_FROM_ATOM,
                         PICK_COLOR_FROM_SURFACE};
    for (int code : codes) {
        SCOPED_TRACE(code);
        clear_recorded_messages();
        colorinterfglui_cb(code);
        const std::vector<std::string> log = recorded('l');
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "No molecule loaded");
        EXPECT_EQ(picking_mode, 0);
    }
    add_mol("water");
    add_atom(8, 0.0f, 0.0f, 0.0f);
    struct Case {
        int code;
        const char *instruction;
    };
    const Case cases[] = {{PICK_COLOR_TO_ATOM, "assign color to atom type"},
                          {PICK_COLOR_FROM_ATOM, "assign color to atom type"},
                          {PICK_COLOR_TO_SURFACE, "assign color to surface"},
                          {PICK_COLOR_FROM_SURFACE, "assign color to surface"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        clear_recorded_messages();
        colorinterfglui_cb(c.code);
        EXPECT_EQ(picking_mode, 1);
        EXPECT_EQ(pick_key, c.code);
        const std::vector<std::string> log = recorded('l');
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.instruction);
    }
}

} // namespace
