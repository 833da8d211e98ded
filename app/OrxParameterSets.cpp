// Creating, copying, listing, showing, adding and deleting sets, resetting them to the
// stock sets, the shared item lists the sets' choices point at, and the handlers of the
// Preferences window.
#include "app/OrxParameterSets.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>
#include <sigc++/adaptors/hide.h>
#include <sigc++/functors/mem_fun.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxPreferencesWindow.h"
#include "app/preferenceValues.h"
#include "app/savePanelUI.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "image/colour/iccProfiles.h"
#include "image/params/OrxParameterSet.h"
#include "projects/OrxProjectManager.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/OrxPreferences.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/choiceTables.h"
#include "toolkit/findMenuItemIndex.h"

namespace {

// User sets kept across a reload of the stock sets, in name order; sets of one name keep
// their list order.
using KeptSets = std::multimap<std::string, OrxParameterSet*>;

// Leaves the choice as it was when no item carries `label`, so a default whose label is not listed
// yet keeps the choice's earlier item.
void selectByLabel(Orx_Choice* choice, const char* label) {
  const int index = orx::findMenuItemIndex(choice, label);
  if (index >= 0) choice->value(index);
}

// The "default.prefs" of the program folder, read only.
std::unique_ptr<OrxPreferences> openStockPreferences() {
  // Write-back is switched off so that reading the stock sets never stores anything into the
  // program folder's file.
  auto stock = std::make_unique<OrxPreferences>(orx::dataDirectory().c_str(),
                                                orx::preferencesVendor, "default");
  stock->disable_write_back();
  return stock;
}

// Detaches the user's sets (all but the stock ones) as copies, by name.
KeptSets keepUserSets(OrxParameterSets& sets) {
  // Each user set is rebuilt with newParameterSet and filled by copyParameterSet, so the copies
  // belong to no group and outlive whatever the following load does to the listed sets. The
  // multimap orders them by label; two sets named alike come back in their list order, because
  // emplace puts an equal key after the ones already there.
  KeptSets kept;
  orx::MenuItemList& items = sets.preferencesWindow->parameterSetItems;
  for (int i = 0; i < items.size(); ++i) {
    const auto* set = static_cast<const OrxParameterSet*>(items.userData(i));
    if (set->stock) continue;
    OrxParameterSet* copy = sets.newParameterSet();
    sets.copyParameterSet(*set, *copy);
    kept.emplace(items.label(i), copy);
  }
  return kept;
}

// The index of `group` among the File Format page's items ("RGBE" ... "JPEG"), -1 if none.
int formatPageIndex(const std::string& group) {
  // The item table ends with an item whose label is null, which stops the loop; the index found is
  // also the index of the matching child of compressionGroups.
  for (int i = 0; orx::fileFormatPageItems[i].label(); ++i)
    if (group == orx::fileFormatPageItems[i].label()) return i;
  return -1;
}

// Moves `block` into `slot` at the slot's origin, keeping its size.
void moveInto(Fl_Group* slot, Fl_Widget* block) {
  // Fl_Group::add takes the widget out of its former parent first, so the same block can move back
  // and forth between the window and the save panel.
  slot->add(block);
  block->position(slot->x(), slot->y());
}

// The menu item carries the set as its user data, so a choice index leads back to its widget, as
// currentParameterSet relies on.
void appendSet(OrxPreferencesWindow& w, OrxParameterSet* set, const std::string& name) {
  w.parameterSetArea->add(set);
  w.parameterSetItems.append(name, set);
}

// Kept sets are hidden on the way in, because showCurrentParameterSet shows only one set at a time
// and a shown copy would cover the current one.
void appendKeptSets(OrxPreferencesWindow& w, const KeptSets& kept) {
  for (const auto& [name, set] : kept) {
    set->hide();
    appendSet(w, set, name);
  }
}

// The compression groups' labels stand above them, outside the box that a shown or hidden
// group redraws, wherever the groups are (the Preferences window or the save panel): the
// window redraws that area, or a longer label left there shows past a shorter one.
void redrawLabelArea(Fl_Widget* group) {
  // Example: a label 14 pixels high damages a band from 16 pixels above the group, 18 pixels high,
  // as wide as the group or the label plus 4, whichever is wider.
  Fl_Window* window = group->window();
  if (!window || !group->label()) return;
  int labelWidth = 0, labelHeight = 0;
  group->measure_label(labelWidth, labelHeight);
  window->damage(FL_DAMAGE_ALL, group->x(), group->y() - labelHeight - 2,
                 std::max(group->w(), labelWidth + 4), labelHeight + 4);
}

// The sets of the "Parameter Set" choice, in its order.
std::vector<OrxParameterSet*> listedSets(const OrxPreferencesWindow& w) {
  std::vector<OrxParameterSet*> sets;
  for (int i = 0; i < w.parameterSetItems.size(); ++i)
    sets.push_back(static_cast<OrxParameterSet*>(w.parameterSetItems.userData(i)));
  return sets;
}

}  // namespace

