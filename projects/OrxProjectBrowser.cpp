/*
 * Keeps a tab's project rows and the tab's tables in step. Rows are stacked from the list's
 * scrolled top, and thumbnails are made from the tab's image records. Removing or moving
 * thumbnails edits each project's image array in the tab along with the widgets. storeRowValues
 * writes the rows' collapse state, dates and marks back into the projects table by name.
 */
#include "projects/OrxProjectBrowser.h"

#include <FL/Fl.H>

#include <algorithm>

#include "projects/OrxProject.h"
#include "projects/OrxThumbnail.h"
#include "projects/ProjectTab.h"
#include "projects/projectDocument.h"

namespace {

// Only the first string equal to `path` is erased; non-string entries are skipped, and an absent
// path changes nothing.
void eraseFirst(orx::json::Array& images, const std::string& path) {
  const auto place = std::find_if(images.begin(), images.end(), [&](const orx::json::Value& v) {
    return v.type() == orx::json::Type::String && v.getStr() == path;
  });
  if (place != images.end()) images.erase(place);
}

}  // namespace

OrxProjectBrowser::OrxProjectBrowser(int X, int Y, int W, int H, orx::ProjectTab& tab)
    : OrxWidgetBrowser(X, Y, W, H), tab_(&tab) {}

// The list's last two children are its scrollbars.
std::vector<OrxProject*> OrxProjectBrowser::rows() {
  std::vector<OrxProject*> list;
  for (int i = 0; i < children() - 2; ++i) list.push_back(static_cast<OrxProject*>(child(i)));
  return list;
}

void OrxProjectBrowser::insertRow(OrxProject* row, int index) {
  // Capping at children() - 2 keeps a large index before the scrollbars; for example, index 9 with
  // 3 rows (5 children) becomes 3.
  insert(*row, std::min(index, children() - 2));
}

void OrxProjectBrowser::stack(const std::vector<OrxProject*>& ordered) {
  // Rows scroll with the list: its top is where the first row begins.
  const int left = x() + Fl::box_dx(box()) - xposition();
  int top = y() + Fl::box_dy(box()) - yposition();
  for (OrxProject* row : ordered) {
    row->position(left, top);
    top += row->h();
  }
}

void OrxProjectBrowser::showThumbnails(OrxProject* row, const std::vector<std::string>& paths,
                                       const orx::TableIndex* records, bool picturesNow) {
  for (const std::string& path : paths) {
    orx::json::Pair* record = nullptr;
    if (records) {
      // A given index spares a table search per path. Either way, only records whose value is an
      // object make a thumbnail.
      record = records->find(path);
    } else {
      const auto found = tab_->findImageRecord(path);
      if (found != tab_->imagesTable.end()) record = &*found;
    }
    if (record && record->value.type() == orx::json::Type::Object)
      row->addThumbnail(tab_->directory(), *record, picturesNow);
  }
}

void OrxProjectBrowser::storeRowValues() {
  // The index is built once so that each row's name lookup avoids a scan; rows without an object
  // entry are skipped.
  const orx::TableIndex projects(tab_->projectsTable);
  for (OrxProject* row : rows()) {
    orx::json::Pair* pair = projects.find(row->name());
    if (!pair || pair->value.type() != orx::json::Type::Object) continue;
    orx::writeProjectRow(row->rowValues(), pair->value.getObj());
  }
}

void OrxProjectBrowser::takeImagesOut(OrxProject* row, const std::vector<std::string>& paths) {
  orx::json::Array& images = tab_->projectImages(row->name());
  for (const std::string& path : paths) {
    // removeThumbnail returns null for a path the row does not show, and deleting null does
    // nothing.
    delete row->removeThumbnail(path);
    eraseFirst(images, path);
  }
  tab_->releaseImages(paths);
}

bool OrxProjectBrowser::moveThumbnails(OrxProject* source, OrxProject* target,
                                       const std::vector<std::string>& paths) {
  bool moved = false;
  for (const std::string& path : paths) {
    // Paths the target already shows or the source lacks are skipped, so a move never duplicates a
    // thumbnail or a list entry.
    if (target->findThumbnail(path) || !source->findThumbnail(path)) continue;
    source->setRenderInclude(true);
    OrxThumbnail* thumbnail = source->removeThumbnail(path);
    eraseFirst(tab_->projectImages(source->name()), path);
    target->setRenderInclude(true);
    target->attachThumbnail(thumbnail);
    tab_->projectImages(target->name()).push_back(path);
    moved = true;
  }
  return moved;
}
