// The paths of a drag-and-drop text, as file managers and this program's own thumbnails
// deliver it; every drop of the program is read through it.
#pragma once
#include <string>
#include <vector>

namespace orx {

// Lines longer than this are no path of this system.
inline constexpr std::size_t maxDroppedLine = 1023;

// One path per line of `text`. "file:" URIs of this machine (no host or "localhost") are
// decoded to their paths; one naming another host or decoding to a NUL or a line break
// ("%0A", "%0D") is left out. Other lines are paths as they stand ('\' is an ordinary
// character of Linux names). A line of more than maxDroppedLine bytes is skipped and,
// shortened, added to `skipped` when given.
std::vector<std::string> droppedPaths(const std::string& text,
                                      std::vector<std::string>* skipped = nullptr);

}  // namespace orx
