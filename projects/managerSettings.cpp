// The project manager's settings: the group "projects" of the preferences as a plain value,
// the window "Project Manager Settings" filled from it and read back into it, the switch of
// the tabs' folders and the thumbnail edge.
#include "projects/managerSettings.h"

#include "projects/OrxProjectManager.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_Spinner.H>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "projects/OrxOrderButton.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxThumbnail.h"
#include "projects/OrxThumbnailBrowser.h"
#include "toolkit/Dialogs.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/OrxPreferences.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"

namespace {

constexpr int defaultTimeGap = 60;  // seconds
constexpr int defaultCount = 3;
constexpr int defaultPerRow = 5;

int atLeastOne(int stored, int fallback) { return stored >= 1 ? stored : fallback; }

const char* const orderKeys[] = {"order_by_name_", "order_by_created_", "order_by_modified_"};

// Edges that fill a line of a row's 300-pixel area beside its 16-pixel scrollbar with
// 5-pixel gaps: 3, 4 or 5 thumbnails; fewer take the largest, more the smallest.
int edgeForThumbnailsPerRow(int perRow) { return perRow <= 3 ? 87 : perRow == 4 ? 64 : 50; }

std::string canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

bool differentFolders(const std::string& a, const std::string& b) {
  return canonical(a) != canonical(b);
}

std::string readDirectory(Fl_Preferences& group, const char* key) {
  char buffer[1024] = "";
  group.get(key, buffer, "", int(sizeof buffer));
  return buffer;
}

// Asks for a folder until the chooser is cancelled or gives one that neither the other
// tab uses nor the other field names.
void browseDirectory(Orx_Output* field, Orx_Output* otherField, const orx::ProjectTab& otherTab,
                     const char* title) {
  for (;;) {
    const char* chosen =
        orx::FileChooser::instance()->run(title, "*", 0, 1, field->value(), nullptr);
    if (!chosen) return;
    const std::string folder = chosen;
    // Two tabs in one folder would overwrite each other's images file and cache files.
    if (differentFolders(folder, otherTab.directory()) &&
        differentFolders(folder, otherField->value())) {
      field->value(folder.c_str());
      return;
    }
    orx::alert(_("Projects directory must not be identical to Templates directory."));
  }
}

// The Projects tab's thumbnails take the thumbnail edge at their places.
void applyThumbnailEdge(OrxProjectBrowser& browser) {
  for (OrxProject* row : browser.rows()) {
    for (int i = 0; i < row->thumbnails->thumbnailCount(); ++i)
      row->thumbnails->thumbnail(i)->applyEdge();
    row->thumbnails->redraw();
  }
  browser.redraw();
}

void setSpinner(Fl_Spinner* spinner, int minimum, int maximum, int value) {
  spinner->type(FL_INT_INPUT);
  spinner->range(minimum, maximum);
  spinner->step(1);
  spinner->value(value);
  spinner->textsize(12);
  spinner->labelsize(12);
  spinner->align(FL_ALIGN_RIGHT);
  orx::widenToRange(spinner);
}

}  // namespace

