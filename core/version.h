// core/version.h: the two build constants the program identifies itself by.
#pragma once

#define ORVALIS_VERSION "1.0.linux"
#define ORVALIS_DATE    "22.Dec.26"
