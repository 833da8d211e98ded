// The parameter sets and the Preferences window: the set list and its current set, the
// preference group "parameter" they are stored in, applying the current set to the colour
// state and the panels, the output compressions, and the answers to the loaders' queries.
// Other roads reach the sets through the methods here, never through the window's widgets.
// GUI thread only, apart from the two queries.
#pragma once
#include <sigc++/trackable.h>

#include <string>
#include <vector>

#include "app/inputDevices.h"
#include "image/params/OrxParameterSet.h"

class Fl_Group;
class Fl_Preferences;
class OrxApplication;
class OrxPreferencesWindow;
struct RawSettings;
struct ResponseTablePointers;

class OrxParameterSets : public sigc::trackable {
 public:
  // Builds the Preferences window, whose handlers reach this object through `app`.
  explicit OrxParameterSets(OrxApplication& app);
  ~OrxParameterSets();
  OrxParameterSets(const OrxParameterSets&) = delete;
  OrxParameterSets& operator=(const OrxParameterSets&) = delete;

  // The current set is the selected item of the "Parameter Set" choice; null (and index
  // -1) when there is none.
  OrxParameterSet* currentParameterSet();
  int currentSetIndex() const;
  // The index of the set named `name`, -1 when there is none.
  int setNamed(const std::string& name) const;
  // Makes the set at `index` current and shows it.
  void selectSet(int index);
  // A set with the defaults of a new set, at the place of the set area but not in it.
  OrxParameterSet* newParameterSet();
  void copyParameterSet(const OrxParameterSet& source, OrxParameterSet& target);
  // The input devices of the sets for the image chooser, as the window's checks filter them.
  std::vector<InputDevice> inputDevices() const;

  void initParameterSets();
  void restorePreferenceDefaults();
  void revertPreferences();
  // Reloads the TRC list of the stored TRC folder, the sets and the settings from the
  // user's preferences.
  void reloadParameterGroup();
  void loadParameterSets(Fl_Preferences& preferences);
  void loadPreferenceSettings(Fl_Preferences& preferences);
  void savePreferences();
  void fillColourSpaceChoices();
  void listTrcFiles(const std::string& directory);
  void chooseTrcDirectory();
  void showCurrentParameterSet();
  void addParameterSet();
  void deleteParameterSet();
  // Makes the colour state of the current set and hands the display transform, the
  // display's dynamic range and the input device's exposure range to the Navigator and
  // the module panels; warnings are shown as alerts.
  void applyParameterSet();
  void showPreferences();
  void onPreferencesSave();
  void showCompressionGroup();
  void applyWidgetTheme();
  void browseOfflineManualDirectory();

  // The loaders' queries, emitted on a background task's job thread: they read the
  // controls of the moment under the toolkit lock, so the GUI thread cannot change them
  // half-way.
  void queryRawSettings(RawSettings& settings);
  void queryResponseTables(ResponseTablePointers& tables);

  // For the save road. The current set's output-device block and the compression groups
  // move into the two slots of the save panel (showPreferences takes them home again); a
  // block lent earlier, of a set no longer current, goes home first. A reload of the sets
  // lends the new current set's block in place of the old one.
  void lendOutputControls(Fl_Group* outputSlot, Fl_Group* compressionSlot);
  // Turns the File Format page to the group of the output format `format` (a key of
  // orx::outputFormats) and shows that group's compressions.
  void showFormatPage(const std::string& format);
  // The codec layer's compression text of the format group `group` ("TIFF", "JPEG", ...);
  // empty when the group has none.
  std::string compressionText(const std::string& group) const;
  // The "confirm overwrite" setting, which the overwrite dialog also changes.
  bool confirmsOverwrite() const;
  void setConfirmsOverwrite(bool confirm);

  OrxPreferencesWindow* preferencesWindow;

 private:
  // Puts every output-device block the save panel holds back into its set. A set is
  // destroyed only with its block at home: a block left in the panel would outlive its set.
  // True when the panel held one.
  bool takeOutputBlocksHome();
  // Moves the current set's output-device block into the slot the save panel lent last.
  void lendCurrentOutputBlock();

  OrxApplication& app_;
  Fl_Group* outputSlot_ = nullptr;  // the save panel's slot, once lent
};
