// core/box.C: the calculation box. It encloses the current molecule's atoms with a margin and
// carries the wanted lattice spacing; it is fitted again whenever bonds are perceived.
#include "core/box.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

// The start value of the lattice spacing, written once: the definition and reset_box_state
// both take it from here.
static constexpr float START_ORBCUBESIZE = 0.25f; // Angstrom

Box box;
float orbcubesize = START_ORBCUBESIZE;

void reset_box_state(void)
{
    memset(&box, 0, sizeof box);
    orbcubesize = START_ORBCUBESIZE;
}

static const float BOX_MARGIN = 1.5f;     // Angstrom beyond the outermost atoms
static const float SMOOTH_SPACING = 0.1f; // Angstrom: surfaces of small molecules look smooth
static const int MOST_NODES = 80;         // along the longest axis, so big molecules stay fast

void create_box(void)
{
    Mol *mol = actualmol;
    if (!mol || !mol->firstatom)
        return;
    const AtoM *first = mol->firstatom;
    box.x1 = box.x2 = first->coord[0];
    box.y1 = box.y2 = first->coord[1];
    box.z1 = box.z2 = first->coord[2];
    for (const AtoM *a = first->next; a; a = a->next) {
        if (a->coord[0] < box.x1)
            box.x1 = a->coord[0];
        if (a->coord[0] > box.x2)
            box.x2 = a->coord[0];
        if (a->coord[1] < box.y1)
            box.y1 = a->coord[1];
        if (a->coord[1] > box.y2)
            box.y2 = a->coord[1];
        if (a->coord[2] < box.z1)
            box.z1 = a->coord[2];
        if (a->coord[2] > box.z2)
            box.z2 = a->coord[2];
    }
    box.x1 -= BOX_MARGIN;
    box.y1 -= BOX_MARGIN;
    box.z1 -= BOX_MARGIN;
    box.x2 += BOX_MARGIN;
    box.y2 += BOX_MARGIN;
    box.z2 += BOX_MARGIN;
    box.cubesize = smooth_spacing(&box);
}

float smooth_spacing(const Box *b)
{
    float longest = b->x2 - b->x1;
    if (b->y2 - b->y1 > longest)
        longest = b->y2 - b->y1;
    if (b->z2 - b->z1 > longest)
        longest = b->z2 - b->z1;
    const float coarse = longest / (float)(MOST_NODES - 1);
    return coarse > SMOOTH_SPACING ? coarse : SMOOTH_SPACING;
}

void reset_box(void) { create_box(); }

void box_keep_open(Box *b)
{
    float *low[3] = {&b->x1, &b->y1, &b->z1}, *high[3] = {&b->x2, &b->y2, &b->z2};
    for (int i = 0; i < 3; i++)
        if (*low[i] >= *high[i] - 0.1f)
            *high[i] = *low[i] + 0.1f;
}

float box_zoom(Box *b, float d)
{
    if (d == 0.0f)
        return 0.0f;
    float smallest = b->x2 - b->x1;
    if (b->y2 - b->y1 < smallest)
        smallest = b->y2 - b->y1;
    if (b->z2 - b->z1 < smallest)
        smallest = b->z2 - b->z1;
    // Shrinking stops at the narrowest extent of 0.1: a larger step would turn the box
    // inside out (x from 48.5 to -48.5) and every grid of it would be refused.
    if (d < 0.0f) {
        const float room = (smallest - BOX_MIN_EXTENT) / 2.0f;
        if (!(room > 0.0f))
            return 0.0f;
        if (-d > room)
            d = -room;
    }
    b->x1 -= d;
    b->y1 -= d;
    b->z1 -= d;
    b->x2 += d;
    b->y2 += d;
    b->z2 += d;
    return d;
}

void set_box_extent(Box *b, const float extent[6])
{
    b->x1 = extent[0];
    b->x2 = extent[1];
    b->y1 = extent[2];
    b->y2 = extent[3];
    b->z1 = extent[4];
    b->z2 = extent[5];
}

const char *grid_size_refusal(const long long n[3], int in_memory)
{
    static char text[160];
    const long long nodes = n[0] * n[1] * n[2];
    if (nodes > GRID_MAX_NODES) {
        snprintf(text, sizeof text, "grid of %lld nodes:\nat most %lld are taken", nodes,
                 GRID_MAX_NODES);
        return text;
    }
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    if (in_memory && pages > 0 && page_size > 0 &&
        (double)nodes * sizeof(float) >= (double)pages * (double)page_size) {
        snprintf(text, sizeof text, "grid of %lld nodes:\nmore than the memory holds", nodes);
        return text;
    }
    return nullptr;
}
