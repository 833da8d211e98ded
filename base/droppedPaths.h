// The paths of a drag-and-drop text, as file managers and this program's own thumbnails
// deliver it; every drop of the program is read through it.
#pragma once
#include <string>
#include <vector>

namespace orx {

// Lines longer than this are no path of this system.
inline constexpr std::size_t maxDroppedLine = 1023;

// One path per line of `text`. "file:" URIs of this machine (no host or "localhost") are
// decoded to their paths; one naming another host, or decoding to a NUL or a line break
// ("%0A", "%0D"), is left out and added to `skipped` (when given): the URI, or the path it
// decodes to. Other lines are paths as they stand ('\' is an ordinary character of Linux
// names). A line of more than maxDroppedLine bytes is skipped and, shortened, added to
// `skipped`. Items of `skipped` are raw bytes: shown, they pass through shownText.
std::vector<std::string> droppedPaths(const std::string& text,
                                      std::vector<std::string>* skipped = nullptr);

// The alert naming the dropped items that were left out (`leftOut`: what droppedPaths
// skipped, and paths that are no files), one a line, each as shownText shows it.
std::string droppedItemsLeftOut(const std::vector<std::string>& leftOut);

}  // namespace orx
