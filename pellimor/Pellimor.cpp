#include "Pellimor.h"

extern "C" void dummy() {}
