/*
 * Defines the single signal through which the raw loader collects raw settings.
 */
#include "image/raw/RawSettings.h"

sigc::signal<void, RawSettings&> signal_raw_settings;
