/*
 * Converts between the project editor's state and a stored project JSON object. storeProjectObject
 * clears the object and writes the row values, the "Images" list, the aligner, exposer, white
 * balance and compressor sections. Images listed by a project but not open in the editor are
 * carried through as UnopenedImage records: unopenedImages collects their layer objects after a
 * load, and the next store writes them back after the editor's own rows. loadModuleSections reads
 * the sections back into the panels, pairing tripod layers by position in "Images" and blending
 * layers by "Path" or by position. The read helpers accept only members of fitting JSON types and
 * leave the target untouched otherwise.
 */
#include "projects/projectDocument.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "image/model/ImageData.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/creativeBlendingUI.h"
#include "modules/separationBlendingUI.h"
#include "modules/xDOFBlendingUI.h"
#include "plot/OrxCurves.h"
#include "engine/SceneState.h"
#include "projects/OrxProjectEditor.h"
#include "tonemap/ORXCompressorUI.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/findMenuItemIndex.h"
#include "views/OrxWhiteBalanceTool.h"
#include "base/evRange.h"
#include "base/i18n.h"

namespace orx {

namespace {

using json::Array;
using json::Object;
using json::Type;
using json::Value;

// Indexed by the exposer's active mode 0 to 3. saveExposer stores the name at that index, and
// loadModuleSections maps a stored name back to its index.
const char* const exposerModes[] = {"Average", "Separation", "Creative", "xDOF"};
// Indexed by channel 0 to 2, the order channelLimit and setChannelLimit use.
const char* const channelNames[] = {"Red", "Green", "Blue"};

// Switches are stored as the integers 0 or 1. readSwitch accepts both Int and Bool, so either form
// reads back.
int flag(bool on) { return on ? 1 : 0; }

// Null unless the member is a JSON object. The member helpers let callers chain optional sections
// without checking types themselves.
const Object* memberObject(const Object& object, const std::string& key) {
  const Value& v = findMember(object, key);
  return v.type() == Type::Object ? &v.getObj() : nullptr;
}

const Array* memberArray(const Object& object, const std::string& key) {
  const Value& v = findMember(object, key);
  return v.type() == Type::Array ? &v.getArray() : nullptr;
}

// The editor's image file names in the editor's order. Both store and load compare against this
// list to tell opened images from unopened ones.
std::vector<std::string> editorPaths(OrxProjectEditor& editor) {
  std::vector<std::string> paths;
  for (const Image& image : editor.editorImages()) paths.push_back(image.fileName());
  return paths;
}

// The blending layers of one mode: the rows' objects, each with its image's "Path", then the
// kept objects of the images not opened.
template <class Panel, class RowWriter>
void saveBlendingLayers(const Panel& panel, Object& section, RowWriter writeRow,
                        const std::vector<UnopenedImage>& unopened, Value UnopenedImage::*kept) {
  // Rows come first, in the panel's order, then kept layers. An unopened image with no layer in
  // this mode holds a null Value and adds nothing.
  Array& layers = addArray(section, "Layers");
  for (int i = 0; i < panel.rowCount(); ++i) {
    Orx_Expose_Layer* row = panel.row(i);
    Object& layer = appendObject(layers);
    layer.push_back({"Visibility", flag(row->isIncluded())});
    writeRow(row, layer);
    // "Path" is written for every row, so pairLayers can pair by path when the project is read
    // back.
    layer.push_back({"Path", row->fileName});
  }
  for (const UnopenedImage& image : unopened)
    if (!(image.*kept).isNull()) layers.push_back(image.*kept);
}

// Points are written only for preset 0. On any other preset the layer holds no "WeightingCurve"
// member.
void saveWeightingCurve(const Orx_Expose_Layer* row, Object& layer) {
  layer.push_back({"WhiteBalanceReference", flag(row->whiteBalanceReference->value())});
  if (row->weightingCurve->preset() == 0) row->weightingCurve->savePoints(layer, "WeightingCurve");
}

void saveAligner(OrxProjectEditor& editor, const std::vector<UnopenedImage>& unopened,
                 Object& project) {
  ORXAlignerUI& aligner = editor.aligner();
  Object& section = addObject(project, "ORXAligner");
  section.push_back({"Active", aligner.activeMode() == 1 ? "Handheld" : "Tripod"});
  // Layers follow the editor's image order, with one layer per tripod row whose file name matches.
  // If each image has exactly one row, layer i lines up with entry i of "Images", which loadTripod
  // relies on.
  Array& layers = addArray(addObject(section, "Tripod"), "Layers");
  TripodAlignmentUI& tripod = *aligner.tripod();
  for (const Image& image : editor.editorImages()) {
    for (int i = 0; i < tripod.rowCount(); ++i) {
      Orx_TripodAlignment_Layer* row = tripod.row(i);
      if (row->fileName != image.fileName()) continue;
      Object& layer = appendObject(layers);
      layer.push_back({"Visibility", flag(row->isIncluded())});
      layer.push_back({"Horizontal", row->horizontal->input->value()});
      layer.push_back({"Vertical", row->vertical->input->value()});
    }
  }
  // Keyed by position in "Images": an image without its old layer gets a neutral one.
  for (const UnopenedImage& image : unopened) {
    if (image.tripod.type() == Type::Object) {
      layers.push_back(image.tripod);
    } else {
      // A neutral layer (visible, no shift) keeps an object at this position. The positions after
      // it therefore still match the later entries of "Images".
      layers.push_back(Object{{"Visibility", 1}, {"Horizontal", 0.0}, {"Vertical", 0.0}});
    }
  }
}

void saveExposer(OrxProjectEditor& editor, const std::vector<UnopenedImage>& unopened,
                 Object& project) {
  ORXExposerUI& exposer = editor.exposer();
  Object& section = addObject(project, "ORXExposer");
  const int mode = exposer.activeMode();
  // An active mode outside 0..3 is stored as "Average".
  section.push_back({"Active", exposerModes[mode >= 0 && mode < 4 ? mode : 0]});

  const averageBlendingUI& average = *exposer.average();
  Object& averageSection = addObject(section, "Average");
  // Without rows the panel made no choice: it could not offer "Exif". The images decide
  // when the project opens, as when they are opened directly.
  if (average.rowCount() > 0)
    averageSection.push_back({"Exposure", average.isAutoExposure() ? "Auto" : "Exif"});
  averageSection.push_back({"PresetCurve", average.presetCurveIndex()});
  averageSection.push_back({"ColorPlus", average.colorPlus()});
  saveBlendingLayers(average, averageSection, saveWeightingCurve, unopened, &UnopenedImage::average);

  const separationBlendingUI& separation = *exposer.separation();
  Object& separationSection = addObject(section, "Separation");
  if (separation.rowCount() > 0)
    separationSection.push_back({"Exposure", separation.isAutoExposure() ? "Auto" : "Exif"});
  // The keys ETR, AIT and AIP hold the transition range, anchor opacity and noise suppression.
  // loadSeparation reads the same keys back.
  separationSection.push_back({"ETR", separation.transitionRange()});
  separationSection.push_back({"AIT", separation.anchorOpacity()});
  separationSection.push_back({"AIP", separation.noiseSuppression()});
  saveBlendingLayers(
      separation, separationSection,
      [&](const Orx_Expose_Layer* row, Object& layer) {
        layer.push_back({"WhiteBalanceReference", flag(row->whiteBalanceReference->value())});
        layer.push_back({"Anchor", flag(separation.isAnchor(row))});
        Object& limits = addObject(layer, "Separation");
        // One limit per channel, keyed "Red", "Green" and "Blue".
        for (int c = 0; c < 3; ++c) limits.push_back({channelNames[c], row->channelLimit(c)});
      },
      unopened, &UnopenedImage::separation);

  const creativeBlendingUI& creative = *exposer.creative();
  Object& creativeSection = addObject(section, "Creative");
  creativeSection.push_back({"PresetCurve", creative.presetCurveIndex()});
  creativeSection.push_back({"HistogramScaling", creative.histogramScalingIndex()});
  // The tab is stored so that a load can show the same curve again through showCurveOfTab.
  creativeSection.push_back({"CurveTab", creative.curveTab()});
  // All three creative curves are written every time, whichever tab is shown.
  creative.intensityCurve()->savePoints(creativeSection, "IntensityCurve");
  creative.saturationCurve()->savePoints(creativeSection, "SaturationCurve");
  creative.contrastCurve()->savePoints(creativeSection, "ContrastCurve");
  saveBlendingLayers(creative, creativeSection, saveWeightingCurve, unopened,
                     &UnopenedImage::creative);

  Object& xdofSection = addObject(section, "xDOF");
  // xDOF layers carry only "Visibility" and "Path".
  saveBlendingLayers(*exposer.xdof(), xdofSection, [](const Orx_Expose_Layer*, Object&) {},
                     unopened, &UnopenedImage::xdof);
}

void saveWhiteBalance(OrxProjectEditor& editor, Object& project) {
  Object& section = addObject(project, "WhiteBalance");
  // Only the red and blue offsets are stored. loadWhiteBalance sets both sliders from them and
  // picks "Custom" when either is nonzero.
  section.push_back({"RedBalance", editor.whiteBalanceTool().redOffset()});
  section.push_back({"BlueBalance", editor.whiteBalanceTool().blueOffset()});
}

// The layer object of each row of a blending mode: by "Path" when a layer's path is one of
// the rows' images, else by position, below the number of "Images". The layers of a
// template copied into a project of other images pair by position, as both are stored in
// the rows' order, darkest first.
template <class Panel>
std::vector<std::pair<Orx_Expose_Layer*, const Object*>> pairLayers(const Panel& panel,
                                                                    const Array& layers,
                                                                    std::size_t imageCount) {
  // emplace keeps the first layer of each path. Non-object layers and layers without a string
  // "Path" are left out of this map.
  std::map<std::string, const Object*> byPath;
  for (const Value& layer : layers) {
    if (layer.type() != Type::Object) continue;
    std::string path;
    if (readString(layer.getObj(), "Path", path)) byPath.emplace(path, &layer.getObj());
  }
  // A single matching row is enough to pair every row by path only. Example: rows a and b with
  // layer paths a and c give a its layer, and b gets none rather than a positional one.
  bool keyed = false;
  for (int i = 0; i < panel.rowCount() && !keyed; ++i)
    keyed = byPath.count(panel.row(i)->fileName) != 0;
  std::vector<std::pair<Orx_Expose_Layer*, const Object*>> pairs;
  for (int i = 0; i < panel.rowCount(); ++i) {
    Orx_Expose_Layer* row = panel.row(i);
    const Object* layer = nullptr;
    if (keyed) {
      const auto found = byPath.find(row->fileName);
      if (found != byPath.end()) layer = found->second;
    } else if (std::size_t(i) < layers.size() && std::size_t(i) < imageCount &&
               layers[i].type() == Type::Object) {
      layer = &layers[i].getObj();
    }
    if (layer) pairs.emplace_back(row, layer);
  }
  return pairs;
}

// `reference` becomes the row when its WB Ref. is on after the read.
void readIncludeAndReference(Orx_Expose_Layer* row, const Object& layer,
                             Orx_Expose_Layer*& reference) {
  bool on;
  if (readSwitch(layer, "Visibility", on)) row->setIncluded(on);
  if (readSwitch(layer, "WhiteBalanceReference", on)) row->whiteBalanceReference->value(on);
  // The row's state is checked even when the layer had no "WhiteBalanceReference", so a switch
  // already on also counts.
  if (row->isWhiteBalanceReference()) reference = row;
}

// After the layers are read, once: the last row read with WB Ref. on keeps it alone, as when
// each row is taken in turn, and the rows are matched. Nothing when no row was read.
void matchLoadedWhiteBalance(OrxBlendingPanel& panel, Orx_Expose_Layer* reference,
                             Orx_Expose_Layer* last) {
  // With no reference read, the last row read is passed instead.
  if (reference || last) panel.onWhiteBalanceReference(reference ? reference : last);
}

void readWeightingCurve(Orx_Expose_Layer* row, const Object& layer) {
  // The row's curve is re-evaluated only when points were loaded.
  if (row->weightingCurve->loadPoints(layer, "WeightingCurve")) row->evaluateWeightingCurve();
}

// Any "Exposure" string other than "Auto" selects Exif. An absent or non-string member leaves the
// panel's choice as it is.
template <class Panel>
void readExposure(Panel& panel, const Object& section) {
  std::string exposure;
  if (!readString(section, "Exposure", exposure)) return;
  if (exposure == "Auto") panel.selectAutoExposure();
  else panel.selectExifExposure();
}

void loadAverage(averageBlendingUI& average, const Object& section, std::size_t imageCount) {
  readExposure(average, section);
  bool on;
  if (readSwitch(section, "ColorPlus", on)) average.setColorPlus(on ? 1 : 0);
  int index;
  // The preset is set and applied before the layers' own weighting curves are read.
  if (readInt(section, "PresetCurve", index)) {
    average.setPresetCurveIndex(index);
    average.applyPresetCurves();
  }
  const Array* layers = memberArray(section, "Layers");
  if (!layers) return;
  Orx_Expose_Layer *reference = nullptr, *last = nullptr;
  for (const auto& [row, layer] : pairLayers(average, *layers, imageCount)) {
    readIncludeAndReference(row, *layer, reference);
    readWeightingCurve(row, *layer);
    last = row;
  }
  matchLoadedWhiteBalance(average, reference, last);
}

void loadSeparation(separationBlendingUI& separation, const Object& section,
                    std::size_t imageCount) {
  readExposure(separation, section);
  double v;
  if (readReal(section, "ETR", v)) separation.setTransitionRange(v);
  if (readReal(section, "AIT", v)) separation.setAnchorOpacity(v);
  if (readReal(section, "AIP", v)) separation.setNoiseSuppression(v);
  const Array* layers = memberArray(section, "Layers");
  if (!layers) return;
  Orx_Expose_Layer *reference = nullptr, *anchor = nullptr, *last = nullptr;
  for (const auto& [row, layer] : pairLayers(separation, *layers, imageCount)) {
    readIncludeAndReference(row, *layer, reference);
    bool on;
    if (readSwitch(*layer, "Anchor", on)) separation.setAnchor(row, on);
    // The anchor becomes the last row read that is an anchor after its switch was applied.
    if (separation.isAnchor(row)) anchor = row;
    if (const Object* limits = memberObject(*layer, "Separation")) {
      for (int c = 0; c < 3; ++c)
        // setChannelLimit bounds a limit above only; no merged value lies below -evLimit.
        if (readReal(*limits, channelNames[c], v) && std::isfinite(v))
          row->setChannelLimit(c, std::max(v, double(-orx::evLimit)));
    }
    last = row;
  }
  // With no layer paired to a row, the anchor, slider and white balance updates are all skipped.
  if (!last) return;
  // Once for all rows, as after the last row's slider moved: estimating after each row
  // would make the load quadratic in the rows.
  separation.onAnchorToggled(anchor ? anchor : last);
  separation.onSeparationSliderMoved(last);
  matchLoadedWhiteBalance(separation, reference, last);
}

void loadCreative(creativeBlendingUI& creative, const Object& section, std::size_t imageCount) {
  int index;
  if (readInt(section, "PresetCurve", index)) {
    creative.setPresetCurveIndex(index);
    creative.applyPresetCurves();
  }
  if (readInt(section, "HistogramScaling", index)) {
    creative.setHistogramScalingIndex(index);
    creative.applyHistogramScaling();
  }
  if (readInt(section, "CurveTab", index)) creative.setCurveTab(index);
  // Called even without a stored "CurveTab", so the current tab's curve is shown.
  creative.showCurveOfTab();
  creative.intensityCurve()->loadPoints(section, "IntensityCurve");
  creative.saturationCurve()->loadPoints(section, "SaturationCurve");
  creative.contrastCurve()->loadPoints(section, "ContrastCurve");
  // Weights are rebuilt once, after all three curves have loaded.
  creative.rebuildAllWeights();
  const Array* layers = memberArray(section, "Layers");
  if (!layers) return;
  Orx_Expose_Layer *reference = nullptr, *last = nullptr;
  for (const auto& [row, layer] : pairLayers(creative, *layers, imageCount)) {
    readIncludeAndReference(row, *layer, reference);
    readWeightingCurve(row, *layer);
    last = row;
  }
  matchLoadedWhiteBalance(creative, reference, last);
}

// Layer i applies to every tripod row whose file name equals entry i of "Images". Layers past
// either list's end are ignored, and so are non-object layers.
void loadTripod(ORXAlignerUI& aligner, const Object& section, const std::vector<std::string>& images) {
  std::string mode;
  if (readString(section, "Active", mode)) {
    if (mode == "Tripod") aligner.setActiveMode(0);
    else if (mode == "Handheld") aligner.setActiveMode(1);
  }
  const Object* tripodSection = memberObject(section, "Tripod");
  const Array* layers = tripodSection ? memberArray(*tripodSection, "Layers") : nullptr;
  if (!layers) return;
  TripodAlignmentUI& tripod = *aligner.tripod();
  for (std::size_t i = 0; i < layers->size() && i < images.size(); ++i) {
    if ((*layers)[i].type() != Type::Object) continue;
    const Object& layer = (*layers)[i].getObj();
    for (int r = 0; r < tripod.rowCount(); ++r) {
      Orx_TripodAlignment_Layer* row = tripod.row(r);
      if (row->fileName != images[i]) continue;
      bool on;
      if (readSwitch(layer, "Visibility", on)) row->setIncluded(on);
      // The current shift is the default, so a missing "Horizontal" or "Vertical" keeps it. A
      // non-finite value becomes 0.
      double h = row->horizontal->input->value(), v = row->vertical->input->value();
      readReal(layer, "Horizontal", h);
      readReal(layer, "Vertical", v);
      row->showValues(std::isfinite(h) ? h : 0.0, std::isfinite(v) ? v : 0.0);
      // The shown values are stored as the row's shift.
      row->storeShift();
    }
  }
}

void loadWhiteBalance(OrxWhiteBalanceTool& tool, const Object& section) {
  double v;
  // A missing or non-finite offset leaves that slider unchanged. Input and slider are set together
  // so the two agree.
  for (Orx_Input_Slider* slider : {tool.redSlider, tool.blueSlider}) {
    const char* key = slider == tool.redSlider ? "RedBalance" : "BlueBalance";
    if (!readReal(section, key, v) || !std::isfinite(v)) continue;
    slider->input->value(v);
    slider->slider->value(v);
  }
  // The custom values take whatever offsets are shown now, whether loaded or kept.
  tool.customRed = tool.redOffset();
  tool.customBlue = tool.blueOffset();
  if (tool.redOffset() != 0 || tool.blueOffset() != 0)
    tool.whiteBalanceChoice->value(findMenuItemIndex(tool.whiteBalanceChoice, _("Custom")));
}

// The layer object of `path` in a blending mode's layers: by "Path" only.
Value keptLayer(const Object* modeSection, const std::string& path) {
  // The first object layer whose "Path" equals `path` is returned. Otherwise a null Value comes
  // back, which saveBlendingLayers skips.
  const Array* layers = modeSection ? memberArray(*modeSection, "Layers") : nullptr;
  if (!layers) return Value();
  for (const Value& layer : *layers) {
    std::string layerPath;
    if (layer.type() == Type::Object && readString(layer.getObj(), "Path", layerPath) &&
        layerPath == path)
      return layer;
  }
  return Value();
}

}  // namespace

// Bool is taken as is and Int is true when nonzero. On any other type `value` is left untouched
// and false is returned.
bool readSwitch(const Object& object, const std::string& key, bool& value) {
  const Value& v = findMember(object, key);
  if (v.type() == Type::Bool) value = v.getBool();
  else if (v.type() == Type::Int) value = v.getInt64() != 0;
  else return false;
  return true;
}

// Only an Int member counts; a Real such as 2.0 is refused.
bool readInt(const Object& object, const std::string& key, int& value) {
  const Value& v = findMember(object, key);
  if (v.type() != Type::Int) return false;
  value = v.getInt();
  return true;
}

// Int members are accepted and returned as reals.
bool readReal(const Object& object, const std::string& key, double& value) {
  const Value& v = findMember(object, key);
  if (v.type() != Type::Real && v.type() != Type::Int) return false;
  value = v.getReal();
  return true;
}

bool readSeconds(const Object& object, const std::string& key, int64_t& seconds) {
  // 0001-01-01 and 9999-12-31 23:59:59 UTC.
  constexpr double earliest = -62135596800.0, latest = 253402300799.0;
  double value = 0;
  // The negated range test also refuses NaN, since every comparison with NaN is false.
  if (!readReal(object, key, value) || !(value >= earliest && value <= latest)) return false;
  // The conversion truncates toward zero. Example: 1.9 gives 1 and -1.9 gives -1.
  seconds = int64_t(value);
  return true;
}

// Only a string member counts; a number is not converted.
bool readString(const Object& object, const std::string& key, std::string& value) {
  const Value& v = findMember(object, key);
  if (v.type() != Type::String) return false;
  value = v.getStr();
  return true;
}

// The render state's one place in the project document.
void savePanoramaFlags(const PanoramaSwitches& switches, Object& project) {
  switches.save(project);
}
void loadPanoramaFlags(PanoramaSwitches& switches, const Object& project) {
  switches.load(project);
}

void storeProjectObject(OrxProjectEditor& editor, const ProjectRowValues& row,
                        const std::vector<UnopenedImage>& unopened, Object& project) {
  // An image opened again since the load is the editor's now.
  std::vector<UnopenedImage> kept;
  const std::vector<std::string> opened = editorPaths(editor);
  // Example: unopened a and b, with b opened again since the load, keep only a.
  for (const UnopenedImage& image : unopened)
    if (std::find(opened.begin(), opened.end(), image.path) == opened.end()) kept.push_back(image);
  // The object is cleared first, so members from an earlier store or template do not survive.
  project.clear();
  project.push_back({"Collapsed", row.collapsed});
  // Dates are stored as reals, which readSeconds accepts and bounds.
  project.push_back({"CreationDate", double(row.created)});
  project.push_back({"ModificationDate", double(row.modified)});
  project.push_back({"PrepareInclude", row.prepareInclude});
  project.push_back({"RenderInclude", row.renderInclude});
  project.push_back({"ParameterSet", editor.parameterSetName()});
  Array& images = addArray(project, "Images");
  // "Images" lists opened paths first, then kept ones. This is the order of the tripod layers
  // saveAligner writes.
  for (const std::string& path : opened) images.push_back(path);
  for (const UnopenedImage& image : kept) images.push_back(image.path);
  // The orientation comes from the first image only. loadModuleSections applies it to every image.
  if (!editor.editorImages().empty())
    project.push_back({"Orientation", editor.editorImages().front().data->exifOrientation()});
  savePanoramaFlags(editor.panorama(), project);
  project.push_back({"Active", editor.shownModule()});
  saveAligner(editor, kept, project);
  saveExposer(editor, kept, project);
  saveWhiteBalance(editor, project);
  editor.compressor().saveSettings(project);
}

// Members that are missing or of the wrong type keep ProjectRowValues' defaults.
ProjectRowValues readProjectRow(const Object& project) {
  ProjectRowValues row;
  readSwitch(project, "Collapsed", row.collapsed);
  readSeconds(project, "CreationDate", row.created);
  readSeconds(project, "ModificationDate", row.modified);
  readSwitch(project, "PrepareInclude", row.prepareInclude);
  readSwitch(project, "RenderInclude", row.renderInclude);
  return row;
}

// Every entry of `paths` that the editor did not open becomes a record. Its tripod layer is taken
// by position and its blending layers by "Path".
std::vector<UnopenedImage> unopenedImages(OrxProjectEditor& editor,
                                          const std::vector<std::string>& paths,
                                          const Object& project) {
  const std::vector<std::string> opened = editorPaths(editor);
  const Object* aligner = memberObject(project, "ORXAligner");
  const Object* tripod = aligner ? memberObject(*aligner, "Tripod") : nullptr;
  const Array* tripodLayers = tripod ? memberArray(*tripod, "Layers") : nullptr;
  const Object* exposer = memberObject(project, "ORXExposer");
  const auto mode = [&](const char* name) { return exposer ? memberObject(*exposer, name) : nullptr; };
  std::vector<UnopenedImage> result;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (std::find(opened.begin(), opened.end(), paths[i]) != opened.end()) continue;
    UnopenedImage image;
    image.path = paths[i];
    // The tripod layer is taken by index, matching the positional order saveAligner writes.
    if (tripodLayers && i < tripodLayers->size()) image.tripod = (*tripodLayers)[i];
    image.average = keptLayer(mode("Average"), paths[i]);
    image.separation = keptLayer(mode("Separation"), paths[i]);
    image.creative = keptLayer(mode("Creative"), paths[i]);
    image.xdof = keptLayer(mode("xDOF"), paths[i]);
    result.push_back(std::move(image));
  }
  return result;
}

