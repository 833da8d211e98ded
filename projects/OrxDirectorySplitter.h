// One missing folder of the recovery dialog, shown as a row of buttons, one per level of its
// path; clicking a level asks for the folder that now stands where that level's path ended.
#pragma once
#include <sigc++/signal.h>

#include <string>
#include <vector>

#include "toolkit/Orx_Group.h"

class Fl_Widget;

class OrxDirectorySplitter : public Orx_Group {
 public:
  // 20 x 20 at (X, Y); grows with its buttons. `directory` ends in '/'.
  OrxDirectorySplitter(int X, int Y, const std::string& directory);
  ~OrxDirectorySplitter() override;

  // The pointer entered the row.
  sigc::signal<void, OrxDirectorySplitter*> signal_entered;
  // A level was given a new place: the shown path's prefix up to and including that level's
  // '/', and the chosen folder with a trailing '/'. The row shows the new path afterwards.
  sigc::signal<void, OrxDirectorySplitter*, const std::string&, const std::string&>
      signal_path_changed;

  // The missing folder the row stands for; never changes.
  const std::string& directory() const { return directory_; }
  // The path shown, with a trailing '/'; setting it rebuilds the buttons when next drawn.
  const std::string& path() const { return path_; }
  void setPath(const std::string& path);
  bool selected = false;

  // The levels of a path, the first first: "/data/x/" gives "data", "x"; a leading "//"
  // gives an empty first level, shown as "/".
  static std::vector<std::string> levels(const std::string& path);
  // The prefix of `path` up to and including the '/' that closes level `k`; the whole path
  // for its last level.
  static std::string levelPrefix(const std::string& path, int k);

  void draw() override;
  int handle(int event) override;

 private:
  void rebuildButtons();
  void onLevelClicked(int level);

  std::string directory_;
  std::string path_;
  bool rebuild_ = true;
};
