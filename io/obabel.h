// io/obabel.h: structure formats Orvalis has no reader of its own for (SDF/MOL, MOL2, GRO, CML
// and the rest), read through Open Babel when the build found it, the format chosen by the file's
// extension. Bonds and bond orders are the file's own; a file without bonds gets them perceived.
#pragma once

// The text every entry shows when the build has no Open Babel.
extern const char OBABEL_MISSING[];
// The Load-menu entry and the help line of -obabel, which say so too.
#ifdef ORVALIS_HAVE_OPENBABEL
#define OBABEL_MENU_LABEL  "other (Open Babel)"
#define OBABEL_OPTION_HELP "any structure file Open Babel reads (type from its extension)"
#else
#define OBABEL_MENU_LABEL  "other: needs Open Babel (libopenbabel-dev)"
#define OBABEL_OPTION_HELP "other structure files: needs Open Babel (libopenbabel-dev)"
#endif
// The extensions of the formats Open Babel reads (".sdf" first), null-terminated: the file
// browser's list for LOAD_OBABEL. Filled on the first call from the formats Open Babel offers.
extern const char *obabel_ext[];
const char **obabel_extensions(void);
// 1 when this build reads through Open Babel.
int have_obabel(void);
// Every record of the file: as molecules, or as the steps of one molecule when each record
// holds the same atoms and the file gives no bonds (a trajectory). Files of the types Orvalis
// reads itself (XYZ, PDB, mmCIF, Molden, cube) go to its own reader.
void read_obabel(const char *path);
