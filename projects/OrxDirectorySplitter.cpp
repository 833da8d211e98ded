/*
 * Shows a path as a horizontal row of buttons, one per level, split by splitLevels, which levels
 * and levelPrefix also use. setPath only marks the row stale, and draw rebuilds it. A level's
 * button runs the shared file chooser, swaps the prefix closing that level for the chosen folder,
 * emits signal_path_changed and then shows the new path.
 */
#include "projects/OrxDirectorySplitter.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "base/i18n.h"
#include "toolkit/FileChooser.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/labelText.h"

OrxDirectorySplitter::OrxDirectorySplitter(int X, int Y, const std::string& directory)
    : Orx_Group(X, Y, 20, 20), directory_(directory), path_(directory) {
  direction = orx::packHorizontal;
  box(FL_NO_BOX);
  end();
}

OrxDirectorySplitter::~OrxDirectorySplitter() = default;

void OrxDirectorySplitter::setPath(const std::string& path) {
  path_ = path;
  // The buttons are remade by draw, from path_, while this flag is set.
  rebuild_ = true;
  redraw();
}

namespace {

struct Level {
  std::string text;
  std::size_t closing;  // index of the '/' after the level
};

// The path less its last '/' and what follows, cut level by level from the end.
std::vector<Level> splitLevels(const std::string& path) {
  // Cutting at the last '/' drops the trailing name, and each pass then takes the text after the
  // last '/' as a level. "/data/x/" leaves "/data/x", giving "x" closed at 7, then "data" closed
  // at 5; the leading '/' then empties rest.
  const std::size_t last = path.rfind('/');
  std::string rest = last == std::string::npos ? std::string() : path.substr(0, last);
  std::vector<Level> result;
  while (!rest.empty()) {
    const std::size_t slash = rest.rfind('/');
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    result.insert(result.begin(), Level{rest.substr(begin), rest.size()});
    rest.resize(slash == std::string::npos ? 0 : slash);
  }
  return result;
}

}  // namespace

std::vector<std::string> OrxDirectorySplitter::levels(const std::string& path) {
  std::vector<std::string> result;
  for (const Level& level : splitLevels(path)) result.push_back(level.text);
  return result;
}

std::string OrxDirectorySplitter::levelPrefix(const std::string& path, int k) {
  const std::vector<Level> all = splitLevels(path);
  // An out-of-range k gives the whole path.
  if (k < 0 || k >= int(all.size())) return path;
  // For "/data/x/" and k 0 the closing index is 5, giving "/data/".
  return path.substr(0, all[k].closing + 1);
}

void OrxDirectorySplitter::rebuildButtons() {
  rebuild_ = false;
  clear();
  const std::vector<std::string> all = levels(path_);
  fl_font(FL_HELVETICA, 12);
  // Run from draw(): the group being built then, if any, must stay the current one, or the
  // next widget made anywhere would join this row (or the freed dialog holding it).
  Fl_Group* const building = Fl_Group::current();
  begin();
  int x = this->x();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string label = orx::labelText(all[i] + "/");
    // Widths come from the font set above, plus 8 pixels of margin.
    Orx_Button* o = new Orx_Button(x, y(), int(fl_width(label.c_str())) + 8, 20);
    o->copy_label(label.c_str());
    o->labelsize(12);
    // The level index is captured by value, so each button reports its own level.
    o->signal_clicked.connect([this, i](Fl_Widget*) { onLevelClicked(int(i)); });
    x += o->w();
  }
  end();
  Fl_Group::current(building);
  layout();
}

void OrxDirectorySplitter::draw() {
  if (rebuild_) rebuildButtons();
  for (int i = 0; i < children(); ++i) child(i)->color(selected ? FL_WHITE : FL_BACKGROUND_COLOR);
  Orx_Group::draw();
}

int OrxDirectorySplitter::handle(int event) {
  if (event == FL_ENTER) signal_entered.emit(this);
  return Orx_Group::handle(event);
}

void OrxDirectorySplitter::onLevelClicked(int level) {
  const char* chosen = orx::FileChooser::instance()->run(_("Missing paths recovery"), "*", 0, 1,
                                                         "./", nullptr);
  if (!chosen) return;
  std::string newPrefix = chosen;
  if (newPrefix.empty() || newPrefix.back() != '/') newPrefix += '/';
  const std::string oldPrefix = levelPrefix(path_, level);
  // For path "/data/x/", level 0 and chosen "/mnt/d", the prefixes are "/data/" and "/mnt/d/",
  // rest is "x/" and the new path is "/mnt/d/x/".
  const std::string rest = path_.substr(oldPrefix.size());
  const std::string path = newPrefix + rest;
  // Emitted before setPath, so handlers still read the old path().
  signal_path_changed.emit(this, oldPrefix, newPrefix);
  setPath(path);
}
