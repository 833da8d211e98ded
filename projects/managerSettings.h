// The project manager's stored settings as a plain value: the group "projects" of the
// preferences, read and written in managerSettings.cpp. The settings window is filled from
// it and read back into it (OrxProjectManager).
#pragma once
#include <string>

class Fl_Preferences;

namespace orx {

struct ManagerSettings {
  // The header: the collapse-all arrow and the order buttons (0 none, 1 ascending,
  // 2 descending).
  bool collapseAll = false;
  int nameOrder = 0;
  int createdOrder = 0;
  int modifiedOrder = 0;
  // The tabs' folders, UTF-8 with '/' separators.
  std::string projectsDirectory;
  std::string templatesDirectory;
  // Create many groups by a largest gap in capture time (seconds) or by a number of images.
  bool byTimeGap = true;
  int timeGap = 60;
  bool byCount = false;
  int count = 3;
  // The Prepare batch's switches.
  bool developRaw = true;
  bool align = true;
  int thumbnailsPerRow = 5;
};

// The group "projects" of `root`. Numbers are read as whole numbers ("90.5" is 90) and taken
// as stored, beyond the window's ranges too; a count, gap or number per row below 1, or text
// that is no number (read as 0), means nothing the window could give and takes its default.
// Exactly one grouping rule is on: the time gap when the group sets both or neither. A
// folder that is missing takes the default one (made when missing), and so does a templates
// folder that is the projects folder.
ManagerSettings readManagerSettings(Fl_Preferences& root);
// Writes every key of the group "projects" of `root`, in the group's order.
void writeManagerSettings(Fl_Preferences& root, const ManagerSettings& settings);

}  // namespace orx