void loadModuleSections(OrxProjectEditor& editor, const Object& project) {
  int orientation;
  // The stored orientation is set on every editor image.
  if (readInt(project, "Orientation", orientation))
    for (Image& image : editor.editorImages()) image.data->orientation = orientation;
  std::string active;
  // Without "Active" the modules are updated with `true` and no section is read.
  if (!readString(project, "Active", active)) {
    editor.updateModules(true);
    return;
  }
  std::vector<std::string> images;
  if (const Array* list = memberArray(project, "Images"))
    for (const Value& path : *list) images.push_back(path.getStr());
  // The aligner gets the editor's images before loadTripod searches its rows by file name.
  editor.aligner().setImages(editor.editorImages());
  if (const Object* section = memberObject(project, "ORXAligner"))
    loadTripod(editor.aligner(), *section, images);
  editor.updateModules(false);
  editor.showModule(active);
  if (const Object* section = memberObject(project, "ORXExposer")) {
    ORXExposerUI& exposer = editor.exposer();
    std::string mode;
    // An unknown mode name leaves the current mode.
    if (readString(*section, "Active", mode))
      for (int m = 0; m < 4; ++m)
        if (mode == exposerModes[m]) exposer.setActiveMode(m);
    // The length of "Images" bounds positional pairing of blending layers.
    if (const Object* s = memberObject(*section, "Average"))
      loadAverage(*exposer.average(), *s, images.size());
    if (const Object* s = memberObject(*section, "Separation"))
      loadSeparation(*exposer.separation(), *s, images.size());
    if (const Object* s = memberObject(*section, "Creative"))
      loadCreative(*exposer.creative(), *s, images.size());
  }
  if (const Object* section = memberObject(project, "WhiteBalance"))
    loadWhiteBalance(editor.whiteBalanceTool(), *section);
  editor.compressor().loadSettings(project);
}

// Folders are cut at the last '/' or '\', then the last extension. Example: "a/b/c.tar.gz" gives
// "c.tar", and ".hidden" gives an empty title.
std::string projectTitle(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  return dot == std::string::npos ? last : last.substr(0, dot);
}

}  // namespace orx
