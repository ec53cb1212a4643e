// render/scene.C: the frame of the main window.
#include "render/scene.h"

#include <GL/gl.h>
#include <GL/glut.h>

extern int xsize, ysize;

void init_persp(void) {}

void init_GL(void)
{
    glClearDepth(1.0);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
}

void reshape(int w, int h)
{
    xsize = w;
    ysize = h;
    glViewport(0, 0, w, h);
    init_persp();
}

void drawit(void)
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}
