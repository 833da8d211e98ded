// The preference group "parameter": the parameter sets, one subgroup each, and the
// settings of the Preferences window. Reals go through preferenceValues.h, so that no
// locale of the process (or of another thread) changes how they are written or read.
// Colour spaces are stored as their list entry (a profile path or a built-in name): two
// installed profiles may share a description, their entries never do.
#include "app/OrxParameterSets.h"

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"

#include <FL/Fl_Preferences.H>
#include <FL/Fl_Spinner.H>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/Dialogs.h"
#include "image/params/OrxParameterSet.h"
#include "app/OrxPreferencesWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/findMenuItemIndex.h"
#include "base/i18n.h"
#include "image/colour/iccProfiles.h"
#include "base/formatMessage.h"
#include "base/paths.h"
#include "app/preferenceValues.h"

namespace {

const char* const subgroupPrefix = "param_set_";
// For example, subgroupName(3) gives "param_set_3".
std::string subgroupName(int n) { return subgroupPrefix + std::to_string(n); }

// Far more sets than anyone keeps; subgroups beyond it are damage.
constexpr int maxParameterSets = 1000;

// The subgroups of the sets to read, in the order of their numbers. The stored count is
// not trusted: a count that disagrees with the subgroups present would drop sets the next
// save cannot bring back. At least one, so that a missing or empty group still gives the
// "default" set.
std::vector<std::string> storedSetGroups(Fl_Preferences& group) {
  std::vector<std::pair<int, std::string>> numbered;
  const std::size_t prefix = std::char_traits<char>::length(subgroupPrefix);
  for (int i = 0; i < group.groups(); ++i) {
    const std::string name = group.group(i);
    // Keeps only names made of the 10-character prefix plus one to nine characters; nine digits at
    // most always fit an int.
    if (name.size() <= prefix || name.size() > prefix + 9 || name.compare(0, prefix, subgroupPrefix) != 0)
      continue;
    int n = 0;
    const char* digits = name.c_str() + prefix;
    // The whole suffix must be digits: "param_set_12" becomes (12, name), while "param_set_1a" and
    // "param_set_stock" are skipped. from_chars accepts a minus sign, so negative numbers are
    // rejected by `n >= 0`.
    const auto parsed = std::from_chars(digits, name.c_str() + name.size(), n);
    if (parsed.ec == std::errc() && parsed.ptr == name.c_str() + name.size() && n >= 0)
      numbered.emplace_back(n, name);
  }
  // Sorts by number and not by text, so "param_set_10" follows "param_set_9". Names with equal
  // numbers, such as "param_set_01" and "param_set_1", are both kept and ordered by name.
  std::sort(numbered.begin(), numbered.end());
  // Past the cap, only the lowest 1000 numbers are read.
  if (numbered.size() > std::size_t(maxParameterSets)) numbered.resize(maxParameterSets);
  std::vector<std::string> names;
  for (auto& entry : numbered) names.push_back(std::move(entry.second));
  // "param_set_0" is returned even when it does not exist; reading it then yields a set named
  // "default" with its default values.
  if (names.empty()) names.push_back(subgroupName(0));
  return names;
}

// Files of older versions carry no stock mark; there the stock sets are known by name.
bool hasStockName(const std::string& name) {
  // rfind(x, 0) == 0 tests for a prefix, e.g. "Generic TIFF" or "Canon D60 ...".
  return name.rfind("Generic", 0) == 0 || name.rfind("Canon D60", 0) == 0;
}

bool anySetMarked(Fl_Preferences& group, const std::vector<std::string>& sets) {
  // A single set carrying the stock key marks the whole file as written by a version with stock
  // marks; then the key alone decides for every set.
  for (const std::string& name : sets) {
    Fl_Preferences s(group, name.c_str());
    if (s.entryExists("param_set_stock_")) return true;
  }
  return false;
}

// Choices are selected by stored index only when the index names an item.
void selectIndex(Orx_Choice* choice, int index) {
  // An FLTK menu's size() counts its closing null item, so the items are 0 through size() - 2; for
  // a size of 4, only 0 to 2 are accepted. Any other index keeps the current selection.
  if (index >= 0 && index < choice->size() - 1) choice->value(index);
}

void readIndex(Fl_Preferences& group, const char* key, Orx_Choice* choice, int fallback) {
  int index;
  group.get(key, index, fallback);
  selectIndex(choice, index);
}

void readCheck(Fl_Preferences& group, const char* key, Fl_Button* button, int fallback) {
  int value;
  group.get(key, value, fallback);
  // Any nonzero stored value turns the button on.
  button->value(value != 0);
}

// A stored list position replaces `index` only when it names an item of a list of `count`.
void readIndex(Fl_Preferences& group, const char* key, int count, int fallback, int& index) {
  int stored;
  group.get(key, stored, fallback);
  // A stored position outside the list keeps the value the set already had.
  if (stored >= 0 && stored < count) index = stored;
}

void readCheck(Fl_Preferences& group, const char* key, bool& on, int fallback) {
  int value;
  group.get(key, value, fallback);
  on = value != 0;
}

// A stored real that is not finite keeps `value`; others are brought into [low, high].
void readReal(Fl_Preferences& group, const char* key, double& value, double low, double high) {
  // The current value is the fallback, so a missing key still gets clamped. For example, a stored
  // 1.7 with range [0, 1] gives 1.
  const double stored = orx::getReal(group, key, value);
  if (std::isfinite(stored)) value = std::clamp(stored, low, high);
}

// A display or output range below one EV would flatten the tone curve to nothing.
constexpr double minDynamicRange = 1;

// Response levels are fractions of full scale; a minimum at or above its maximum would turn
// the exposure range over, so such a pair keeps the values it had.
void readResponses(Fl_Preferences& s, ParameterSetValues& v) {
  static const char* const minKeys[] = {"param_input_min_red_", "param_input_min_green_",
                                        "param_input_min_blue_"};
  static const char* const maxKeys[] = {"param_input_max_red_", "param_input_max_green_",
                                        "param_input_max_blue_"};
  for (int c = 0; c < 3; ++c) {
    double minimum = v.minResponse[c], maximum = v.maxResponse[c];
    readReal(s, minKeys[c], minimum, 0, 1);
    readReal(s, maxKeys[c], maximum, 0, 1);
    // The test runs after clamping: a stored minimum of 1.5 becomes 1, is not below a maximum of
    // 1, and so both old values are kept.
    if (minimum < maximum) {
      v.minResponse[c] = minimum;
      v.maxResponse[c] = maximum;
    }
  }
}

// The stored colour space: this version stores the list entry; files of older versions
// hold the item label (the profile's description). `srgb` is the list position of the
// built-in sRGB entry, taken when the stored one is gone.
void readColourSpace(Fl_Preferences& group, const char* key, const orx::MenuItemList& items,
                     int srgb, int& index) {
  const std::vector<std::string>& entries = orx::iccProfiles();
  // The current entry serves as the fallback, so a missing key keeps the current colour space.
  const std::string currentEntry =
      index >= 0 && std::size_t(index) < entries.size() ? entries[std::size_t(index)] : "";
  const std::string stored = orx::getText(group, key, currentEntry);
  int found = -1;
  for (std::size_t i = 0; i < entries.size() && found < 0; ++i)
    if (entries[i] == stored) found = int(i);
  // Files of older versions store the item's label, which is looked up here.
  if (found < 0) found = items.find(stored);
  if (found < 0) {
    orx::alert(
        orx::formatMessage(_("Can't find profile '%s'. Will use 'sRGB G2.2' instead.\n"), stored));
    found = srgb;
  }
  // If the sRGB entry was not found either (srgb is -1), the colour space stays as it was.
  if (found >= 0 && found < items.size()) index = found;
}

void writeColourSpace(Fl_Preferences& group, const char* key, int index) {
  const std::vector<std::string>& entries = orx::iccProfiles();
  // An index outside the entry list writes an empty text.
  group.set(key, index >= 0 && std::size_t(index) < entries.size()
                     ? entries[std::size_t(index)].c_str()
                     : "");
}

// "none" and "(i) linear" are stored untranslated, files by their name.
void readTrc(Fl_Preferences& group, const char* key, const orx::MenuItemList& items, int& index) {
  const std::string stored = orx::getText(group, key, "none");
  // A missing key reads as "none", i.e. item 0; "(i) linear" is item 1. Anything else must match
  // an item's label.
  int found = stored == "none" ? 0 : stored == "(i) linear" ? 1 : items.find(stored);
  if (found < 0) {
    orx::alert(orx::formatMessage(_("Can't find profile '%s'. Will use '%s' instead.\n"), stored,
                             items.label(0)));
    found = 0;
  }
  // `found` is never negative here, so only the upper bound needs checking.
  if (found < items.size()) index = found;
}

void writeTrc(Fl_Preferences& group, const char* key, const orx::MenuItemList& items, int index) {
  const std::string label = index >= 0 && index < items.size() ? items.label(index) : "";
  // The labels are compared in their translated forms, and the untranslated forms are stored, so
  // the file does not depend on the interface language; readTrc maps them back to items 0 and 1.
  if (label == _("none")) group.set(key, "none");
  else if (label == _("(i) linear")) group.set(key, "(i) linear");
  else group.set(key, label.c_str());
}

// The set's record read over the values it holds (its defaults), then shown.
void readSet(Fl_Preferences& s, OrxParameterSet& set, bool stock,
             const OrxPreferencesWindow& w) {
  // Starts from the set's current values, so that keys absent from the file keep their defaults.
  ParameterSetValues v = set.values();
  v.stock = stock;
  const int srgb = orx::findMenuItemIndex(set.inputColorSpaceChoice, orx::builtinSrgbEntry);
  // Positions are checked against the choice's item count; a missing input format falls back to 0
  // and a missing output format to 4.
  readIndex(s, "param_input_format_", set.inputFormatChoice->size() - 1, 0, v.inputFormat);
  readColourSpace(s, "param_input_color_space_", w.colourSpaceItems, srgb, v.inputColourSpace);
  readCheck(s, "param_preserve_embedded_profile_", v.preserveEmbeddedProfile, 1);
  readTrc(s, "param_input_trc_", w.trcItems, v.inputTrc);
  readResponses(s, v);
  readIndex(s, "param_output_format_", set.outputFormatChoice->size() - 1, 4, v.outputFormat);
  readColourSpace(s, "param_output_color_space_", w.colourSpaceItems, srgb, v.outputColourSpace);
  readTrc(s, "param_output_trc_", w.trcItems, v.outputTrc);
  readCheck(s, "param_preserve_input_device_profile_", v.preserveInputProfile, 1);
  // Dynamic ranges are clamped between one EV and the maximum of the set's own widget.
  readReal(s, "param_output_dynamic_range_", v.outputDynamicRange, minDynamicRange,
           set.outputDynamicRange->maximum());
  readColourSpace(s, "param_display_color_space_", w.colourSpaceItems, srgb,
                  v.displayColourSpace);
  readReal(s, "param_display_dynamic_range_", v.displayDynamicRange, minDynamicRange,
           set.displayDynamicRange->maximum());
  readCheck(s, "param_display_system_profile_", v.systemDisplayProfile, 1);
  // All values are applied at once, after everything has been read and checked.
  set.setValues(v);
}

void writeSet(Fl_Preferences& s, const std::string& name, const ParameterSetValues& v,
              const OrxPreferencesWindow& w) {
  s.set("param_set_text_", name.c_str());
  // The stock mark is always written, so a file saved now is read by its marks and not by set
  // names.
  s.set("param_set_stock_", v.stock ? 1 : 0);
  s.set("param_input_format_", v.inputFormat);
  writeColourSpace(s, "param_input_color_space_", v.inputColourSpace);
  s.set("param_preserve_embedded_profile_", v.preserveEmbeddedProfile ? 1 : 0);
  writeTrc(s, "param_input_trc_", w.trcItems, v.inputTrc);
  // Reals go through setReal so that the locale cannot change how they are written.
  orx::setReal(s, "param_input_min_red_", v.minResponse[0]);
  orx::setReal(s, "param_input_min_green_", v.minResponse[1]);
  orx::setReal(s, "param_input_min_blue_", v.minResponse[2]);
  orx::setReal(s, "param_input_max_red_", v.maxResponse[0]);
  orx::setReal(s, "param_input_max_green_", v.maxResponse[1]);
  orx::setReal(s, "param_input_max_blue_", v.maxResponse[2]);
  s.set("param_output_format_", v.outputFormat);
  writeColourSpace(s, "param_output_color_space_", v.outputColourSpace);
  orx::setReal(s, "param_output_dynamic_range_", v.outputDynamicRange);
  s.set("param_preserve_input_device_profile_", v.preserveInputProfile ? 1 : 0);
  writeTrc(s, "param_output_trc_", w.trcItems, v.outputTrc);
  writeColourSpace(s, "param_display_color_space_", v.displayColourSpace);
  orx::setReal(s, "param_display_dynamic_range_", v.displayDynamicRange);
  s.set("param_display_system_profile_", v.systemDisplayProfile ? 1 : 0);
}

void setActive(Fl_Widget* w, bool active) {
  if (active) w->activate();
  else w->deactivate();
}

void readInterpolation(Fl_Preferences& group, Orx_Choice* choice) {
  // The fallback is the translated "AHD", matching the translated labels in the choice.
  const std::string stored = orx::getText(group, "param_interpolation_quality_", _("AHD"));
  int index = orx::findMenuItemIndex(choice, stored.c_str());
  if (index < 0) {
    orx::alert(orx::formatMessage(_("Can't find interpolator '%s'. Will use 'AHD' instead.\n"), stored));
    // If even "AHD" is missing, the index stays -1 and selectIndex leaves the choice unchanged.
    index = orx::findMenuItemIndex(choice, _("AHD"));
  }
  selectIndex(choice, index);
}

// A value written as a real and read back as an integer.
int readWhole(Fl_Preferences& group, const char* key, int fallback) {
  int value;
  // No range check is made here; callers put the value straight into their widgets.
  group.get(key, value, fallback);
  return value;
}

}  // namespace

