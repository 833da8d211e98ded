// The application's operations on parameter sets and the handlers of the Preferences
// window: creating, copying, listing, showing, adding and deleting sets, resetting them to
// the stock sets, and the shared item lists the sets' choices point at.
#include "app/OrxApplication.h"

#include <FL/Fl.H>
#include <FL/filename.H>
#include <sys/stat.h>

#include <sigc++/adaptors/hide.h>
#include <sigc++/functors/mem_fun.h>

#include <map>

#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "image/params/OrxParameterSet.h"
#include "toolkit/OrxPreferences.h"
#include "app/OrxPreferencesWindow.h"
#include "app/savePanelUI.h"
#include "projects/OrxProjectManager.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/choiceTables.h"
#include "toolkit/Dialogs.h"
#include "toolkit/findMenuItemIndex.h"
#include "base/i18n.h"
#include "image/colour/iccProfiles.h"
#include "base/paths.h"
#include "app/preferenceValues.h"

namespace {

// User sets kept across a reload of the stock sets, in name order; sets of one name keep
// their list order.
using KeptSets = std::multimap<std::string, OrxParameterSet*>;

// A label missing from the menu leaves the choice's current value as it is.
void selectByLabel(Orx_Choice* choice, const char* label) {
  const int index = orx::findMenuItemIndex(choice, label);
  if (index >= 0) choice->value(index);
}

// The "default.prefs" of the program folder, read only.
std::unique_ptr<OrxPreferences> openStockPreferences() {
  auto stock = std::make_unique<OrxPreferences>(orx::dataDirectory().c_str(),
                                                orx::preferencesVendor, "default");
  // Settings loaded from this object are never written back to the stock file.
  stock->disable_write_back();
  return stock;
}

// Detaches the user's sets (all but the stock ones) as copies, by name.
KeptSets keepUserSets(OrxApplication& app) {
  // Keyed by label, so the copies come back sorted: sets "b", "a", "a" are appended as "a", "a",
  // "b".
  KeptSets kept;
  orx::MenuItemList& items = app.preferencesWindow->parameterSetItems;
  for (int i = 0; i < items.size(); ++i) {
    // Every entry of the list carries its OrxParameterSet as user data.
    const auto* set = static_cast<const OrxParameterSet*>(items.userData(i));
    if (set->stock) continue;
    // Each copy is a fresh widget with the shared menus, so it can be appended independently of
    // the entry it was copied from.
    OrxParameterSet* copy = app.newParameterSet();
    app.copyParameterSet(*set, *copy);
    kept.emplace(items.label(i), copy);
  }
  return kept;
}

void appendSet(OrxApplication& app, OrxParameterSet* set, const std::string& name) {
  OrxPreferencesWindow& w = *app.preferencesWindow;
  // The set becomes a child of the area before its entry is added.
  w.parameterSetArea->add(set);
  const int selected = w.parameterSetChoice->value();
  w.parameterSetItems.append(name, set);
  // Giving the choice its menu again lets it show the new entry, but this also moves it to the
  // first item. So a later selection is put back, and a selection of 0 needs nothing.
  w.parameterSetChoice->menu(w.parameterSetItems.items());
  if (selected > 0 && selected < w.parameterSetItems.size()) w.parameterSetChoice->value(selected);
}

void appendKeptSets(OrxApplication& app, const KeptSets& kept) {
  for (const auto& [name, set] : kept) {
    // Hidden so that only the set picked by showCurrentParameterSet is visible in the area.
    set->hide();
    appendSet(app, set, name);
  }
}

}  // namespace

void OrxApplication::buildPreferencesWindow() {
  preferencesWindow = new OrxPreferencesWindow(this);
  // sigc::hide drops the signal's argument, so closing the window reverts any unsaved edits.
  preferencesWindow->signal_close.connect(
      sigc::hide(sigc::mem_fun(*this, &OrxApplication::revertPreferences)));
}

bool OrxApplication::editorShown() {
  // find returns children() when the editor group is not a child of the main window, so this is
  // true only while the editor is placed in it.
  return mainWindow->find(editorGroup) < mainWindow->children();
}

OrxParameterSet* OrxApplication::currentParameterSet() {
  const OrxPreferencesWindow& w = *preferencesWindow;
  const int index = w.parameterSetChoice->value();
  // Returns null when nothing is selected or the selection lies past the list.
  if (index < 0 || index >= w.parameterSetItems.size()) return nullptr;
  return static_cast<OrxParameterSet*>(w.parameterSetItems.userData(index));
}

