// The Prepare and Render batches over a tab's rows, without showing the editor. Prepare
// develops raw images into the tab's folder and aligns, opening each row as Edit opens it;
// Render writes each project's picture beside the tab's cache files from its stored record
// and its images alone (projectRender.h), under the project's set, the editor's panels and
// images untouched. GUI thread only: each step runs its tasks to their end, and a batch
// asked for while another task runs starts when that task has ended.
#pragma once
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "image/loaders/imageHandlers.h"
#include "image/model/Image.h"

class OrxActiveProject;
class OrxImageRegistry;
class OrxProject;

namespace orx {
class ProjectTab;
struct ProjectDocument;
struct ProjectRenderInput;
}

class OrxBatchRunner {
 public:
  OrxBatchRunner(OrxActiveProject& project, OrxImageRegistry& images)
      : project_(project), images_(images) {}
  ~OrxBatchRunner();
  OrxBatchRunner(const OrxBatchRunner&) = delete;
  OrxBatchRunner& operator=(const OrxBatchRunner&) = delete;

  // What Prepare does besides: develop the raw images of projects whose parameter set
  // reads raw files, align the images.
  struct PrepareSettings {
    bool developRaw = true;
    bool align = true;
  };

  // Emitted as a batch begins (true) and after its last project (false), before the
  // projects that lost images are named: the panel is inactive meanwhile, so that no Delete
  // or Edit runs inside the batch on the rows it walks, and writes its tables at the end.
  sigc::signal<void, bool> signal_running;
  // Emitted when a batch ends; true when endAfterCurrent ended it early.
  sigc::signal<void, bool> signal_batch_ended;

  // Each batch takes the rows of `tab` in the given order, with `markedOnly` only those
  // whose mark is ticked, and clears a row's mark when its project is done. A project whose
  // load lost an image (failed or of another size) is neither prepared, rendered nor
  // stored, keeps its mark and is named in a message at the end; so is, in another, one
  // that listed an image more than once, which is taken with each image once. Nothing while
  // a batch runs or without an editor.
  void prepare(orx::ProjectTab& tab, const std::vector<OrxProject*>& rows, bool markedOnly,
               PrepareSettings settings);
  // With the editor's confirmsOverwrite, the files of the tab's folder that the projects
  // would replace are named in one question before any is written: Overwrite, Skip those
  // (their projects are not rendered and keep their marks) or Cancel (nothing runs).
  void render(orx::ProjectTab& tab, const std::vector<OrxProject*>& rows, bool markedOnly);
  bool running() const { return running_; }
  // Ends the running batch after its current project; later rows keep their marks.
  void endAfterCurrent() { endRequested_ = true; }

  // The file Render writes for `name`: the tab's folder, the name made valid as a file name
  // (cleanProjectName) and `extension`.
  static std::string renderPath(orx::ProjectTab& tab, const std::string& name,
                                const std::string& extension);

 private:
  void run(void (OrxBatchRunner::*step)(OrxProject*), bool (OrxProject::*marked)() const,
           orx::ProjectTab& tab, const std::vector<OrxProject*>& rows);
  static void startWhenIdle(void* runner);
  void walk(void (OrxBatchRunner::*step)(OrxProject*), bool (OrxProject::*marked)() const,
            const std::vector<OrxProject*>& rows);
  void prepareStep(OrxProject* row);
  // The question of render(); false for Cancel. Skipped projects go to skippedProjects_.
  bool askAboutExistingFiles(orx::ProjectTab& tab, const std::vector<OrxProject*>& rows,
                             bool markedOnly);
  void renderStep(OrxProject* row);
  bool developRawImages(const std::vector<std::string>& paths);
  bool openForBatch(OrxProject* row);
  void closeForBatch();
  bool openForRender(const std::string& name, const std::vector<std::string>& paths,
                     ImageFormatHandler loader, const orx::ProjectDocument& document,
                     std::vector<orx::Image>& images);
  bool renderProject(const orx::ProjectDocument& document, orx::ProjectRenderInput& in,
                     const std::string& output);

  OrxActiveProject& project_;
  OrxImageRegistry& images_;
  orx::ProjectTab* tab_ = nullptr;  // the tab of the running batch
  PrepareSettings settings_;
  bool running_ = false;
  bool endRequested_ = false;
  std::vector<std::string> lostProjects_;  // named at the end of the batch
  // Projects that listed an image more than once, each taken once; named at the end.
  std::vector<std::string> repeatedProjects_;
  // Projects whose existing files the user chose not to replace; the Render batch leaves them.
  std::set<std::string> skippedProjects_;
  int filesWritten_ = 0;  // by a Render batch, counted at its end
  std::function<void()> pending_;  // the batch asked for, until no task runs
  sigc::connection taskEnded_;      // while the batch waits for a task to end
};