void OrxParameterSets::loadParameterSets(Fl_Preferences& preferences) {
  OrxPreferencesWindow& w = *preferencesWindow;
  Fl_Preferences group(preferences, "parameter");
  // Output blocks lent to the current set are taken back before the sets are deleted, and lent
  // again to the newly selected set at the end.
  const bool lent = takeOutputBlocksHome();
  Orx_Group* area = w.parameterSetArea;
  // Removes and deletes the old set widgets from the last one down, so the indices still to be
  // removed stay valid.
  while (area->children() > 0) {
    Fl_Widget* set = area->child(area->children() - 1);
    area->remove(set);
    delete set;
  }
  w.parameterSetItems.clear();
  const std::vector<std::string> stored = storedSetGroups(group);
  const bool marked = anySetMarked(group, stored);
  for (const std::string& subgroup : stored) {
    Fl_Preferences s(group, subgroup.c_str());
    const std::string name = orx::getText(s, "param_set_text_", "default");
    int stock;
    s.get("param_set_stock_", stock, 0);
    OrxParameterSet* set = newParameterSet();
    area->add(set);
    w.parameterSetItems.append(name, set);
    // In a file with stock marks, the stored mark decides; in an older file, the set's name
    // decides.
    readSet(s, *set, marked ? stock != 0 : hasStockName(name), w);
    // Every set starts hidden; showCurrentParameterSet reveals the selected one.
    set->hide();
  }
  int last;
  group.get("param_set_last_value_", last, 0);
  // There is always at least one set, so the clamp range is never empty. A stored 7 with three
  // sets selects 2; the -1 that savePreferences writes when there is no current set selects 0.
  selectIndex(w.parameterSetChoice, std::clamp(last, 0, w.parameterSetItems.size() - 1));
  showCurrentParameterSet();
  if (lent) lendCurrentOutputBlock();
  // Sets cannot be added, deleted, switched or reset while the editor is shown.
  const bool editable = !app_.windows->editorShown();
  setActive(w.addButton, editable);
  setActive(w.deleteButton, editable);
  setActive(w.parameterSetChoice, editable);
  setActive(w.defaultsButton, editable);
}

