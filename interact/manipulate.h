// interact/manipulate.h: mouse and key callbacks of the main window.
#pragma once

void mouse(int button, int state, int x, int y);
void motion(int x, int y);
void keyboard(unsigned char key, int x, int y);
void spec_keyboard(int key, int x, int y);
