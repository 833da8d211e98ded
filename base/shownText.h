// How a datum that the user or another program made (a path, a project name, exiftool's
// words) shows in a text the program draws: a file name is bytes, and may hold line breaks,
// other control characters or bytes that are no UTF-8, none of which a label, a title or a
// message may take raw. The file itself is still opened by its true bytes.
#pragma once
#include <string>
#include <string_view>

namespace orx {

// `bytes` as readable UTF-8 on one line: each byte that is not part of a valid UTF-8
// character becomes U+FFFD, and each control character (C0, DEL, C1) its escape: "\n",
// "\r" and "\t" by name, others as "\x1B" (C1 as "\u0085"). Everything else stays as it is,
// so a text that needs none of this comes back unchanged.
std::string shownText(std::string_view bytes);

}  // namespace orx
