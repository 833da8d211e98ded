// Applying the current parameter set: its controls become the colour settings of the
// shared colour state, whose transform, display range and exposure range then go to the
// Navigator and the module panels, in the order they expect.
#include "app/OrxParameterSets.h"

#include <unistd.h>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"

#include "toolkit/Dialogs.h"
#include "modules/ORXAlignerUI.h"
#include "tonemap/ORXCompressorUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/separationBlendingUI.h"
#include "modules/ORXProfilerUI.h"
#include "image/params/OrxParameterSet.h"
#include "app/OrxPreferencesWindow.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/choiceTables.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Output.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "views/navigatorUI.h"

namespace {

// Empty when nothing is chosen or the entry has no label, so the result can be compared with
// translated strings directly.
std::string chosenLabel(const Orx_Choice* choice) {
  const Fl_Menu_Item* item = choice->mvalue();
  return item && item->label() ? item->label() : "";
}

// The curve `name` of the TRC list: in the first of its folders that holds it.
std::string trcFilePath(const std::string& trcDirectory, const std::string& name) {
  // Folders are tried in order. When none holds the curve, the path in the first folder is
  // returned anyway, so the caller may get a file that does not exist.
  const std::vector<std::string> folders = orx::trcDirectories(trcDirectory);
  for (const std::string& folder : folders)
    if (access((folder + "/" + name).c_str(), F_OK) == 0) return folder + "/" + name;
  return folders.front() + "/" + name;
}

orx::ColourSettings colourSettingsOf(const OrxParameterSet& set, const OrxPreferencesWindow& w) {
  orx::ColourSettings s;
  s.inputColourSpace = set.inputColorSpaceChoice->value();
  s.preserveEmbeddedProfile = set.preserveEmbeddedProfileCheck->value() != 0;
  s.rawInput = set.inputFormatChoice->value() == orx::dcrawInputFormat;
  s.rawOutputColourSpace = w.outputColorSpaceChoice->value();
  s.displayColourSpace = set.displayColorSpaceChoice->value();
  s.useSystemDisplayProfile = set.systemProfileCheck->value() != 0;
  const std::string trc = chosenLabel(set.inputTrcChoice);
  // The translated label decides: "(i) linear" gives a linear curve, "none" leaves the default,
  // and any other label is a curve file looked up in the TRC folders.
  if (trc == _("(i) linear")) {
    s.trc = orx::ColourSettings::Trc::linear;
  } else if (trc != _("none")) {
    s.trc = orx::ColourSettings::Trc::file;
    s.trcPath = trcFilePath(w.trcDirectoryOutput->value(), trc);
  }
  // Only the second entry of the response arrays feeds the green bounds.
  s.minGreenResponse = set.minResponse[1]->value();
  s.maxGreenResponse = set.maxResponse[1]->value();
  return s;
}

}  // namespace

void OrxParameterSets::applyParameterSet() {
  const OrxParameterSet* set = currentParameterSet();
  if (!set) return;
  orx::ColourState& colourState = app_.colourState;
  // The embedded profile bytes go into the colour state for apply and are copied back afterwards.
  // Each warning apply returns is shown as its own alert.
  colourState.embeddedProfileBytes = app_.embeddedProfileBytes;
  for (const std::string& warning : colourState.apply(colourSettingsOf(*set, *preferencesWindow)))
    orx::alert(warning);
  app_.embeddedProfileBytes = colourState.embeddedProfileBytes;

  OrxMainWindow& w = *app_.windows;
  w.setDisplayTransform(colourState.displayTransform(), colourState.displayTransformMonotone());
  w.setDisplayRange(set->displayDynamicRange->value());
  const orx::ExposureRange range = colourState.exposureRange();
  w.setResponseRange(range.minimum, range.maximum);

  const int format = set->inputFormatChoice->value();
  // Input formats numbered below firstFloatInputFormat count as integer input.
  w.exposer->setIntegerInput(format < orx::firstFloatInputFormat);
  w.exposer->separation()->forceAutoExposure();
  // Raw input also turns on EXIF in the separation panel; other formats leave it as it was.
  if (format == orx::dcrawInputFormat) w.exposer->separation()->enableExif();
  // The profiler is told the name selected in the preferences window's set choice.
  w.profiler->setParameterSetName(chosenLabel(preferencesWindow->parameterSetChoice));
}
