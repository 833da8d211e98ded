// The save road of the shell: preparing the save panel, choosing the output file and the
// program that opens it, and running the save job (image/export/saveJob.h) as a background task.
// GUI thread only.
#pragma once
#include <string>

#include "image/export/saveJob.h"

class OrxApplication;
class Orx_Choice;
class overwriteDialogUI;

class OrxSaveRoad {
 public:
  explicit OrxSaveRoad(OrxApplication& app);
  ~OrxSaveRoad();
  OrxSaveRoad(const OrxSaveRoad&) = delete;
  OrxSaveRoad& operator=(const OrxSaveRoad&) = delete;

  // The Save As command: the save module, then prepareSavePanel.
  void saveAs();
  // Borrows the current set's output-device block and the compression groups and asks for
  // a path when there is none.
  void prepareSavePanel();
  void browseSavePath();
  // Runs the save chooser until the user picks a new file or agrees to overwrite one;
  // false (and `path` unchanged) when cancelled. The chooser starts in the folder of the
  // last file written since the program started, else in the folder images were opened from.
  bool chooseOutputFile(Orx_Choice* formats, std::string& path, const char* title);
  bool confirmOverwrite();
  void chooseApplication();
  // Writes the file through a background task and opens it with the chosen program once
  // written. An existing file is overwritten only after confirmOverwrite, unless the user
  // agreed to it in the chooser just before.
  void saveImage();
  // The job alone writing the panel's file; true when the file was written.
  bool startSaveImage();
  // The job alone writing `path`, which the panel need not show; true when the file was
  // written.
  bool saveImageTo(const std::string& path);
  // The image of the Average list's first row (darkest first): the metadata source.
  std::string metadataSourcePath();

  // Renders the full-size image for the save job in place of the render passes over the
  // Navigator's settings; empty (the default) renders with those passes.
  orx::SaveRenderer saveRenderer;
  overwriteDialogUI* overwriteDialog;

 private:
  orx::SaveSettings saveSettings(const std::string& path, const std::string& temporary);
  // The job writing `path` through `temporary`, which it removes unless it became the file.
  bool runSaveJob(const std::string& path, const std::string& temporary);
  // Clears the status line and shows `message`.
  void failed(const std::string& message);

  OrxApplication& app_;
  std::string agreedOverwrite_;  // the existing file last agreed to in the chooser
  // Where the last file of this run was written; the save chooser starts there.
  std::string lastSaveFolder_;
};
