#include "projects/OrxBatchRunner.h"

#include <FL/Fl.H>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "base/formatMessage.h"
#include "base/shownText.h"
#include "base/i18n.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "projects/OrxActiveProject.h"
#include "projects/OrxImageRegistry.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectEditor.h"
#include "projects/ProjectTab.h"
#include "projects/cacheFiles.h"
#include "projects/projectNames.h"
#include "projects/projectRender.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"

namespace {

// One file under two names (a link, "a/../a", another spelling of the folder) counts too.
bool samePlace(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether `path` is an image of the tab's projects, which Render never writes over.
bool isImageOfTab(const orx::ProjectTab& tab, const std::string& path) {
  return std::any_of(tab.imagesTable.begin(), tab.imagesTable.end(),
                     [&](const orx::json::Pair& record) { return samePlace(record.name, path); });
}

// The question before Render replaces `names`, files of `folder`; a long list is cut short.
std::string existingFilesQuestion(const std::string& folder,
                                  const std::vector<std::string>& names) {
  constexpr std::size_t listed = 10;
  std::string text = orx::formatMessage(ngettext("Render would replace this file in \"%s\":",
                                                 "Render would replace these files in \"%s\":",
                                                 static_cast<unsigned long>(names.size())),
                                        folder);
  for (std::size_t i = 0; i < names.size() && i < listed; ++i) text += "\n" + names[i];
  if (names.size() > listed)
    text += "\n" + orx::formatMessage(_("and %s more"), std::to_string(names.size() - listed));
  return text + "\n" +
         _("\"Skip those\" renders the other projects; the skipped ones stay marked.");
}

}  // namespace

void OrxBatchRunner::prepare(orx::ProjectTab& tab, const std::vector<OrxProject*>& rows,
                             bool markedOnly, PrepareSettings settings) {
  settings_ = settings;
  run(&OrxBatchRunner::prepareStep, markedOnly ? &OrxProject::prepareInclude : nullptr, tab, rows);
}

void OrxBatchRunner::render(orx::ProjectTab& tab, const std::vector<OrxProject*>& rows,
                            bool markedOnly) {
  if (running_ || !project_.editor() || !askAboutExistingFiles(tab, rows, markedOnly)) return;
  run(&OrxBatchRunner::renderStep, markedOnly ? &OrxProject::renderInclude : nullptr, tab, rows);
}

bool OrxBatchRunner::askAboutExistingFiles(orx::ProjectTab& tab,
                                           const std::vector<OrxProject*>& rows,
                                           bool markedOnly) {
  skippedProjects_.clear();
  OrxProjectEditor& editor = *project_.editor();
  if (!editor.confirmsOverwrite()) return true;
  std::vector<std::string> projects, names;
  for (OrxProject* row : rows) {
    if (markedOnly && !row->renderInclude()) continue;
    const auto pair = tab.findProject(row->name());
    if (pair == tab.projectsTable.end()) continue;
    const orx::ProjectDocument document = orx::readProjectDocument(pair->value.getObj());
    if (!document.images || document.images->empty()) continue;  // writes nothing
    const int set = editor.parameterSetIndex(document.parameterSet.value_or(""));
    const std::string output = renderPath(
        tab, row->name(), editor.outputExtensionFor(set, document.images->front()));
    // Only a file is replaced, also through a link; anything else refuses the write, which
    // says so, and an image of the tab is never rendered over.
    struct stat info;
    if (::stat(output.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || isImageOfTab(tab, output))
      continue;
    projects.push_back(row->name());
    names.push_back(orx::fileNameOfPath(output));
  }
  if (names.empty()) return true;
  const orx::Answer answer = orx::choice(existingFilesQuestion(tab.directoryOrDefault(), names),
                                         {{orx::Answer::cancel, _("Cancel")},
                                          {orx::Answer::skip, _("Skip those")},
                                          {orx::Answer::overwrite, _("Overwrite")}});
  if (answer == orx::Answer::cancel) return false;
  if (answer == orx::Answer::skip) skippedProjects_.insert(projects.begin(), projects.end());
  return true;
}

OrxBatchRunner::~OrxBatchRunner() {
  taskEnded_.disconnect();
  Fl::remove_timeout(&OrxBatchRunner::startWhenIdle, this);
}

void OrxBatchRunner::run(void (OrxBatchRunner::*step)(OrxProject*),
                         bool (OrxProject::*marked)() const, orx::ProjectTab& tab,
                         const std::vector<OrxProject*>& rows) {
  if (running_ || !project_.editor()) return;
  running_ = true;
  endRequested_ = false;
  lostProjects_.clear();
  repeatedProjects_.clear();
  filesWritten_ = 0;
  tab_ = &tab;
  signal_running.emit(true);
  pending_ = [this, step, marked, rows] { walk(step, marked, rows); };
  startWhenIdle(this);
}

// Every step runs its own tasks to their end, and one that starts while another task runs
// has its task dropped unrun. A batch asked for inside a task's event loop therefore starts
// when that task has ended, from the event loop rather than inside the ended task's runner.
void OrxBatchRunner::startWhenIdle(void* data) {
  auto* runner = static_cast<OrxBatchRunner*>(data);
  if (taskState.load() != taskIdle) {
    runner->taskEnded_.disconnect();
    runner->taskEnded_ = signal_task_ended.connect([runner] {
      runner->taskEnded_.disconnect();
      Fl::add_timeout(0.0, &OrxBatchRunner::startWhenIdle, runner);
    });
    return;
  }
  std::function<void()> walk;
  walk.swap(runner->pending_);
  if (walk) walk();
}

void OrxBatchRunner::walk(void (OrxBatchRunner::*step)(OrxProject*),
                          bool (OrxProject::*marked)() const,
                          const std::vector<OrxProject*>& rows) {
  for (OrxProject* row : rows) {
    if (endRequested_) break;
    if (!marked || (row->*marked)()) (this->*step)(row);
  }
  images_.forgetKept();
  const std::string folder = tab_->directoryOrDefault();
  tab_ = nullptr;
  running_ = false;
  signal_running.emit(false);
  // The pictures land beside the tab's files, where nobody would look for them unasked.
  if (step == &OrxBatchRunner::renderStep)
    orx::Progress::instance()->announce(orx::formatMessage(
        ngettext("%s file written into \"%s\".", "%s files written into \"%s\".",
                 static_cast<unsigned long>(filesWritten_)),
        std::to_string(filesWritten_), orx::shownText(folder)));
  const auto listed = [](const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += "\n" + orx::shownText(name);
    return list;
  };
  if (!repeatedProjects_.empty())
    orx::alert(_("These projects list an image more than once; each image was taken once, "
                 "with the settings of its first place:") + listed(repeatedProjects_));
  if (!lostProjects_.empty())
    orx::alert(_("These projects lost images when they were opened, so they were neither "
                 "prepared, rendered nor stored; they stay marked:") + listed(lostProjects_));
  const bool ended = std::exchange(endRequested_, false);
  signal_batch_ended.emit(ended);
}

void OrxBatchRunner::prepareStep(OrxProject* row) {
  const auto pair = tab_->findProject(row->name());
  if (pair == tab_->projectsTable.end()) return;
  const std::vector<std::string> paths =
      orx::eachPathOnce(orx::imagePaths(tab_->projectImages(row->name())));
  OrxProjectEditor& editor = *project_.editor();
  if (settings_.developRaw && !paths.empty()) {
    std::string setName;
    orx::readString(pair->value.getObj(), "ParameterSet", setName);
    // The raw settings of the project's set develop its images, whatever set is current.
    const int previous = editor.currentParameterSetIndex();
    editor.selectParameterSet(editor.parameterSetIndex(setName), paths.front());
    const bool developed = editor.inputFormat() != "DCRAW" || developRawImages(paths);
    editor.restoreParameterSet(previous);
    if (!developed) return;
  }
  if (settings_.align) {
    if (!openForBatch(row)) return;
    editor.alignTripod();
    project_.store(*tab_, row->name(), row->rowValues());
    closeForBatch();
  }
  row->setPrepareInclude(false);
}

bool OrxBatchRunner::developRawImages(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::vector<orx::Image> opened(1);
    if (!images_.openImageList({path}, opened, "", orx::rawImageHandler)) return false;
    const std::string name = orx::cacheFileName(path, ".prepared");
    const std::string file = tab_->directoryOrDefault() + "/" + name;
    orx::Progress::instance()->label = std::string(_("Saving")) + " " + name;
    bool written = false;
    std::string error;
    orx::runInBackground(
        [&] { written = OrxImageRegistry::savePreparedImage(opened[0], file, error); });
    if (!written) {
      orx::alert(error.empty()
                     ? orx::formatMessage(_("\"%s\" was not written: another task was running."),
                                          orx::shownText(file))
                     : error);
      return false;
    }
    OrxImageRegistry::setDevelopedFile(*tab_, path, name);
  }
  return true;
}

// Rendered from the stored project and its images alone, under the project's set: the
// editor's panels and images stay as they are.
void OrxBatchRunner::renderStep(OrxProject* row) {
  if (skippedProjects_.count(row->name())) return;
  const auto pair = tab_->findProject(row->name());
  if (pair == tab_->projectsTable.end()) return;
  orx::ProjectDocument document = orx::readProjectDocument(pair->value.getObj());
  if (orx::takeEachImageOnce(document)) repeatedProjects_.push_back(row->name());
  const std::vector<std::string> paths = document.images.value_or(std::vector<std::string>());
  bool written = false;
  if (!paths.empty()) {
    OrxProjectEditor& editor = *project_.editor();
    orx::ProjectRenderInput in;
    const int previous = editor.currentParameterSetIndex();
    const ImageFormatHandler loader = editor.selectParameterSet(
        editor.parameterSetIndex(document.parameterSet.value_or("")), paths.front());
    // exiftool takes longer to start than the copy takes: it starts now, while the images
    // open and the project is measured, rather than with the save; after the set is chosen,
    // whose read of an embedded profile may want the spare exiftool. On a single processor
    // it would only take turns with that work. A pipe or a device would hold it for ever;
    // the open refuses them.
    orx::ProjectOutput chosen;
    std::string notAFile;
    if (orx::processorCount() > 1 && editor.currentOutput(chosen) && chosen.save.copyMetadata &&
        orx::isRegularFile(paths.front(), notAFile))
      in.copyAhead = orx::startMetadataCopy(paths.front());
    const bool opened = openForRender(row->name(), paths, loader, document, in.images);
    images_.forgetKept();
    if (!opened) {
      editor.restoreParameterSet(previous);
      return;
    }
    const std::string output = renderPath(*tab_, row->name(), editor.outputExtension());
    if (isImageOfTab(*tab_, output)) {
      orx::alert(orx::formatMessage(_("\"%s\" is an image of this tab's projects, so \"%s\" "
                                      "was not rendered over it and stays marked. Rename the "
                                      "project to render it."),
                                    orx::shownText(output), orx::shownText(row->name())));
    } else {
      written = renderProject(document, in, output);
      if (written) ++filesWritten_;
    }
    images_.keep(in.images, editor.currentParameterSetIndex());
    editor.restoreParameterSet(previous);
  }
  // Unmarked in the same store: a batch killed after this file is in place does not render
  // it again.
  if (written || paths.empty()) row->setRenderInclude(false);
  project_.storeRow(*tab_, row->name(), row->rowValues());
}

// The project's images through the registry as Edit opens them (kept ones, developed files,
// metadata files), turned to the stored orientation. A project that lost an image is named
// at the end of the batch and not rendered.
bool OrxBatchRunner::openForRender(const std::string& name, const std::vector<std::string>& paths,
                                   ImageFormatHandler loader, const orx::ProjectDocument& document,
                                   std::vector<orx::Image>& images) {
  std::vector<orx::Image> loaded;
  images_.loadEditorImages(*tab_, paths, loaded, loader);
  for (const orx::Image& image : loaded)
    if (std::find(paths.begin(), paths.end(), image.fileName()) != paths.end())
      images.push_back(image);
  orx::checkImageDimensions(images);
  if (images.empty()) return false;
  if (images.size() != paths.size()) {
    lostProjects_.push_back(name);
    return false;
  }
  if (document.orientation)
    for (orx::Image& image : images) image.data->orientation = *document.orientation;
  return true;
}

// Writes the file as a background task, as the editor's save does; a failure is reported
// as the save road reports it.
bool OrxBatchRunner::renderProject(const orx::ProjectDocument& document,
                                   orx::ProjectRenderInput& in, const std::string& output) {
  OrxProjectEditor& editor = *project_.editor();
  orx::BlendingInputs inputs;
  if (!editor.currentOutput(in.output) || !editor.blendingInputs(inputs)) return false;
  in.document = document;
  in.inputProfile = editor.inputProfile();
  orx::fillRecordParts(in.settings, document, in.images, inputs, in.output.displayDynamicRange);
  in.settings.rerunRequested = orx::isRerunRequested;
  in.settings.progressStep = [] { orx::Progress::instance()->step(); };
  std::string error;
  const bool written = orx::renderProjectInBackground(in, output, error);
  if (!written || !error.empty()) {
    orx::Progress::instance()->finish();
    if (!error.empty()) orx::alert(error);
  }
  return written;
}

// Opens the row as the active project; a load that lost an image closes it again unstored.
bool OrxBatchRunner::openForBatch(OrxProject* row) {
  project_.setName(row->name());
  const bool opened = project_.open(*tab_);
  images_.forgetKept();
  if (!opened) {
    project_.setName("");
    return false;
  }
  if (project_.repeatedImages()) repeatedProjects_.push_back(row->name());
  if (project_.lostImages()) {
    lostProjects_.push_back(row->name());
    closeForBatch();
    return false;
  }
  return true;
}

void OrxBatchRunner::closeForBatch() {
  OrxProjectEditor& editor = *project_.editor();
  images_.keep(editor.editorImages(), editor.currentParameterSetIndex());
  editor.closeProject();
  project_.setName("");
  project_.setModified(false);
}

std::string OrxBatchRunner::renderPath(orx::ProjectTab& tab, const std::string& name,
                                       const std::string& extension) {
  return tab.directoryOrDefault() + "/" + orx::cleanProjectName(name) + extension;
}
