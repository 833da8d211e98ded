// One project of a tab's list: a header line (collapse arrow, name, creation and
// modification date) over a body with the add and remove buttons, the batch marks, Prepare,
// Edit and Render, and the project's thumbnails. The row forwards every user action as a
// signal; the project manager does the work. GUI thread only.
#pragma once
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "projects/projectDocument.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Input.h"

class OrxCollapseButton;
class OrxInfoBox;
class OrxThumbnail;
class OrxThumbnailBrowser;
class Orx_Button;
class Orx_Check_Button;

// The name field of a row: besides the change of every keystroke it reports the end of
// an edit (Enter, or the focus leaving it).
class OrxNameInput : public Orx_Input {
 public:
  using Orx_Input::Orx_Input;
  sigc::signal<void> signal_editing_ended;
  int handle(int event) override;
};

class OrxProject : public Orx_Group {
 public:
  // 400 x 150 at (X, Y), both times now, expanded, unselected, the image buttons inactive.
  OrxProject(int X, int Y, int W);
  ~OrxProject() override;

  sigc::signal<void> signal_relayout;
  sigc::signal<void, OrxProject*, std::string, std::string> signal_rename;  // row, old, new
  sigc::signal<void, OrxProject*> signal_rename_ended;
  sigc::signal<void, OrxProject*, std::vector<std::string>> signal_add_images;
  sigc::signal<void, OrxProject*, std::vector<std::string>> signal_remove_images;
  sigc::signal<void, OrxProject*> signal_prepare;
  sigc::signal<void, OrxProject*> signal_edit;
  sigc::signal<void, OrxProject*> signal_render;
  sigc::signal<void, bool> signal_selection_changed;
  sigc::signal<void, OrxProject*> signal_drag_start;
  sigc::signal<void> signal_drag_end;
  sigc::signal<void, OrxProject*> signal_drop;

  // Runs the application's image chooser for "+"; false (paths empty) when cancelled.
  std::function<bool(std::vector<std::string>& paths)> chooseImages;

  // Collapsed: 400 x 20, the body hidden; expanded: 400 x 150.
  void setCollapsed(bool collapsed);
  bool collapsed() const;
  // Seconds since the epoch, shown as the local date ("%x", with "%x %X" on hover).
  void setCreationTime(int64_t seconds);
  void setModificationTime(int64_t seconds);
  int64_t creationTime() const { return created_; }
  int64_t modificationTime() const { return modified_; }
  void setPrepareInclude(bool on);
  void setRenderInclude(bool on);
  bool prepareInclude() const;
  bool renderInclude() const;
  // The five values the project object keeps of the row.
  orx::ProjectRowValues rowValues() const;

  void setSelected(bool selected);
  bool selected() const { return selected_; }
  const std::string& name() const { return name_; }
  // The row's name and the text of its name field.
  void setName(const std::string& name);
  // The row's name only: the field holds it already, as typed.
  void rename(const std::string& name) { name_ = name; }

  // Has the thumbnail file of image `path` made again: it was found unusable as it was to
  // be shown. Set by the project manager.
  std::function<void(const std::string& path)> remakeThumbnail;

  // Shows a registered image: `record` is its pair of the tab's images table, `directory`
  // the tab's folder. A thumbnail file that is gone or cannot be used (unreadable, or not
  // of a thumbnail's size) is forgotten in the record without a word, so that it is made
  // again; nothing when the row shows the path already. Without `pictureNow` the thumbnail
  // file is read when the thumbnail is first drawn, and one found unusable then goes to
  // remakeThumbnail.
  void addThumbnail(const std::string& directory, orx::json::Pair& record,
                    bool pictureNow = true);
  // Takes an existing thumbnail (moved from another row) into this row.
  void attachThumbnail(OrxThumbnail* thumbnail);
  // Takes the thumbnail of `path` out of the row and returns it (the caller owns it), or
  // null when the row does not show the path.
  OrxThumbnail* removeThumbnail(const std::string& path);
  OrxThumbnail* findThumbnail(const std::string& path) const;
  std::vector<std::string> thumbnailPaths() const;
  // Emits signal_remove_images with the selected thumbnails' paths and ticks the render
  // mark, when any is selected.
  void removeSelectedImages();
  void selectAllThumbnails();
  // "-" is active exactly while a thumbnail is selected.
  void updateRemoveButton();
  void chooseImagesToAdd();

  int handle(int event) override;

  Orx_Group* header;
  OrxCollapseButton* collapseButton;
  OrxNameInput* nameInput;
  OrxInfoBox* createdBox;
  OrxInfoBox* modifiedBox;
  Orx_Group* body;
  Orx_Button* addButton;
  Orx_Button* removeButton;
  Orx_Check_Button* prepareMark;
  Orx_Button* prepareButton;
  Orx_Button* editButton;
  Orx_Check_Button* renderMark;
  Orx_Button* renderButton;
  OrxThumbnailBrowser* thumbnails;

 private:
  void setImageButtonsActive(bool active);
  void connectThumbnail(OrxThumbnail* thumbnail);
  void showTime(int64_t seconds, OrxInfoBox* box, std::string& label, std::string& hover);

  std::string name_;
  bool selected_ = false;
  int64_t created_ = 0;
  int64_t modified_ = 0;
  std::string createdLabel_, createdText_, modifiedLabel_, modifiedText_;
};
