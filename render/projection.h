// render/projection.h: the projection grid drawn as a see-through coloured rectangle on the
// face of its molecule's box. Called inside the molecule's transformation.
#pragma once

#include "core/orvalis.h"

// Draws the projection when `mp` is the molecule it was made from; nothing otherwise.
void draw_2Dgrid(Mol *mp);