namespace orx {

ManagerSettings readManagerSettings(Fl_Preferences& root) {
  Fl_Preferences group(root, "projects");
  ManagerSettings settings;
  int value = 0;
  group.get("collapse_all_", value, 0);
  settings.collapseAll = value != 0;
  int* const orders[] = {&settings.nameOrder, &settings.createdOrder, &settings.modifiedOrder};
  for (int i = 0; i < 3; ++i) group.get(orderKeys[i], *orders[i], 0);
  settings.projectsDirectory = readDirectory(group, "projects_directory_");
  if (!isDirectory(settings.projectsDirectory))
    settings.projectsDirectory = defaultProjectsDirectory();
  settings.templatesDirectory = readDirectory(group, "templates_directory_");
  if (!isDirectory(settings.templatesDirectory) ||
      !differentFolders(settings.templatesDirectory, settings.projectsDirectory))
    settings.templatesDirectory = defaultTemplatesDirectory(settings.projectsDirectory);
  int byTimeGap = 0, byCount = 0, developRaw = 0, align = 0;
  group.get("ctd_button_", byTimeGap, 1);
  group.get("creation_time_difference_", settings.timeGap, defaultTimeGap);
  group.get("noi_button_", byCount, 0);
  group.get("number_of_images_", settings.count, defaultCount);
  group.get("develop_raw_images_", developRaw, 1);
  group.get("align_images_", align, 1);
  group.get("thumbnails_per_row_", settings.thumbnailsPerRow, defaultPerRow);
  // Create many takes exactly one rule. A count or gap below 1, or text that is no number
  // (read as 0), is nothing the window could give (projects of no images, a negative time).
  settings.byTimeGap = byTimeGap != 0 || byCount == 0;
  settings.byCount = !settings.byTimeGap;
  settings.timeGap = atLeastOne(settings.timeGap, defaultTimeGap);
  settings.count = atLeastOne(settings.count, defaultCount);
  settings.developRaw = developRaw != 0;
  settings.align = align != 0;
  settings.thumbnailsPerRow = atLeastOne(settings.thumbnailsPerRow, defaultPerRow);
  return settings;
}

void writeManagerSettings(Fl_Preferences& root, const ManagerSettings& settings) {
  Fl_Preferences group(root, "projects");
  group.set("collapse_all_", int(settings.collapseAll));
  const int orders[] = {settings.nameOrder, settings.createdOrder, settings.modifiedOrder};
  for (int i = 0; i < 3; ++i) group.set(orderKeys[i], orders[i]);
  group.set("projects_directory_", settings.projectsDirectory.c_str());
  group.set("templates_directory_", settings.templatesDirectory.c_str());
  // The numbers are whole: written as such, a stored million stays one where "%g" would
  // keep six digits ("1e+06" reads back as 1). Below a million the text is the same.
  group.set("ctd_button_", int(settings.byTimeGap));
  group.set("creation_time_difference_", settings.timeGap);
  group.set("noi_button_", int(settings.byCount));
  group.set("number_of_images_", settings.count);
  group.set("develop_raw_images_", int(settings.developRaw));
  group.set("align_images_", int(settings.align));
  group.set("thumbnails_per_row_", settings.thumbnailsPerRow);
}

}  // namespace orx

