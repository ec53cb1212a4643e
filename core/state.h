// core/state.h: one reset for every unit of core/: the molecule list and the settings, the
// view transform, bond perception, the log, the view hooks and their record, the outside
// program's last status and the allocation failure switch.
#pragma once

// Frees every molecule and gives every core global and core unit's state its start value
// (start-up and tests).
void reset_core_state(void);
