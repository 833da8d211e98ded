// The raw decoder settings of the Preferences window and the current parameter set, as the
// raw loader asks for them while it loads a camera raw file.
#pragma once
#include <sigc++/signal.h>

// Filled by the application's one slot of signal_raw_settings from the controls of the
// moment (flags are 0 or 1).
struct RawSettings {
  // Index into orx::iccProfiles() of the colour space the decoded pixels are converted to;
  // -1 keeps the decoder's output colour space (the parameter set preserves the embedded
  // profile, which then describes that space).
  int inputColourSpace = -1;
  int outputColourSpace = 1;  // "-o": 1 sRGB, 2 Adobe RGB, 3 Wide RGB, 4 ProPhoto; 0 none chosen
  int autoWhiteBalance = 0;   // "-a"
  int cameraWhiteBalance = 0; // "-w"
  int dontClipColours = 0;    // "-H 1"
  int highlightRecovery = 0;  // "-H 2"; wins over dontClipColours
  int quality = 0;            // "-q" interpolation 0-3; -1 when none is chosen
  int halfSize = 0;           // "-h"
  int fourColours = 0;        // "-f"
  int saturation = -1;        // "-S"; -1 when not set
  int noiseThreshold = -1;    // "-n"; -1 when not set
};

// Emitted by the raw loader on a background task's thread; the slot reads control values
// into the record under the toolkit lock, so it must not be emitted with other locks held.
extern sigc::signal<void, RawSettings&> signal_raw_settings;
