// tests/unit/surface/surface_test.h: what the grid and surface tests share: a fixture (the
// model fixture, whose reset covers the surface units), and grids written as .macu files from
// a function of position.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "surface/cubes.h"
#include "surface/grid.h"
#include "surface/surflist.h"
#include "tests/support/model_test.h"

class SurfaceTest : public ModelTest
{
};

struct GridSpec {
    float lo[3], hi[3];
    int n[3];
};

inline void put_word(std::string &s, int32_t w)
{
    char b[4];
    memcpy(b, &w, 4);
    s.append(b, 4);
}

inline void put_float(std::string &s, float f)
{
    char b[4];
    memcpy(b, &f, 4);
    s.append(b, 4);
}

// The bytes of a .macu file with the value f(x, y, z) at every node (x fastest).
inline std::string macu_bytes(const GridSpec &g, const std::function<float(float, float, float)> &f)
{
    std::string s;
    put_word(s, 36);
    for (int a = 0; a < 3; a++) {
        put_float(s, g.lo[a]);
        put_float(s, g.hi[a]);
    }
    // The extents are stored x1 x2 y1 y2 z1 z2.
    for (int a = 0; a < 3; a++)
        put_word(s, g.n[a]);
    put_word(s, 36);
    const int plane = 4 * g.n[0] * g.n[1];
    for (int k = 0; k < g.n[2]; k++) {
        put_word(s, plane);
        float z = g.lo[2] + k * (g.hi[2] - g.lo[2]) / (g.n[2] - 1);
        for (int j = 0; j < g.n[1]; j++) {
            float y = g.lo[1] + j * (g.hi[1] - g.lo[1]) / (g.n[1] - 1);
            for (int i = 0; i < g.n[0]; i++) {
                float x = g.lo[0] + i * (g.hi[0] - g.lo[0]) / (g.n[0] - 1);
                put_float(s, f(x, y, z));
            }
        }
        put_word(s, plane);
    }
    return s;
}

// A molecule holding the grid of f, read through readmacu.
inline Mol *molecule_with_grid(const GridSpec &g,
                               const std::function<float(float, float, float)> &f,
                               const char *name = "grid.macu")
{
    Mol *mol = actualmol ? actualmol : add_mol(name);
    TempFile file(macu_bytes(g, f), ".macu");
    EXPECT_EQ(readmacu(file.path(), GRID_LOAD), 1);
    return mol;
}

inline GridSpec cube_grid(float half, int n)
{
    return GridSpec{{-half, -half, -half}, {half, half, half}, {n, n, n}};
}

inline bool has_line(char channel, const std::string &text)
{
    for (const std::string &s : recorded(channel))
        if (s == text)
            return true;
    return false;
}