OrxParameterSet* OrxApplication::newParameterSet() {
  OrxPreferencesWindow& w = *preferencesWindow;
  const Orx_Group* area = w.parameterSetArea;
  // Clears the open group so the new set is not added to whichever group is being built; appendSet
  // places it in the area.
  Fl_Group::current(nullptr);
  // Same geometry as the area, so the set fills it when it is shown.
  auto* set = new OrxParameterSet(area->x(), area->y(), area->w(), area->h());
  set->inputFormatChoice->menu(orx::inputFormatItems);
  // All sets point at the window's shared item lists, so a refill of those lists reaches every
  // set.
  set->inputColorSpaceChoice->menu(w.colourSpaceItems.items());
  set->inputTrcChoice->menu(w.trcItems.items());
  set->outputTrcChoice->menu(w.trcItems.items());
  set->outputFormatChoice->menu(orx::outputFormatItems);
  set->outputColorSpaceChoice->menu(w.colourSpaceItems.items());
  set->displayColorSpaceChoice->menu(w.colourSpaceItems.items());
  // A set made while a project is in the editor cannot change its input or output format.
  if (editorShown()) {
    set->inputFormatChoice->deactivate();
    set->outputFormatChoice->deactivate();
  }
  selectByLabel(set->inputFormatChoice, "JPEG");
  selectByLabel(set->inputColorSpaceChoice, orx::builtinSrgbEntry);
  set->preserveEmbeddedProfileCheck->value(1);
  selectByLabel(set->inputTrcChoice, _("none"));
  // One response pair per channel, three channels: a minimum of 0.01 and a maximum of 0.9 each.
  for (int c = 0; c < 3; ++c) {
    set->minResponse[c]->value(0.01);
    set->maxResponse[c]->value(0.9);
  }
  selectByLabel(set->outputFormatChoice, "TIFF 16");
  selectByLabel(set->outputColorSpaceChoice, orx::builtinSrgbEntry);
  set->preserveInputProfileCheck->value(1);
  selectByLabel(set->outputTrcChoice, _("none"));
  set->outputDynamicRange->value(7);
  selectByLabel(set->displayColorSpaceChoice, orx::builtinSrgbEntry);
  set->displayDynamicRange->value(7);
  set->systemProfileCheck->value(1);
  return set;
}

void OrxApplication::copyParameterSet(const OrxParameterSet& source, OrxParameterSet& target) {
  Orx_Choice* const from[] = {source.inputFormatChoice,      source.inputColorSpaceChoice,
                              source.inputTrcChoice,         source.outputFormatChoice,
                              source.outputColorSpaceChoice, source.outputTrcChoice,
                              source.displayColorSpaceChoice};
  Orx_Choice* const to[] = {target.inputFormatChoice,      target.inputColorSpaceChoice,
                            target.inputTrcChoice,         target.outputFormatChoice,
                            target.outputColorSpaceChoice, target.outputTrcChoice,
                            target.displayColorSpaceChoice};
  // The two arrays must list the seven choices in the same order. menu() comes before value()
  // because setting the menu resets the selection.
  for (int i = 0; i < 7; ++i) {
    // The target shares the source's menu array rather than receiving a copy of the items.
    to[i]->menu(from[i]->menu());
    to[i]->value(from[i]->value());
  }
  target.preserveEmbeddedProfileCheck->value(source.preserveEmbeddedProfileCheck->value());
  target.preserveInputProfileCheck->value(source.preserveInputProfileCheck->value());
  target.systemProfileCheck->value(source.systemProfileCheck->value());
  for (int c = 0; c < 3; ++c) {
    target.minResponse[c]->value(source.minResponse[c]->value());
    target.maxResponse[c]->value(source.maxResponse[c]->value());
  }
  target.outputDynamicRange->value(source.outputDynamicRange->value());
  target.displayDynamicRange->value(source.displayDynamicRange->value());
  // The stock flag travels with the values, so a copy of a stock set is stock too.
  target.stock = source.stock;
}

