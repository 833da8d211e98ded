// The application's answers to the image loaders' queries for raw-conversion settings
// and response tables.
#include "app/OrxParameterSets.h"

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"

#include <FL/Fl.H>

#include "image/params/OrxParameterSet.h"
#include "app/OrxPreferencesWindow.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Value_Input.h"
#include "image/raw/RawSettings.h"
#include "image/loaders/ResponseTablePointers.h"

namespace {

// Holds the toolkit lock for a scope; the GUI thread releases it while it waits for
// events, and the lock is recursive, so the GUI thread may ask too.
struct ToolkitLock {
  ToolkitLock() { Fl::lock(); }
  ~ToolkitLock() { Fl::unlock(); }
};

// An inactive input means the option is not given.
int optionValue(const Orx_Value_Input* input) {
  return input->active() ? int(input->value()) : -1;
}

}  // namespace

void OrxParameterSets::queryRawSettings(RawSettings& settings) {
  ToolkitLock lock;
  const OrxPreferencesWindow& w = *preferencesWindow;
  const OrxParameterSet* set = currentParameterSet();
  if (!set || set->preserveEmbeddedProfileCheck->value())
    settings.inputColourSpace = -1;
  else
    settings.inputColourSpace = set->inputColorSpaceChoice->value();
  settings.outputColourSpace = w.outputColorSpaceChoice->value() + 1;
  settings.autoWhiteBalance = w.autoWhiteBalanceCheck->value();
  settings.cameraWhiteBalance = w.cameraWhiteBalanceCheck->value();
  settings.dontClipColours = w.dontClipColorsCheck->value();
  settings.highlightRecovery = w.highlightRecoveryCheck->value();
  settings.quality = w.interpolationChoice->value();
  settings.halfSize = w.halfSizeCheck->value();
  settings.fourColours = w.fourColorRggbCheck->value();
  settings.saturation = optionValue(w.saturationInput);
  settings.noiseThreshold = optionValue(w.noiseThresholdInput);
}

void OrxParameterSets::queryResponseTables(ResponseTablePointers& tables) {
  ToolkitLock lock;
  const orx::ResponseTables& r = app_.colourState.responseTables();
  tables.red = r[0];
  tables.green = r[1];
  tables.blue = r[2];
}
