// The surface list: adding, removing with partners (also from a molecule that is not the
// current one), value ranges and the grid mapped onto a surface.
#include "core/alloc.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

Surface *new_surface(const char *name, int npts = 3, char color = 0)
{
    Surfdot *dot = (Surfdot *)mem_calloc(npts, sizeof(Surfdot));
    Triangle *tri = (Triangle *)mem_calloc(1, sizeof(Triangle));
    return add_surface(SURFACE_ISO, dot, tri, 0.5f, nullptr, npts, 1, color, name);
}

void make_partners(Surface *a, Surface *b)
{
    a->second = b;
    b->second = a;
}

std::vector<std::string> names(const Mol *mol)
{
    std::vector<std::string> out;
    for (Surface *s = mol->firstsurf; s; s = s->next)
        out.push_back(s->name);
    return out;
}

} // namespace

TEST_F(SurfaceTest, AddedSurfacesAppendAndBecomeCurrent)
{
    Mol *mol = add_mol("m");
    surface_view_hooks.surface_mat_base = 100;
    bit.chickenwire = 1;
    Surface *a = new_surface("a");
    EXPECT_EQ(mol->firstsurf, a);
    EXPECT_EQ(actualsurf, a);
    Surface *b = new_surface("b", 3, 1);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(actualsurf, b);
    EXPECT_EQ(mol->nsurfs, 2);
    EXPECT_EQ(surface_number, 2);
    EXPECT_EQ(a->matindex, 100);
    EXPECT_EQ(b->matindex, 100 + 1 + SURFACE_MATERIAL_BANK);
    EXPECT_EQ(b->chickenwire, 1);
    EXPECT_EQ(b->clipplane_rvec[3], 1.0f);
    EXPECT_EQ(b->second, nullptr);
}

TEST_F(SurfaceTest, PropertyExtremaAndTheTexture)
{
    add_mol("m");
    static Texture texture;
    surface_view_hooks.actual_texture = [] { return &texture; };
    float *val = (float *)mem_calloc(3, sizeof(float));
    val[0] = 2.0f;
    val[1] = -1.0f;
    val[2] = 0.5f;
    Surface *s = add_surface(SURFACE_DOTS, (Surfdot *)mem_calloc(3, sizeof(Surfdot)), nullptr, 0.0f,
                             val, 3, 0, 0, "dots");
    EXPECT_EQ(s->vmin, -1.0f);
    EXPECT_EQ(s->vmax, 2.0f);
    EXPECT_EQ(s->texture, &texture);
    EXPECT_EQ(s->textype, TEXTYPE_OBJECT_LINEAR);
}

TEST_F(SurfaceTest, DeletingTheLastSurfaceTakesItsPartner)
{
    Mol *mol = add_mol("m");
    new_surface("kept");
    Surface *plus = new_surface("plus");
    Surface *minus = new_surface("minus");
    make_partners(plus, minus);
    delete_surface();
    EXPECT_EQ(names(mol), std::vector<std::string>{"kept"});
    EXPECT_EQ(mol->nsurfs, 1);
    EXPECT_EQ(surface_number, 1);
    EXPECT_EQ(actualsurf, mol->firstsurf);
    delete_surface();
    EXPECT_EQ(mol->firstsurf, nullptr);
    EXPECT_EQ(actualsurf, nullptr);
    delete_surface(); // nothing left: nothing happens
    EXPECT_EQ(mol->nsurfs, 0);
}

TEST_F(SurfaceTest, DeletingASurfaceTakesItsPartnerWhereverItIs)
{
    Mol *mol = add_mol("m");
    Surface *a = new_surface("a");
    new_surface("b");
    Surface *c = new_surface("c");
    make_partners(a, c);
    del_actualsurf(c);
    EXPECT_EQ(names(mol), std::vector<std::string>{"b"});
    EXPECT_EQ(mol->nsurfs, 1);
    EXPECT_EQ(actualsurf, mol->firstsurf);
    // The last surface's partner sits at the head: both go, the middle one stays.
    Surface *d = new_surface("d");
    Surface *e = new_surface("e");
    make_partners(mol->firstsurf, e);
    delete_surface();
    EXPECT_EQ(names(mol), std::vector<std::string>{"d"});
    EXPECT_EQ(actualsurf, d);
    del_actualsurf(nullptr);
}

