/*
 * The one signal that every loader emits.
 */
#include "image/loaders/ResponseTablePointers.h"

sigc::signal<void, ResponseTablePointers&> signal_response_tables;
