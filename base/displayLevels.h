// The one mapping from linear light to the 16-bit levels of an output device: the display
// lookup shows its pixels through it, and the save writes integer files through it, so a
// saved file's codes span exactly what the Navigator and the Preview show.
#pragma once

namespace orx {

// Linear values (on the 0..65535 scale of the pixel encoding) shown as the darkest and the
// brightest level; black is below white. The Navigator's are white 2^16 and black
// 2^(16 - display dynamic range).
struct DisplayLevels {
  double black = 512.0;    // 2^9: the black of the default 7 EV display range
  double white = 65536.0;  // 2^16
};

inline constexpr double displayLevelMaximum = 65535.0;

// The level, 0..65535, of linear value v: 0 at or below black (and for not a number), 65535 at
// or above white, (v - black) / (white - black) * 65535 in between, not rounded.
inline double displayLevel(double v, const DisplayLevels& levels) {
  if (!(v > levels.black)) return 0.0;
  if (v >= levels.white) return displayLevelMaximum;
  return (v - levels.black) / (levels.white - levels.black) * displayLevelMaximum;
}

}  // namespace orx
