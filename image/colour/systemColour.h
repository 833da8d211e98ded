// Where the system keeps colour profiles: the folders searched for ICC profiles and the
// profile of the screen. On X11 the screen's profile is published as bytes on the root
// window (the `_ICC_PROFILE` property), not as a file name.
#pragma once
#include "image/colour/colourHandles.h"

#include <string>
#include <vector>

namespace orx {

// Environment variable that replaces the colour folders (a ':'-separated list; set but
// empty means no folder), so that tests and packagers can point elsewhere.
inline constexpr const char* colourDirectoriesVariable = "ORX_ICC_DIRECTORIES";

// The folders whose ICC profiles are offered as colour spaces: "/usr/share/color/icc"
// and the user's own "$XDG_DATA_HOME/icc", without trailing '/'. Missing folders are
// listed too; reading them simply finds nothing.
std::vector<std::string> colourDirectories();

// The ICC profile of the default screen, read from its root window's `_ICC_PROFILE`
// property (`_ICC_PROFILE_<n>` for screen n > 0). Empty when no display can be opened
// or no profile is set. Opens its own display connection, so any thread may call it.
IccBytes displayProfileBytes();

}  // namespace orx
