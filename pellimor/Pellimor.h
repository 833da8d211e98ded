// A small shared library loaded with orxgui at start-up; the program needs nothing
// from it beyond being able to call it.
#pragma once

#define PELLIMOR_API __attribute__((visibility("default")))

extern "C" PELLIMOR_API void dummy();
