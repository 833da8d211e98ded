// The About window: product name, version line, a notice and the credits of the libraries
// and programs in use. Built once and hidden until "&About" shows it; GUI thread only.
#pragma once
#include <string>

#include "toolkit/JoinedVisibilityWindow.h"

class Fl_Help_View;
class Orx_Box;

class aboutWindowUI : public JoinedVisibilityWindow {
 public:
  // `versionLine` is copied, e.g. "Studio 2.7.0beta1".
  aboutWindowUI(const std::string& productName, const std::string& versionLine);

  // The first show fills the credits, which runs exiftool and dcraw for their versions.
  void show() override;

  Orx_Box* productNameBox;
  Orx_Box* versionBox;
  Fl_Help_View* creditsView;

 private:
  std::string productName;
  bool creditsFilled = false;
};