void OrxProjectManager::buildSettingsDialog() {
  Fl_Group* const outer = Fl_Group::current();
  Fl_Group::current(nullptr);
  { settingsWindow = new JoinedVisibilityWindow(400, 376, _("Project Manager Settings"));
    settingsWindow->box(FL_FLAT_BOX);
    settingsWindow->labelsize(12);
    settingsWindow->set_modal();
    // The close box undoes the edits as Cancel does.
    settingsWindow->callback([](Fl_Widget*, void* m) {
      static_cast<OrxProjectManager*>(m)->cancelSettings();
    }, this);
    const struct {
      int y;
      const char* label;
      Orx_Output** field;
      void (OrxProjectManager::*browse)();
    } folders[] = {{25, N_("Projects Directory"), &projectsDirectoryField,
                    &OrxProjectManager::browseProjectsDirectory},
                   {80, N_("Templates Directory"), &templatesDirectoryField,
                    &OrxProjectManager::browseTemplatesDirectory}};
    for (const auto& f : folders) {
      Orx_Group* o = new Orx_Group(10, f.y, 380, 30, _(f.label));
      o->labelsize(12);
      o->align(FL_ALIGN_TOP_LEFT);
      { Orx_Output* field = *f.field = new Orx_Output(20, f.y + 5, 295, 20);
        field->color(51);
        field->textsize(12);
        o->resizable(field);
      } // Orx_Output* field
      { Orx_Button* b = new Orx_Button(320, f.y + 5, 60, 20, _("Browse..."));
        b->labelsize(12);
        (*f.field)->size((*f.field)->w() - orx::widenToLabel(b, true), (*f.field)->h());
        const auto browse = f.browse;
        b->signal_clicked.connect([this, browse](Fl_Widget*) { (this->*browse)(); });
      } // Orx_Button* b
      o->end();
    } // Orx_Group* o
    { Orx_Group* o = new Orx_Group(10, 135, 335, 55, _("Many Projects grouping criterion"));
      o->labelsize(12);
      o->align(FL_ALIGN_TOP_LEFT);
      { timeGapButton = new Orx_Round_Button(20, 140, 20, 20);
        timeGapButton->type(FL_RADIO_BUTTON);
        timeGapButton->value(1);
      } // Orx_Round_Button* timeGapButton
      { timeGapField = new Fl_Spinner(45, 140, 40, 20,
                                      _("Maximal difference in creation time [sec]"));
        setSpinner(timeGapField, 1, 300, defaultTimeGap);
      } // Fl_Spinner* timeGapField
      { countButton = new Orx_Round_Button(20, 165, 20, 20);
        countButton->type(FL_RADIO_BUTTON);
      } // Orx_Round_Button* countButton
      { countField = new Fl_Spinner(45, 165, 40, 20, _("Number of images"));
        setSpinner(countField, 1, 10, defaultCount);
      } // Fl_Spinner* countField
      // The two rules' fields a column alike, as wide as the wider needs.
      for (Fl_Spinner* f : {timeGapField, countField})
        f->size(std::max(timeGapField->w(), countField->w()), f->h());
      o->end();
    } // Orx_Group* o
    { Orx_Group* o = new Orx_Group(10, 215, 270, 55, _("Prepare Projects"));
      o->labelsize(12);
      o->align(FL_ALIGN_TOP_LEFT);
      { developRawCheck = new Orx_Check_Button(20, 220, 160, 20, _("Develop RAW images"));
        developRawCheck->labelsize(12);
        developRawCheck->value(1);
      } // Orx_Check_Button* developRawCheck
      { alignCheck = new Orx_Check_Button(20, 245, 105, 20, _("Align images"));
        alignCheck->labelsize(12);
        alignCheck->value(1);
      } // Orx_Check_Button* alignCheck
      o->end();
    } // Orx_Group* o
    { Orx_Group* o = new Orx_Group(10, 295, 300, 30, _("GUI"));
      o->labelsize(12);
      o->align(FL_ALIGN_TOP_LEFT);
      { thumbnailsPerRowField = new Fl_Spinner(20, 300, 40, 20,
                                               _("Project: number of thumbnails per row"));
        setSpinner(thumbnailsPerRowField, 3, 5, defaultPerRow);
      } // Fl_Spinner* thumbnailsPerRowField
      o->end();
    } // Orx_Group* o
    { Orx_Group* o = new Orx_Group(160, 345, 230, 20);
      { Orx_Box* r = new Orx_Box(170, 349, 10, 12);
        o->resizable(r);
      } // Orx_Box* r
      const struct {
        int x;
        const char* label;
        void (OrxProjectManager::*action)();
      } buttons[] = {{185, N_("Defaults"), &OrxProjectManager::loadDefaultSettings},
                     {255, N_("Save"), &OrxProjectManager::onSaveClicked},
                     {325, N_("Cancel"), &OrxProjectManager::cancelSettings}};
      std::vector<Fl_Widget*> row;
      for (const auto& b : buttons) {
        Orx_Button* button = new Orx_Button(b.x, 345, 65, 20, _(b.label));
        button->labelsize(12);
        const auto action = b.action;
        button->signal_clicked.connect([this, action](Fl_Widget*) { (this->*action)(); });
        row.push_back(button);
      }
      orx::fitRowToLabels(row, 5, true);
      o->end();
    } // Orx_Group* o
    { Orx_Box* o = new Orx_Box(373, 338, 1, 1);
      settingsWindow->resizable(o);
    } // Orx_Box* o
    settingsWindow->size_range(400, 376, 0, 376);
    settingsWindow->end();
  } // JoinedVisibilityWindow* settingsWindow
  Fl_Group::current(outer);
}

void OrxProjectManager::showSettings() {
  timeGapButton->clear_visible_focus();
  countButton->clear_visible_focus();
  if (Fl_Window* holder = window()) settingsWindow->position(holder->x() + 50, holder->y() + 100);
  settingsWindow->show();
  while (settingsWindow->shown()) Fl::wait(1);
}

void OrxProjectManager::browseProjectsDirectory() {
  browseDirectory(projectsDirectoryField, templatesDirectoryField, store_.templates(),
                  _("Projects Directory"));
}

void OrxProjectManager::browseTemplatesDirectory() {
  browseDirectory(templatesDirectoryField, projectsDirectoryField, store_.projects(),
                  _("Templates Directory"));
}

void OrxProjectManager::loadDefaultSettings() {
  // Read only: a group it lacks is made in the tree, and would be written into the file.
  OrxPreferences defaults(orx::dataDirectory().c_str(), orx::preferencesVendor, "default");
  defaults.disable_write_back();
  fillSettings(orx::readManagerSettings(defaults));
}

void OrxProjectManager::cancelSettings() {
  settingsWindow->hide();
  if (preferencesParent_) fillSettings(orx::readManagerSettings(*preferencesParent_));
  else setDirectories(store_.projects().directory(), store_.templates().directory());
}