void OrxParameterSets::loadPreferenceSettings(Fl_Preferences& preferences) {
  OrxPreferencesWindow& w = *preferencesWindow;
  Fl_Preferences group(preferences, "parameter");
  readIndex(group, "param_file_formats_choice_", w.fileFormatChoice, 0);
  // The compression group follows the file format just read, before its buttons are read.
  showCompressionGroup();
  for (const CompressionButton& b : w.compressionButtons)
    readCheck(group, b.key, b.button, b.initial);
  const int quality = readWhole(group, "param_jpeg_compression_quality_", 80);
  w.jpegQualitySlider->slider->value(quality);
  // Slider and input are set separately so that both show the same quality.
  w.jpegQualitySlider->input->value(quality);
  readCheck(group, "param_auto_white_balance_", w.autoWhiteBalanceCheck, 0);
  readCheck(group, "param_camera_white_balance_", w.cameraWhiteBalanceCheck, 1);
  readCheck(group, "param_dont_clip_colors_", w.dontClipColorsCheck, 0);
  // Each toggle's handler is called after its check is read, so that the widgets depending on it
  // match the stored state.
  w.onDontClipToggled();
  readCheck(group, "param_highlight_recovery_", w.highlightRecoveryCheck, 0);
  readInterpolation(group, w.interpolationChoice);
  readIndex(group, "param_output_colorspace_", w.outputColorSpaceChoice, 2);
  readCheck(group, "param_dcraw_half_size_", w.halfSizeCheck, 0);
  readCheck(group, "param_dcraw_rggb_", w.fourColorRggbCheck, 0);
  readCheck(group, "param_dcraw_saturation_active_", w.saturationCheck, 0);
  w.onSaturationToggled();
  w.saturationInput->value(readWhole(group, "param_dcraw_saturation_", 65535));
  readCheck(group, "param_dcraw_noise_threshold_active_", w.noiseThresholdCheck, 0);
  w.onNoiseThresholdToggled();
  w.noiseThresholdInput->value(readWhole(group, "param_dcraw_noise_threshold_", 100));
  readCheck(group, "param_dcraw_read_tiff_", w.rawInTifCheck, 0);
  w.trcDirectoryOutput->value(
      orx::getText(group, "param_trc_directory_", orx::profilesDirectory()).c_str());
  readCheck(group, "param_tooltips_", w.tooltipsCheck, 1);
  w.onTooltipsToggled();
  readCheck(group, "param_confirm_overwrite_", w.confirmOverwriteCheck, 1);
  readCheck(group, "param_show_custom_devices_", w.customDevicesCheck, 0);
  readIndex(group, "param_scheme_", w.widgetThemeChoice, 0);
  // The stored theme is applied right away.
  applyWidgetTheme();
  w.recentProjectsSpinner->value(readWhole(group, "param_recent_project_menu_entries_", 5));
  w.recentProjectsSpinner->redraw();
  readCheck(group, "param_online_manual_", w.onlineManualCheck, 0);
  w.onOnlineManualToggled();
  w.offlineManualOutput->value(orx::getText(group, "param_offline_manual_directory_", "").c_str());
  readIndex(group, "param_language_", w.languageChoice, 0);
}