// The window is owned here and deleted by the destructor. Closing it calls revertPreferences with
// the signal's argument dropped, so edits that were never saved are thrown away.
OrxParameterSets::OrxParameterSets(OrxApplication& app) : app_(app) {
  preferencesWindow = new OrxPreferencesWindow(&app);
  preferencesWindow->signal_close.connect(
      sigc::hide(sigc::mem_fun(*this, &OrxParameterSets::revertPreferences)));
}

OrxParameterSets::~OrxParameterSets() { delete preferencesWindow; }

OrxParameterSet* OrxParameterSets::currentParameterSet() {
  const int index = currentSetIndex();
  if (index < 0) return nullptr;
  return static_cast<OrxParameterSet*>(preferencesWindow->parameterSetItems.userData(index));
}

int OrxParameterSets::currentSetIndex() const {
  const OrxPreferencesWindow& w = *preferencesWindow;
  // The choice reports -1 when no item is picked; that value, and any index past the list, gives
  // -1 here.
  const int index = w.parameterSetChoice->value();
  return index >= 0 && index < w.parameterSetItems.size() ? index : -1;
}

int OrxParameterSets::setNamed(const std::string& name) const {
  return preferencesWindow->parameterSetItems.find(name);
}

// No range check is made here: an index outside the list leaves every set hidden, because
// currentParameterSet then returns null.
void OrxParameterSets::selectSet(int index) {
  preferencesWindow->parameterSetChoice->value(index);
  showCurrentParameterSet();
}

// One entry per listed set, in choice order: the set's name and the label of its input format, or
// an empty text when no format item is picked.
std::vector<InputDevice> OrxParameterSets::inputDevices() const {
  const OrxPreferencesWindow& w = *preferencesWindow;
  std::vector<orx::InputSet> sets;
  for (int i = 0; i < w.parameterSetItems.size(); ++i) {
    const auto* set = static_cast<const OrxParameterSet*>(w.parameterSetItems.userData(i));
    const Fl_Menu_Item* format = set->inputFormatChoice->mvalue();
    sets.push_back({w.parameterSetItems.label(i),
                    format && format->label() ? format->label() : ""});
  }
  return orx::inputDevices(sets, w.customDevicesCheck->value() != 0,
                           w.rawInTifCheck->value() != 0);
}

