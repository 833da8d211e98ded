// The credits of the About window: the libraries orxgui links and the programs it runs,
// each with the version in use and its rights notice (HTML text).
#pragma once
#include <string>
#include <vector>

namespace orx {

struct Credit {
  std::string nameAndVersion;  // e.g. "libpng, version 1.6.39"
  std::string notice;          // years and holders of the rights
};

// The credits as one HTML text for the toolkit's help view: a centred heading, then one
// centred line per credit, "<name and version>, <notice>", the lines joined by "<br>".
std::string creditsText(const std::vector<Credit>& credits);

// The credits of this build. Libraries that can tell their version at run time are asked;
// the others give the version of their headers. exiftool and dcraw are run to ask theirs
// (a program that cannot be run shows "version unknown"), so this blocks for a moment.
std::vector<Credit> installedCredits();

}  // namespace orx