void OrxParameterSets::savePreferences() {
  const OrxPreferencesWindow& w = *preferencesWindow;
  Fl_Preferences group(*app_.preferences, "parameter");
  // Deletes every old set subgroup from the end (deleting shifts later indices), so sets removed
  // from the list do not linger and the rest are renumbered from 0.
  for (int i = group.groups() - 1; i >= 0; --i) {
    const std::string name = group.group(i);
    if (name.rfind(subgroupPrefix, 0) == 0) group.deleteGroup(name.c_str());
  }
  const orx::MenuItemList& sets = w.parameterSetItems;
  // The count is still written, although storedSetGroups ignores it on reading.
  group.set("param_set_entries_", sets.size());
  for (int n = 0; n < sets.size(); ++n) {
    Fl_Preferences s(group, subgroupName(n).c_str());
    writeSet(s, sets.label(n), static_cast<const OrxParameterSet*>(sets.userData(n))->values(), w);
  }
  // -1 when no set is current; loadParameterSets clamps it back to 0.
  group.set("param_set_last_value_", currentParameterSet() ? w.parameterSetChoice->value() : -1);
  group.set("param_file_formats_choice_", w.fileFormatChoice->value());
  for (const CompressionButton& b : w.compressionButtons) group.set(b.key, b.button->value());
  orx::setReal(group, "param_jpeg_compression_quality_", w.jpegQualitySlider->input->value());
  group.set("param_auto_white_balance_", w.autoWhiteBalanceCheck->value());
  group.set("param_camera_white_balance_", w.cameraWhiteBalanceCheck->value());
  group.set("param_dont_clip_colors_", w.dontClipColorsCheck->value());
  group.set("param_highlight_recovery_", w.highlightRecoveryCheck->value());
  const Fl_Menu_Item* interpolation = w.interpolationChoice->mvalue();
  // The interpolator is stored by its label, matching readInterpolation; an empty label is stored
  // when nothing is chosen.
  group.set("param_interpolation_quality_", interpolation ? interpolation->label() : "");
  group.set("param_output_colorspace_", w.outputColorSpaceChoice->value());
  group.set("param_dcraw_half_size_", w.halfSizeCheck->value());
  group.set("param_dcraw_rggb_", w.fourColorRggbCheck->value());
  group.set("param_dcraw_saturation_active_", w.saturationCheck->value());
  // Values read back with readWhole are written as reals through setReal, independent of the
  // locale.
  orx::setReal(group, "param_dcraw_saturation_", w.saturationInput->value());
  group.set("param_dcraw_noise_threshold_active_", w.noiseThresholdCheck->value());
  orx::setReal(group, "param_dcraw_noise_threshold_", w.noiseThresholdInput->value());
  group.set("param_dcraw_read_tiff_", w.rawInTifCheck->value());
  group.set("param_trc_directory_", w.trcDirectoryOutput->value());
  group.set("param_tooltips_", w.tooltipsCheck->value());
  group.set("param_confirm_overwrite_", w.confirmOverwriteCheck->value());
  group.set("param_show_custom_devices_", w.customDevicesCheck->value());
  group.set("param_scheme_", w.widgetThemeChoice->value());
  orx::setReal(group, "param_recent_project_menu_entries_", w.recentProjectsSpinner->value());
  group.set("param_online_manual_", w.onlineManualCheck->value());
  group.set("param_offline_manual_directory_", w.offlineManualOutput->value());
  group.set("param_language_", w.languageChoice->value());
}
