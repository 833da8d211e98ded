/*
 * Reads the stored language choice from the user's preferences file without writing it, and falls
 * back to 0 at each missing step.
 */
#include "launcher/storedLanguage.h"

#include <string>

#include "base/paths.h"
#include "toolkit/OrxPreferences.h"
#include "toolkit/preferencesFileCheck.h"

int orx::storedLanguage() {
  const std::string file = preferencesDirectory() + "/" + preferencesApplication + ".prefs";
  // The soundness check comes before any preferences object opens the file.
  if (!preferencesFileIsSound(file, PreferencesWriter::thisVersion)) return 0;
  OrxPreferences root(Fl_Preferences::USER, preferencesVendor, preferencesApplication);
  root.disable_write_back();
  if (!root.groupExists("parameter")) return 0;
  Fl_Preferences group(root, "parameter");
  int language = 0;
  group.get("param_language_", language, 0);
  return language;
}