// The TRC list is made from the stored TRC folder rather than always the profiles folder,
// so that a user set whose curve lives elsewhere keeps it across the reload.
void OrxApplication::initParameterSets() {
  Fl_Preferences group(*preferences, "parameter");
  // An empty fallback fails the isDirectory test just as a vanished folder does, and both fall
  // back to the profiles folder.
  std::string directory = orx::getText(group, "param_trc_directory_", "");
  if (!orx::isDirectory(directory)) directory = orx::profilesDirectory();
  listTrcFiles(directory);
  loadParameterSets(*preferences);
  // Taken after the user file is loaded and before the stock file is loaded, so the user's own
  // sets survive as copies.
  const KeptSets kept = keepUserSets(*this);
  loadPreferenceSettings(*preferences);
  // The field shows the profiles folder whenever the stored one is not a directory.
  if (!orx::isDirectory(preferencesWindow->trcDirectoryOutput->value()))
    preferencesWindow->trcDirectoryOutput->value(orx::profilesDirectory().c_str());
  // The kept copies are appended after the sets this stock load provides, and the merged result is
  // saved.
  loadParameterSets(*openStockPreferences());
  appendKeptSets(*this, kept);
  savePreferences();
}

void OrxApplication::restorePreferenceDefaults() {
  // Pending edits are stored first, so the user sets read back on the next line include them.
  savePreferences();
  listTrcFiles(orx::profilesDirectory());
  loadParameterSets(*preferences);
  const KeptSets kept = keepUserSets(*this);
  // Kept alive for both loads from the stock file.
  const std::unique_ptr<OrxPreferences> stock = openStockPreferences();
  loadParameterSets(*stock);
  loadPreferenceSettings(*stock);
  // Matches the field to the TRC list just built from the profiles folder. Nothing is saved here,
  // so the defaults are kept only if the user saves.
  preferencesWindow->trcDirectoryOutput->value(orx::profilesDirectory().c_str());
  appendKeptSets(*this, kept);
}

void OrxApplication::reloadParameterGroup() {
  Fl_Preferences group(*preferences, "parameter");
  // Unlike initParameterSets, this does not check that the stored folder still exists.
  listTrcFiles(orx::getText(group, "param_trc_directory_", orx::profilesDirectory()));
  loadParameterSets(*preferences);
  loadPreferenceSettings(*preferences);
}

void OrxApplication::revertPreferences() {
  reloadParameterGroup();
  preferencesWindow->hide();
}

void OrxApplication::fillColourSpaceChoices() {
  std::vector<std::string> labels;
  // One label per profile, in iccProfiles order. The label is the profile's description, or its
  // path when the file cannot be opened or its description is empty.
  for (const std::string& entry : orx::iccProfiles()) {
    const orx::Profile profile(cmsOpenProfileFromFile(entry.c_str(), "r"));
    const std::string description = profile ? orx::profileDescription(profile.get()) : "";
    labels.push_back(description.empty() ? entry : description);
  }
  OrxPreferencesWindow& w = *preferencesWindow;
  w.colourSpaceItems.assign(labels);
  w.inputColorSpaceMenu->menu(w.colourSpaceItems.items());
  w.outputColorSpaceMenu->menu(w.colourSpaceItems.items());
}

void OrxApplication::listTrcFiles(const std::string& directory) {
  orx::translateItems(orx::trcListItems);
  // The two fixed entries from the translated table come first, then each "*.trc" file in numeric
  // order, so "a2.trc" precedes "a10.trc".
  std::vector<std::string> labels = {orx::trcListItems[0].text, orx::trcListItems[1].text};
  dirent** entries = nullptr;
  // A folder that cannot be listed gives a count of zero or less, leaving only the two fixed
  // entries; the list is freed only when it was made.
  const int count = fl_filename_list((directory + "/").c_str(), &entries, fl_numericsort);
  for (int i = 0; i < count; ++i)
    if (fl_filename_match(entries[i]->d_name, "*.trc")) labels.push_back(entries[i]->d_name);
  if (count > 0) fl_filename_free_list(&entries, count);
  OrxPreferencesWindow& w = *preferencesWindow;
  w.trcItems.assign(labels);
  w.trcMenu->menu(w.trcItems.items());
}

