// Text pasted or dropped from another program crosses the X server, a large one in pieces
// (the incremental transfer). The toolkit's own receipt of pieces sizes its buffer by the
// owner's estimate of the whole, which owners may leave out, and writes past that buffer:
// a paste of a megabyte ended the program. The program takes such a transfer itself, ahead
// of the toolkit, and gives the whole text to the toolkit's receipt as a text that came in
// one piece, so the paste or drop reaches its field or list as any other.
#pragma once
#include <cstddef>

namespace orx {

// The largest text taken in pieces. A larger one is refused with an alert as soon as the
// owner's estimate or the pieces come past it: the rest of its pieces are taken and dropped,
// and the paste or drop changes nothing. A text field keeps at most 32767 bytes of a paste
// anyway; a drop of a long list of files stays far below.
inline constexpr std::size_t largestPastedText = std::size_t(64) << 20;

// From the first call on, for the whole run: every incremental transfer of a paste or drop
// is taken by the program. An owner that sends no piece for `pieceTimeout` seconds has gone
// away: what came is dropped and the paste changes nothing. GUI thread only.
inline constexpr double pieceTimeout = 10.0;
void receiveLargeSelections();

}  // namespace orx
