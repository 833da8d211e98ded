// The project open in the editor: its name, the images its load did not open, whether the
// editor holds changes it would store, and the project document's two directions, storing
// the editor's state into the project's object and opening the project in the editor.
// GUI thread only.
#pragma once
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "projects/projectDocument.h"

class OrxImageRegistry;
class OrxProjectEditor;

namespace orx {
class ProjectTab;
}

class OrxActiveProject {
 public:
  // `images` opens the project's images.
  explicit OrxActiveProject(OrxImageRegistry& images) : images_(images) {}
  ~OrxActiveProject();
  OrxActiveProject(const OrxActiveProject&) = delete;
  OrxActiveProject& operator=(const OrxActiveProject&) = delete;

  // The editor is the application object (tests give a fake); null while there is none.
  void setEditor(OrxProjectEditor* editor);
  OrxProjectEditor* editor() const { return editor_; }
  // Image files the user picks through the editor's chooser; false when none was picked.
  bool chooseImages(std::vector<std::string>& paths) const;

  // Emitted after a project object was stored: the tables are to be written.
  sigc::signal<void> signal_stored;

  // The name of the project open in the editor; empty when none is.
  const std::string& name() const { return name_; }
  // The row that opens a project sets it; closing the project sets it empty and forgets
  // what the last open found.
  void setName(const std::string& name);
  // A renamed project that is open stays the open one.
  void rename(const std::string& oldName, const std::string& newName);
  // Whether the editor holds a change that the project would store: what a store would
  // write differs from what it would have written once the last open, load or store had
  // settled (at the first idle moment after it).
  bool modified();
  // False: the state at the next idle moment becomes the one compared with.
  void setModified(bool modified);
  // Whether the last open left images of the project unopened (failed or of another size).
  bool lostImages() const { return !unopened_.empty(); }
  // Whether `path` is one of them: a store keeps it in the project, with its layers.
  bool lostImage(const std::string& path) const;
  // Whether the last open found an image listed more than once and took each once
  // (takeEachImageOnce); a store then keeps the project so.
  bool repeatedImages() const { return repeatedImages_; }

  // Opens the project name() of `tab` in the editor. False when the tab has no such project
  // or none of its images could be opened, each named in an alert (the editor's parameter
  // set is then restored). An image that the project lists more than once opens once, with
  // the layers of its first place; the caller says so to the user (repeatedImages).
  bool open(orx::ProjectTab& tab);
  // Replaces the named project's object in `tab` by the editor's state; images of the project
  // that the last open could not open are kept with their layers. Clears the modified flag
  // and emits signal_stored. Nothing without an editor.
  void store(orx::ProjectTab& tab, const std::string& name, const orx::ProjectRowValues& row);
  // Writes only the row values into the stored project `name` (a batch that rendered it
  // without the editor) and has the tables written as a store does.
  void storeRow(orx::ProjectTab& tab, const std::string& name, const orx::ProjectRowValues& row);
  // Stores the open project under its name, its row values kept and its modification date
  // now; false when no project is open.
  bool storeOpen(orx::ProjectTab& tab);
  // A new project's object: the editor's state with the row's values and no images.
  void fillNew(orx::json::Object& project, const orx::ProjectRowValues& row);

 private:
  OrxImageRegistry& images_;
  OrxProjectEditor* editor_ = nullptr;
  std::string name_;
  bool modified_ = false;
  orx::json::Object storedState();  // what a store would write, without the row's values
  void settle();
  orx::json::Object settledState_;  // what a store wrote at the last settled moment
  bool settling_ = true;            // settledState_ is taken at the next idle moment
  sigc::connection idleConnection_;
  // The images of the open project that its load did not open, with their layer objects.
  std::vector<orx::UnopenedImage> unopened_;
  bool repeatedImages_ = false;
};
