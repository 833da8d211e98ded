// The view updates of the Navigator: the settings snapshot the passes read, the update slots
// and their background tasks, the navigator stage chain with the measurements between its
// stages, the two pass drivers, the pyramid-mode cascade and the view rebuilds.
#include "views/navigatorUI.h"

#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxWhiteBalanceTool.h"

orx::RenderSettings navigatorUI::renderSettings() const {
  orx::RenderSettings s;
  s.tileWidth = tileWidth;
  s.tileHeight = tileHeight;
  s.tripodShown = aligner->tripodShown();
  s.imagePyramidMode = aligner->previewLevels();
  s.tripod = aligner->tripodSources();
  s.blendMode = exposer->activeMode();
  s.hdrPyramidMode = exposer->previewLevels();
  s.shownRows = exposer->shownRows();
  s.average = exposer->averageSettings();
  s.toneOperator = compressor->activeOperator();
  s.luminancePyramidMode = compressor->previewPyramidMode();
  s.mapping = compressor->mappingSettings();
  if (whiteBalanceTool) s.whiteBalance = {whiteBalanceTool->redOffset(), whiteBalanceTool->blueOffset()};
  s.rerunRequested = orx::isRerunRequested;
  s.progressStep = [] { orx::Progress::instance()->step(); };
  return s;
}