TEST_F(SurfaceTest, RemovalUnlinksFromTheOwningMolecule)
{
    Mol *first = add_mol("first");
    Surface *own = new_surface("own");
    new_surface("other of first");
    Mol *second = add_mol("second"); // clears actualsurf
    EXPECT_EQ(actualsurf, nullptr);
    Surface *theirs = new_surface("theirs");
    del_actualsurf(own);
    EXPECT_EQ(names(first), std::vector<std::string>{"other of first"});
    EXPECT_EQ(first->nsurfs, 1);
    EXPECT_EQ(names(second), std::vector<std::string>{"theirs"});
    EXPECT_EQ(second->nsurfs, 1);
    EXPECT_EQ(actualsurf, theirs);
    // A surface no list holds is left alone.
    Surface loose = Surface();
    del_actualsurf(&loose);
    removeSurfFromList(&loose);
    EXPECT_EQ(second->nsurfs, 1);
}

TEST_F(SurfaceTest, GridValuesInterpolateTrilinearly)
{
    // A trilinear function is reproduced exactly; outside the box the value is 0.
    GridSpec g = {{-1.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 4.0f}, {5, 3, 7}};
    auto f = [](float x, float y, float z) { return 1.0f + x - 2.0f * y + 0.5f * z + x * y * z; };
    Mol *mol = molecule_with_grid(g, f);
    const float points[][3] = {{0.1f, 0.3f, 1.7f},  {1.0f, 2.0f, 4.0f},  {1.0f, 0.7f, 2.2f},
                               {-1.0f, 0.0f, 1.0f}, {1.01f, 1.0f, 2.0f}, {0.0f, -0.01f, 2.0f}};
    const int n = 6;
    Surfdot *dot = (Surfdot *)mem_calloc(n, sizeof(Surfdot));
    for (int p = 0; p < n; p++)
        for (int a = 0; a < 3; a++)
            dot[p].v[a] = points[p][a];
    Surface *s = add_surface(SURFACE_DOTS, dot, nullptr, 0.0f, nullptr, n, 0, 0, "probe");
    ASSERT_EQ(gridValuesOnSurface(s, mol->cube_value, &mol->box), 1);
    for (int p = 0; p < 4; p++)
        EXPECT_NEAR(s->val[p], f(points[p][0], points[p][1], points[p][2]), 1e-4) << p;
    EXPECT_EQ(s->val[4], 0.0f);
    EXPECT_EQ(s->val[5], 0.0f);
    EXPECT_EQ(cubeInterpol(0.5f, 0.5f, 0.5f, 0, 1, 2, 3, 4, 5, 6, 7), 3.5f);
}

TEST_F(SurfaceTest, TheGridOnItsOwnIsosurfaceGivesTheCutoff)
{
    Mol *mol = molecule_with_grid(cube_grid(2.0f, 31), [](float x, float y, float z) {
        return std::exp(-(x * x + 0.5f * y * y + z * z));
    });
    cutoff = 0.3f;
    ASSERT_EQ(cubes(), 1);
    gridValues(actualsurf);
    EXPECT_NEAR(actualsurf->vmin, 0.3f, 0.01f);
    EXPECT_NEAR(actualsurf->vmax, 0.3f, 0.01f);
    EXPECT_EQ(actualsurf->texenv, TEXENV_MODULATE);
    (void)mol;
}

TEST_F(SurfaceTest, GridValuesNeedAMoleculeASurfaceAndAGrid)
{
    gridValues(nullptr);
    Mol *mol = add_mol("m");
    gridValues(nullptr);
    Surface *s = new_surface("s");
    gridValues(s);
    EXPECT_EQ(recorded('i'),
              (std::vector<std::string>{"no molecule", "no surface", "no 3D lattice"}));
    EXPECT_EQ(s->val, nullptr);
    molecule_with_grid(cube_grid(1.0f, 3), [](float, float, float) { return 1.0f; });
    clear_recorded_messages();
    mem_fail_after(0);
    EXPECT_EQ(gridValuesOnSurface(s, mol->cube_value, &mol->box), 0);
    mem_fail_after(-1);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"can't allocate the value array"});
    EXPECT_EQ(s->val, nullptr);
}