void OrxProjectManager::onSaveClicked() {
  if (!differentFolders(projectsDirectoryField->value(), templatesDirectoryField->value())) {
    orx::alert(_("Projects directory must not be identical to Templates directory."));
    return;
  }
  saveSettings();
  // On disk at once: a crash before the quit must not bring the old settings back.
  if (preferencesParent_) preferencesParent_->save();
}

void OrxProjectManager::loadSettings(OrxPreferences& root) {
  if (!preferencesParent_) preferencesParent_ = &root;
  fillSettings(orx::readManagerSettings(root));
}

void OrxProjectManager::fillSettings(const orx::ManagerSettings& settings) {
  collapseAllButton->value(settings.collapseAll);
  nameOrder->setState(settings.nameOrder);
  createdOrder->setState(settings.createdOrder);
  modifiedOrder->setState(settings.modifiedOrder);
  projectsDirectoryField->value(settings.projectsDirectory.c_str());
  templatesDirectoryField->value(settings.templatesDirectory.c_str());
  timeGapButton->value(settings.byTimeGap);
  countButton->value(settings.byCount);
  timeGapField->value(settings.timeGap);
  countField->value(settings.count);
  developRawCheck->value(settings.developRaw);
  alignCheck->value(settings.align);
  thumbnailsPerRowField->value(settings.thumbnailsPerRow);
  thumbnailEdge = edgeForThumbnailsPerRow(settings.thumbnailsPerRow);
  // At start the tabs take the stored folders; later only Save switches them. Folders that
  // another running program holds are not taken: that start ends (ProjectStore::folderInUse).
  if (store_.projects().directory().empty() && store_.templates().directory().empty() &&
      !setDirectories(settings.projectsDirectory, settings.templatesDirectory)) {
    projectsDirectoryField->value("");
    templatesDirectoryField->value("");
  }
}

orx::ManagerSettings OrxProjectManager::shownSettings() const {
  orx::ManagerSettings settings;
  settings.collapseAll = collapseAllButton->value() != 0;
  settings.nameOrder = nameOrder->state();
  settings.createdOrder = createdOrder->state();
  settings.modifiedOrder = modifiedOrder->state();
  settings.projectsDirectory = projectsDirectoryField->value();
  settings.templatesDirectory = templatesDirectoryField->value();
  settings.byTimeGap = timeGapButton->value() != 0;
  settings.timeGap = int(timeGapField->value());
  settings.byCount = countButton->value() != 0;
  settings.count = int(countField->value());
  settings.developRaw = developRawCheck->value() != 0;
  settings.align = alignCheck->value() != 0;
  settings.thumbnailsPerRow = int(thumbnailsPerRowField->value());
  return settings;
}

bool OrxProjectManager::saveSettings() {
  settingsWindow->hide();
  bool switched = true;
  const std::string projects = projectsDirectoryField->value();
  const std::string templates = templatesDirectoryField->value();
  const bool change = !projects.empty() && !templates.empty() &&
                      (projects != store_.projects().directory() ||
                       templates != store_.templates().directory());
  if (change) {
    if (!differentFolders(projects, templates)) {
      orx::alert(_("Projects directory must not be identical to Templates directory."));
      switched = false;
    } else {
      switched = switchDirectories();
    }
    if (!switched) {
      projectsDirectoryField->value(store_.projects().directory().c_str());
      templatesDirectoryField->value(store_.templates().directory().c_str());
    }
  }
  const orx::ManagerSettings settings = shownSettings();
  if (preferencesParent_) orx::writeManagerSettings(*preferencesParent_, settings);
  thumbnailEdge = edgeForThumbnailsPerRow(settings.thumbnailsPerRow);
  applyThumbnailEdge(*projectsBrowser);
  return switched;
}

bool OrxProjectManager::switchDirectories() {
  // The old folders keep the current state; a folder whose files could not be written is
  // not left, so that nothing of it is lost.
  if (!saveAll()) {
    orx::alert(_("The folders were not switched, because the lists of the folders in use "
                 "could not be written."));
    return false;
  }
  const std::string projects = projectsDirectoryField->value();
  const std::string templates = templatesDirectoryField->value();
  // The other program would write its own tables over what this one stores there.
  if (!setDirectories(projects, templates)) {
    orx::alert(orx::formatMessage(_("Kelvanta already runs with the projects in \"%s\" in "
                                    "another window, so the folders were not switched."),
                                  store_.folderInUse()));
    return false;
  }
  clearTabs();
  loadImagesFiles();
  validateImagePaths();
  // The readers name a file they could not use in their own alerts.
  loadProjectsFiles();
  return true;
}
