/*
 * Defines the library's single exported C function, which does nothing.
 */
#include "pellimor/Pellimor.h"

extern "C" void dummy() {}
