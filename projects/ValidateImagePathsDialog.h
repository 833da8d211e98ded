// The "Missing paths recovery" dialog: one OrxDirectorySplitter per missing image folder on
// the left, the images still missing of the selected row on the right. A new place chosen
// for a level is tried on every row under the same prefix; a row whose images are all found
// there takes it as its replacement and leaves the list, and the dialog hides once no row
// is left. Cancel forgets every replacement. GUI thread only.
#pragma once
#include <sigc++/signal.h>

#include <string>
#include <vector>

#include "projects/pathRecovery.h"
#include "toolkit/Orx_Double_Window.h"

class Orx_Button;
class Orx_Output;
class Orx_Return_Button;
class Orx_Scroll;
class OrxDirectorySplitter;

class ValidateImagePathsDialog : public Orx_Double_Window {
 public:
  // 510 x 367, modal; `corrections` is filled by the caller and outlives the dialog.
  explicit ValidateImagePathsDialog(PathCorrections& corrections);

  // The help button: the manual's chapter and anchor.
  sigc::signal<void, const char*, const char*> signal_help;

  // One row per entry of the corrections, in key order; selects the first.
  void fill();
  void selectRow(OrxDirectorySplitter* row);
  // Tries `newPrefix` in place of `oldPrefix` on every row whose shown path starts with it.
  void applyReplacement(OrxDirectorySplitter* row, const std::string& oldPrefix,
                        const std::string& newPrefix);
  // The splitter rows, top first.
  std::vector<OrxDirectorySplitter*> rows() const;

  Orx_Scroll* pathPane;
  Orx_Scroll* imagesPane;
  Orx_Output* imageList;
  Orx_Return_Button* okButton;
  Orx_Button* cancelButton;

 private:
  void onCancel();
  void stackRows(OrxDirectorySplitter* preferred);

  PathCorrections& corrections_;
};
