// platform/places.C: the places of the windows, remembered per title for the run.
#include "platform/places.h"

#include <GL/freeglut.h>

#include <map>
#include <string>
#include <utility>

static std::map<std::string, std::pair<int, int>> places;

void clamp_to_screen(int w, int h, int *x, int *y)
{
    const int sw = glutGet(GLUT_SCREEN_WIDTH), sh = glutGet(GLUT_SCREEN_HEIGHT);
    if (sw > 0 && w > 0 && *x + w > sw)
        *x = sw - w;
    if (sh > 0 && h > 0 && *y + h > sh)
        *y = sh - h;
    if (*x < 0)
        *x = 0;
    if (*y < 0)
        *y = 0;
}

void place_window(const char *title, int w, int h, int *x, int *y)
{
    const auto found = title ? places.find(title) : places.end();
    if (found != places.end()) {
        *x = found->second.first;
        *y = found->second.second;
    }
    clamp_to_screen(w, h, x, y);
}

void remember_window_place(const char *title)
{
    if (!title || !*title || glutGetWindow() <= 0)
        return;
    places[title] = {glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y)};
}

void forget_window_places(void) { places.clear(); }