OrxParameterSet* OrxParameterSets::newParameterSet() {
  OrxPreferencesWindow& w = *preferencesWindow;
  const Orx_Group* area = w.parameterSetArea;
  // Built outside any group, leaving a group being built the current one.
  Fl_Group* const building = Fl_Group::current();
  Fl_Group::current(nullptr);
  // The set takes the area's box, so it fills the area once appendSet adds it.
  auto* set = new OrxParameterSet(area->x(), area->y(), area->w(), area->h());
  Fl_Group::current(building);
  set->inputFormatChoice->menu(orx::inputFormatItems);
  set->outputFormatChoice->menu(orx::outputFormatItems);
  orx::widenToItems(set->inputFormatChoice);
  orx::widenToItems(set->outputFormatChoice);
  // The colour-space and TRC choices are attached to the window's shared lists, so a later assign
  // by fillColourSpaceChoices or listTrcFiles changes every set at once.
  for (Orx_Choice* choice :
       {set->inputColorSpaceChoice, set->outputColorSpaceChoice, set->displayColorSpaceChoice})
    w.colourSpaceItems.attach(choice);
  w.trcItems.attach(set->inputTrcChoice);
  w.trcItems.attach(set->outputTrcChoice);
  if (app_.windows->editorShown()) {
    set->inputFormatChoice->deactivate();
    set->outputFormatChoice->deactivate();
  }
  // The defaults below go through selectByLabel, so a label missing from a list, such as the
  // built-in sRGB entry before the profiles are listed, leaves that choice unchanged. The response
  // limits are set for each of the three channels.
  selectByLabel(set->inputFormatChoice, "JPEG");
  selectByLabel(set->inputColorSpaceChoice, orx::builtinSrgbEntry);
  set->preserveEmbeddedProfileCheck->value(1);
  selectByLabel(set->inputTrcChoice, _("none"));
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

// Both sets' choices point at the window's shared lists, so the record's list positions
// mean the same items in the target.
void OrxParameterSets::copyParameterSet(const OrxParameterSet& source,
                                        OrxParameterSet& target) {
  target.setValues(source.values());
}

// The TRC list is made from the stored TRC folder rather than always the profiles folder,
// so that a user set whose curve lives elsewhere keeps it across the reload.
void OrxParameterSets::initParameterSets() {
  // The order matters: the TRC list comes first so the loaded sets find their curves; the user's
  // sets are copied out before the stock file is loaded, then appended after the stock sets; the
  // merged list is saved at once.
  Fl_Preferences group(*app_.preferences, "parameter");
  std::string directory = orx::getText(group, "param_trc_directory_", "");
  if (!orx::isDirectory(directory)) directory = orx::profilesDirectory();
  listTrcFiles(directory);
  loadParameterSets(*app_.preferences);
  const KeptSets kept = keepUserSets(*this);
  loadPreferenceSettings(*app_.preferences);
  // A stored TRC folder that no longer exists falls back to the profiles folder.
  if (!orx::isDirectory(preferencesWindow->trcDirectoryOutput->value()))
    preferencesWindow->trcDirectoryOutput->value(orx::profilesDirectory().c_str());
  loadParameterSets(*openStockPreferences());
  appendKeptSets(*preferencesWindow, kept);
  savePreferences();
}

// The current state is saved first, so the kept user sets include unsaved edits. Nothing is saved
// at the end: Save stores the stock settings, while closing the window reloads what was saved
// here.
void OrxParameterSets::restorePreferenceDefaults() {
  savePreferences();
  listTrcFiles(orx::profilesDirectory());
  loadParameterSets(*app_.preferences);
  const KeptSets kept = keepUserSets(*this);
  const std::unique_ptr<OrxPreferences> stock = openStockPreferences();
  loadParameterSets(*stock);
  loadPreferenceSettings(*stock);
  preferencesWindow->trcDirectoryOutput->value(orx::profilesDirectory().c_str());
  appendKeptSets(*preferencesWindow, kept);
}

// Unlike initParameterSets, a stored TRC folder is used even when it is gone; the profiles folder
// is taken only when the key is missing.
void OrxParameterSets::reloadParameterGroup() {
  Fl_Preferences group(*app_.preferences, "parameter");
  listTrcFiles(orx::getText(group, "param_trc_directory_", orx::profilesDirectory()));
  loadParameterSets(*app_.preferences);
  loadPreferenceSettings(*app_.preferences);
}

void OrxParameterSets::revertPreferences() {
  reloadParameterGroup();
  preferencesWindow->hide();
}

void OrxParameterSets::fillColourSpaceChoices() {
  preferencesWindow->colourSpaceItems.assign(orx::profileNames(orx::iccProfiles()));
}

// A name in both folders is listed once: applying the set takes the first folder's file.
void OrxParameterSets::listTrcFiles(const std::string& directory) {
  // The first two labels are the fixed items of trcListItems, translated; files are appended after
  // them. The duplicate search skips those two, so only file names are compared. Example: "a.trc"
  // in both folders appears once, from the first folder. A listing that fails or is empty adds
  // nothing and is not freed.
  orx::translateItems(orx::trcListItems);
  std::vector<std::string> labels = {orx::trcListItems[0].text, orx::trcListItems[1].text};
  for (const std::string& folder : orx::trcDirectories(directory)) {
    dirent** entries = nullptr;
    const int count = fl_filename_list((folder + "/").c_str(), &entries, fl_numericsort);
    for (int i = 0; i < count; ++i) {
      const std::string name = entries[i]->d_name;
      if (fl_filename_match(name.c_str(), "*.trc") &&
          std::find(labels.begin() + 2, labels.end(), name) == labels.end())
        labels.push_back(name);
    }
    if (count > 0) fl_filename_free_list(&entries, count);
  }
  preferencesWindow->trcItems.assign(labels);
}

// Null from the chooser means it was cancelled, and nothing changes.
void OrxParameterSets::chooseTrcDirectory() {
  const char* picked =
      orx::FileChooser::instance()->run(_("TRC Profiles Directory"), "*", 0, 1,
                                        preferencesWindow->trcDirectoryOutput->value(), nullptr);
  if (!picked) return;
  const std::string directory = picked;
  // Edits are saved before the list is rebuilt, and the sets are reloaded from the saved values,
  // so their TRC choices point at the right positions in the new list.
  savePreferences();
  listTrcFiles(directory);
  loadParameterSets(*app_.preferences);
  loadPreferenceSettings(*app_.preferences);
  // Set last, so the settings just loaded do not put the stored folder back.
  preferencesWindow->trcDirectoryOutput->value(directory.c_str());
}

// Every child of the area is hidden first; with no current set, nothing is shown. The two format
// handlers run before show so the set's controls match its picked formats.
void OrxParameterSets::showCurrentParameterSet() {
  Orx_Group* area = preferencesWindow->parameterSetArea;
  for (int i = 0; i < area->children(); ++i) area->child(i)->hide();
  OrxParameterSet* set = currentParameterSet();
  if (!set) return;
  set->inputFormatPicked();
  set->outputFormatPicked();
  set->show();
  area->redraw();
}

// A cancelled name prompt adds nothing. The new set has newParameterSet's defaults, is the last
// item, and becomes the current one.
void OrxParameterSets::addParameterSet() {
  std::string name;
  if (!orx::input(_("Add Parameter Set"), name)) return;
  OrxPreferencesWindow& w = *preferencesWindow;
  appendSet(w, newParameterSet(), name);
  w.parameterSetChoice->value(w.parameterSetItems.size() - 1);
  showCurrentParameterSet();
}

void OrxParameterSets::deleteParameterSet() {
  OrxPreferencesWindow& w = *preferencesWindow;
  const int index = w.parameterSetChoice->value();
  // The first item is never deleted, so the list always keeps at least one set and index - 1 below
  // stays valid.
  if (index <= 0 || index >= w.parameterSetItems.size()) return;
  auto* set = static_cast<OrxParameterSet*>(w.parameterSetItems.userData(index));
  // The blocks come home first, so the set's output block sits inside the set when the set and its
  // children are deleted.
  takeOutputBlocksHome();
  w.parameterSetArea->remove(set);
  delete set;
  w.parameterSetItems.erase(index);
  w.parameterSetChoice->value(index - 1);
  showCurrentParameterSet();
}

// The save panel may hold a set's output block and the compression groups; they come back
// to this window, which shows them.
void OrxParameterSets::showPreferences() {
  // Does nothing while the save panel is shown, since that panel still holds the lent controls.
  if (app_.windows->savePanel->visible_r()) return;
  OrxPreferencesWindow& w = *preferencesWindow;
  takeOutputBlocksHome();
  reloadParameterGroup();
  moveInto(w.compressionHome, w.compressionGroups);
  w.show();
}

// An open project is shown in the editor; the new colour settings change how it renders.
void OrxParameterSets::onPreferencesSave() {
  // Saving comes before applying, so the applied set is the one just stored.
  savePreferences();
  applyParameterSet();
  if (app_.windows->editorShown()) app_.windows->activeProject().setModified(true);
  preferencesWindow->hide();
}

// The File Format choice's index matches the order of compressionGroups' children. Only groups
// whose visibility changes redraw their label area; switching from one page to another redraws
// two.
void OrxParameterSets::showCompressionGroup() {
  OrxPreferencesWindow& w = *preferencesWindow;
  const int index = w.fileFormatChoice->value();
  for (int i = 0; i < w.compressionGroups->children(); ++i) {
    Fl_Widget* group = w.compressionGroups->child(i);
    if ((i == index) == (group->visible() != 0)) continue;
    if (i == index) group->show();
    else group->hide();
    redrawLabelArea(group);
  }
  w.fileFormatsPage->redraw();
}

void OrxParameterSets::applyWidgetTheme() {
  static const char* const schemes[] = {"none", "plastic", "gtk+"};
  const int index = preferencesWindow->widgetThemeChoice->value();
  // An index outside the three schemes leaves the current scheme unchanged.
  if (index >= 0 && index < 3) Fl::scheme(schemes[index]);
}

void OrxParameterSets::browseOfflineManualDirectory() {
  Orx_Output* field = preferencesWindow->offlineManualOutput;
  const char* picked = orx::FileChooser::instance()->run(_("Offline Manual Directory"), "*", 0,
                                                         1, field->value(), nullptr);
  if (picked) field->value(picked);
}

// Any block already lent comes home first, so only the current set's block is ever away. The slot
// is kept so lendCurrentOutputBlock can lend again later.
void OrxParameterSets::lendOutputControls(Fl_Group* outputSlot, Fl_Group* compressionSlot) {
  takeOutputBlocksHome();
  outputSlot_ = outputSlot;
  lendCurrentOutputBlock();
  moveInto(compressionSlot, preferencesWindow->compressionGroups);
}

void OrxParameterSets::lendCurrentOutputBlock() {
  OrxParameterSet* set = currentParameterSet();
  if (!set || !outputSlot_) return;
  moveInto(outputSlot_, set->outputDevice);
  // In the save panel the format cannot be changed from the lent block.
  set->outputFormatChoice->deactivate();
  outputSlot_->redraw();
}

// Returns true when at least one block was away. The slot it leaves is redrawn so it does not keep
// showing the block.
bool OrxParameterSets::takeOutputBlocksHome() {
  bool lent = false;
  for (OrxParameterSet* set : listedSets(*preferencesWindow)) {
    if (set->outputDevice->parent() == set->outputHome) continue;
    if (Fl_Group* slot = set->outputDevice->parent()) slot->redraw();
    moveInto(set->outputHome, set->outputDevice);
    lent = true;
  }
  return lent;
}

void OrxParameterSets::showFormatPage(const std::string& format) {
  const auto row = orx::outputFormats.find(format);
  if (row == orx::outputFormats.end()) return;
  const int page = formatPageIndex(row->second.group);
  if (page >= 0) preferencesWindow->fileFormatChoice->value(page);
  // The callback runs even when the format has no page, so whatever depends on the choice follows
  // its current value.
  preferencesWindow->fileFormatChoice->do_callback();
}

// A page holding the quality slider gives its value cut to an integer, for example 85.6 gives
// "85". Any other page gives the label of the last set button among its children, or an empty text
// when none is set. Fl_Group::find returns children() when the widget is not a child.
std::string OrxParameterSets::compressionText(const std::string& group) const {
  const OrxPreferencesWindow& w = *preferencesWindow;
  const int page = formatPageIndex(group);
  if (page < 0 || page >= w.compressionGroups->children()) return "";
  const Fl_Group* g = w.compressionGroups->child(page)->as_group();
  if (!g) return "";
  if (g->find(w.jpegQualitySlider) < g->children())
    return std::to_string(int(w.jpegQualitySlider->input->value()));
  std::string text;
  for (const CompressionButton& b : w.compressionButtons)
    if (b.button && b.button->parent() == g && b.button->value()) text = b.button->label();
  return text;
}

bool OrxParameterSets::confirmsOverwrite() const {
  return preferencesWindow->confirmOverwriteCheck->value() != 0;
}

void OrxParameterSets::setConfirmsOverwrite(bool confirm) {
  // The choice is written straight into the "parameter" group, without savePreferences, and the
  // window's check box is kept in step with it.
  Fl_Preferences parameter(*app_.preferences, "parameter");
  parameter.set("param_confirm_overwrite_", confirm ? 1 : 0);
  preferencesWindow->confirmOverwriteCheck->value(confirm);
}
