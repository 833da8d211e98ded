// The values a fresh panel shows, shared by the stored records (a member a project lacks
// takes them) and the render snapshots (a render of a fresh panel), so that a project
// without a value renders as the panel it opens into.
#pragma once

namespace orx::panelDefaults {

// Exposer, Separation tab.
constexpr double transitionRange = 0.5;   // "Exposure Transition Range", EV
constexpr double anchorOpacity = 3.0;     // "Anchor Image Opacity"
constexpr double noiseSuppression = 1.0;  // "Noise suppression"

// Tone mapping.
constexpr double colorContrast = 5.0;        // Compressor "Color Contrast"
constexpr double saturation = 1.0;           // post-processing "Saturation"
constexpr double receptorCompression = 5.0;  // Receptor "Compression"
constexpr double receptorBrightness = 5.0;   // Receptor "Brightness"

// White balance, EV per channel.
constexpr double whiteBalance = 0.0;

}  // namespace orx::panelDefaults
