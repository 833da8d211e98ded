// How the loaders borrow the response tables of the current parameter set: they emit
// signal_response_tables from their job thread, and the application's one slot fills the record.
#pragma once
#include <sigc++/signal.h>

// Each a table of 65536 floats (ResponseTables) mapping a 16-bit sample to a linear value on the
// 0..65535 scale. A pointer left null reads that channel without a table.
struct ResponseTablePointers {
  const float* red = nullptr;
  const float* green = nullptr;
  const float* blue = nullptr;
};

// Emitted on a background task's thread; the slot hands out pointers only, touching no
// widget, under the toolkit lock so that the tables are not swapped half-way.
extern sigc::signal<void, ResponseTablePointers&> signal_response_tables;
