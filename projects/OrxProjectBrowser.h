// One tab's list of the project manager: the rows (added by the panel) of a tab whose tables
// and files the project store holds.
#pragma once
#include "toolkit/OrxWidgetBrowser.h"

#include <sigc++/signal.h>

#include <string>
#include <vector>

class OrxProject;

namespace orx {
class ProjectTab;
class TableIndex;
}

class OrxProjectBrowser : public OrxWidgetBrowser {
 public:
  // `tab` outlives the rows' use of it; the browser never touches it as it goes.
  OrxProjectBrowser(int X, int Y, int W, int H, orx::ProjectTab& tab);

  orx::ProjectTab& tab() const { return *tab_; }
  // The rows in child order.
  std::vector<OrxProject*> rows();
  // Inserts `row` at child `index`, at most before the scrollbars.
  void insertRow(OrxProject* row, int index);
  // Places `ordered` one below the other from the list's top as it is scrolled.
  void stack(const std::vector<OrxProject*>& ordered);
  // Gives `row` a thumbnail of each of `paths` that the images table holds; `records`, when
  // given, indexes that table for rows made together; `picturesNow` as for addThumbnail.
  void showThumbnails(OrxProject* row, const std::vector<std::string>& paths,
                      const orx::TableIndex* records = nullptr, bool picturesNow = true);
  // Takes the rows' five values into their project objects.
  void storeRowValues();
  // Takes the thumbnails of `paths` out of `row` and the paths out of its project, and
  // releases the images.
  void takeImagesOut(OrxProject* row, const std::vector<std::string>& paths);
  // Moves the thumbnails of `paths` that `source` has and `target` lacks, with their places
  // in the projects' lists; true when any moved.
  bool moveThumbnails(OrxProject* source, OrxProject* target, const std::vector<std::string>& paths);

  // A background job changed the tab's tables (a thumbnail taken in): they are to be written.
  sigc::signal<void> signal_tables_changed;

 private:
  orx::ProjectTab* tab_;
};
