/*
 * Lets the user give a replacement for each missing image folder in `corrections`. Each folder is
 * a row in the left pane, and the right pane lists the selected row's images that are not yet
 * found. Editing a row's path swaps that prefix in every row that starts with it. A row whose
 * images are all readable under its new path takes that path as its replacement and leaves the
 * list. The dialog closes when no row is left, on OK with the replacements found so far, or on
 * Cancel, which drops them all; fill() must run after construction to make the rows.
 */
#include "projects/ValidateImagePathsDialog.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <unistd.h>

#include <algorithm>

#include "base/i18n.h"
#include "base/regularFiles.h"
#include "base/shownText.h"
#include "projects/OrxDirectorySplitter.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Return_Button.h"
#include "toolkit/Orx_Scroll.h"
#include "toolkit/Orx_Tile.h"

namespace {

// Only a regular file counts: opening a named pipe would wait for a writer.
bool readable(const std::string& path) {
  std::string error;
  const int fd = orx::openRegularFile(path, error);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

}  // namespace

ValidateImagePathsDialog::ValidateImagePathsDialog(PathCorrections& corrections)
    : Orx_Double_Window(510, 367, _("Missing paths recovery")), corrections_(corrections) {
  { Orx_Button* o = new Orx_Button(488, 4, 17, 17, _("?"));
    o->box(FL_ROUND_UP_BOX);
    o->labelsize(12);
    o->visible_focus(0);
    o->signal_clicked.connect(
        [this](Fl_Widget*) { signal_help.emit("iv", "image_path_correction"); });
  } // Orx_Button* o
  { Orx_Tile* o = new Orx_Tile(5, 27, 500, 300);
    { pathPane = new Orx_Scroll(5, 27, 300, 300, _("Path"));
      pathPane->box(FL_DOWN_BOX);
      pathPane->color(51);
      pathPane->labelsize(12);
      pathPane->align(FL_ALIGN_TOP_LEFT);
      pathPane->end();
    } // Orx_Scroll* pathPane
    { imagesPane = new Orx_Scroll(305, 27, 200, 300, _("Images"));
      imagesPane->box(FL_DOWN_BOX);
      imagesPane->color(51);
      imagesPane->labelsize(12);
      imagesPane->align(FL_ALIGN_TOP_LEFT);
      { imageList = new Orx_Output(307, 29, 196, 296);
        imageList->type(FL_MULTILINE_OUTPUT);
        imageList->box(FL_NO_BOX);
        imageList->color(51);
        imageList->labelsize(12);
        imageList->textsize(12);
        imagesPane->resizable(imageList);
      } // Orx_Output* imageList
      imagesPane->end();
    } // Orx_Scroll* imagesPane
    o->end();
  } // Orx_Tile* o
  { okButton = new Orx_Return_Button(345, 337, 76, 20, _("OK"));
    okButton->labelsize(12);
    okButton->signal_clicked.connect([this](Fl_Widget*) { hide(); });
  } // Orx_Return_Button* okButton
  { cancelButton = new Orx_Button(425, 337, 75, 20, _("Cancel"));
    cancelButton->labelsize(12);
    cancelButton->signal_clicked.connect([this](Fl_Widget*) { onCancel(); });
  } // Orx_Button* cancelButton
  { Orx_Box* o = new Orx_Box(338, 319, 1, 1);
    o->hide();
    o->deactivate();
    // The hidden 1×1 box sets what grows: the panes cross its point and grow with the window,
    // while the buttons, which lie below and right of it, only move.
    resizable(o);
  } // Orx_Box* o
  end();
  set_modal();
}

std::vector<OrxDirectorySplitter*> ValidateImagePathsDialog::rows() const {
  std::vector<OrxDirectorySplitter*> result;
  for (int i = 0; i < pathPane->children(); ++i)
    if (auto* row = dynamic_cast<OrxDirectorySplitter*>(pathPane->child(i))) result.push_back(row);
  return result;
}

void ValidateImagePathsDialog::fill() {
  fl_font(FL_HELVETICA, 12);
  const int x = pathPane->x() + Fl::box_dx(pathPane->box());
  const int y = pathPane->y() + Fl::box_dy(pathPane->box());
  int n = 0;
  for (const auto& entry : corrections_) {
    // Rows are stacked 20 pixels apart from the pane's inner top-left corner, in the map's order.
    OrxDirectorySplitter* row = new OrxDirectorySplitter(x, y + 20 * n++, entry.first);
    row->signal_entered.connect(sigc::mem_fun(*this, &ValidateImagePathsDialog::selectRow));
    row->signal_path_changed.connect(
        sigc::mem_fun(*this, &ValidateImagePathsDialog::applyReplacement));
    // Inserted ahead of the pane's last two children, so those stay last.
    pathPane->insert(*row, pathPane->children() - 2);
  }
  const std::vector<OrxDirectorySplitter*> all = rows();
  // Selecting the first row fills the images pane at once.
  if (!all.empty()) selectRow(all.front());
  redraw();
}

void ValidateImagePathsDialog::selectRow(OrxDirectorySplitter* row) {
  for (OrxDirectorySplitter* other : rows()) {
    other->selected = other == row;
    other->redraw();
  }
  std::string list;
  int lines = 0, widest = 0;
  fl_font(imageList->textfont(), imageList->textsize());
  for (const auto& [name, found] : corrections_[row->directory()].images) {
    // Only names still missing are listed; applyReplacement updates the flags as paths are tried.
    if (found) continue;
    const std::string shown = orx::shownText(name);
    list += shown + "\n";
    ++lines;
    widest = std::max(widest, int(fl_width(shown.c_str())));
  }
  // The output is sized to its text so the pane can scroll it: for example, 3 names at a line
  // height of 14 make it 44 pixels high.
  imageList->resize(imageList->x(), imageList->y(), widest + 2, lines * fl_height() + 2);
  imageList->value(list.c_str());
  imagesPane->redraw();
}

void ValidateImagePathsDialog::applyReplacement(OrxDirectorySplitter* clicked,
                                                const std::string& oldPrefix,
                                                const std::string& newPrefix) {
  bool clickedLeft = false;
  for (OrxDirectorySplitter* row : rows()) {
    // Every row under the edited prefix is tried, not only the clicked one: with old "/a" and new
    // "/b", a row "/a/x" tries "/b/x".
    if (row->path().compare(0, oldPrefix.size(), oldPrefix) != 0) continue;
    const std::string candidate = newPrefix + row->path().substr(oldPrefix.size());
    PathCorrection& entry = corrections_[row->directory()];
    bool all = true;
    for (auto& [name, found] : entry.images) {
      // The flags are kept even when some images are missing, so the row's list then shows only
      // what is still not found.
      found = readable(candidate + name);
      all = all && found;
    }
    if (!all) continue;
    entry.replacement = candidate;
    pathPane->remove(row);
    // Deletion waits until the event is handled, since the removed row may be the one whose signal
    // is running.
    Fl::delete_widget(row);
    clickedLeft = clickedLeft || row == clicked;
  }
  if (rows().empty()) {
    hide();
    return;
  }
  // A clicked row that was removed cannot stay selected, so stackRows then picks the first
  // remaining row.
  stackRows(clickedLeft ? nullptr : clicked);
}

void ValidateImagePathsDialog::stackRows(OrxDirectorySplitter* preferred) {
  const std::vector<OrxDirectorySplitter*> all = rows();
  const int y = pathPane->y() + Fl::box_dy(pathPane->box());
  for (std::size_t i = 0; i < all.size(); ++i)
    all[i]->position(all[i]->x(), y + 20 * int(i));
  selectRow(preferred ? preferred : all.front());
  pathPane->redraw();
}

void ValidateImagePathsDialog::onCancel() {
  for (auto& [directory, entry] : corrections_) {
    // A cancel keeps nothing of the dialog's work: no folder keeps a replacement, and every image
    // counts as not found.
    entry.replacement.clear();
    for (auto& image : entry.images) image.second = false;
  }
  hide();
}
