// interact/manipulate.C: turning, moving and scaling with the mouse and the keys.
#include "interact/manipulate.h"

void mouse(int, int, int, int) {}
void motion(int, int) {}
void keyboard(unsigned char, int, int) {}
void spec_keyboard(int, int, int) {}
