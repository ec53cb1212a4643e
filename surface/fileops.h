// surface/fileops.h: the grid files and the surface files as operations of the dispatcher, and
// the read-back of a finished grid job. The readers (io/) and the grid calculations (qc/) sit
// below surface/ and reach these through their hooks, which install_surface_hooks fills.
#pragma once

// Puts the grid and surface files into model_file_hooks (io/dispatch.h) and the default
// isosurfaces of a written grid into calc_model_hooks (qc/calc.h). Every front end that
// dispatches file operations or runs grid jobs calls it at start-up; the tests' reset does too.
void install_surface_hooks(void);