void OrxApplication::chooseTrcDirectory() {
  const char* picked =
      orx::FileChooser::instance()->run(_("TRC Profiles Directory"), "*", 0, 1,
                                        preferencesWindow->trcDirectoryOutput->value(), nullptr);
  // A cancelled chooser changes nothing.
  if (!picked) return;
  const std::string directory = picked;
  // Saved before relisting, so the reload does not drop unsaved edits.
  savePreferences();
  listTrcFiles(directory);
  loadParameterSets(*preferences);
  loadPreferenceSettings(*preferences);
  // Set after the reload, so the field shows the chosen folder.
  preferencesWindow->trcDirectoryOutput->value(directory.c_str());
}

void OrxApplication::showCurrentParameterSet() {
  Orx_Group* area = preferencesWindow->parameterSetArea;
  // Every set is hidden first, so at most the selected one is visible.
  for (int i = 0; i < area->children(); ++i) area->child(i)->hide();
  OrxParameterSet* set = currentParameterSet();
  if (!set) return;
  set->inputFormatPicked();
  set->outputFormatPicked();
  set->show();
  area->redraw();
}

void OrxApplication::addParameterSet() {
  std::string name;
  // A cancelled name prompt adds nothing.
  if (!orx::input(_("Add Parameter Set"), name)) return;
  OrxPreferencesWindow& w = *preferencesWindow;
  appendSet(*this, newParameterSet(), name);
  // The new set is always the last entry, and it becomes the selection.
  w.parameterSetChoice->value(w.parameterSetItems.size() - 1);
  showCurrentParameterSet();
}

void OrxApplication::deleteParameterSet() {
  OrxPreferencesWindow& w = *preferencesWindow;
  const int index = w.parameterSetChoice->value();
  // The first set can never be deleted, and an out-of-range selection is ignored.
  if (index <= 0 || index >= w.parameterSetItems.size()) return;
  auto* set = static_cast<OrxParameterSet*>(w.parameterSetItems.userData(index));
  // Taken out of the area before it is destroyed.
  w.parameterSetArea->remove(set);
  delete set;
  w.parameterSetItems.erase(index);
  w.parameterSetChoice->menu(w.parameterSetItems.items());
  // The entry before the deleted one is selected: deleting entry 3 selects entry 2. Since entry 0
  // cannot be deleted, the result is never negative.
  w.parameterSetChoice->value(index - 1);
  showCurrentParameterSet();
}

// The save panel may hold the current set's output block and the compression groups; they
// go home before the sets are rebuilt, so that each is destroyed with its owner.
void OrxApplication::showPreferences() {
  // Nothing happens while the save panel is on screen.
  if (savePanel->visible_r()) return;
  OrxPreferencesWindow& w = *preferencesWindow;
  if (OrxParameterSet* set = currentParameterSet()) {
    set->outputHome->add(set->outputDevice);
    // Placed at its home's corner, so the output block lines up again inside the set.
    set->outputDevice->position(set->outputHome->x(), set->outputHome->y());
  }
  reloadParameterGroup();
  w.compressionHome->add(w.compressionGroups);
  w.compressionGroups->position(w.compressionHome->x(), w.compressionHome->y());
  w.show();
}

// An open project is shown in the editor; the new colour settings change how it renders.
void OrxApplication::onPreferencesSave() {
  savePreferences();
  applyParameterSet();
  if (editorShown()) projectManager->setModified(true);
  preferencesWindow->hide();
}

void OrxApplication::showCompressionGroup() {
  OrxPreferencesWindow& w = *preferencesWindow;
  // The compression groups are ordered like the format choice's entries. Entry i shows child i,
  // and an index past the children hides them all.
  const int index = w.fileFormatChoice->value();
  for (int i = 0; i < w.compressionGroups->children(); ++i) {
    Fl_Widget* group = w.compressionGroups->child(i);
    if (i == index) group->show();
    else group->hide();
  }
  w.fileFormatsPage->redraw();
}

void OrxApplication::applyWidgetTheme() {
  static const char* const schemes[] = {"none", "plastic", "gtk+"};
  // The choice's entries map in order to the three scheme names; any other index leaves the
  // current scheme unchanged.
  const int index = preferencesWindow->widgetThemeChoice->value();
  if (index >= 0 && index < 3) Fl::scheme(schemes[index]);
}

void OrxApplication::browseOfflineManualDirectory() {
  Orx_Output* field = preferencesWindow->offlineManualOutput;
  const char* picked = orx::FileChooser::instance()->run(_("Offline Manual Directory"), "*", 0,
                                                         1, field->value(), nullptr);
  // A cancelled chooser leaves the field's folder as it was.
  if (picked) field->value(picked);
}
