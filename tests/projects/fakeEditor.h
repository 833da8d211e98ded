// The editor of the project manager's tests: real module panels in a window of their own,
// a scripted image chooser, and a log of what the manager asked of it.
#pragma once
#include <algorithm>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "engine/SceneState.h"
#include "image/colour/iccProfiles.h"
#include "image/model/Image.h"
#include "projects/imageJobs.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "projects/OrxProjectEditor.h"
#include "projects/projectRender.h"
#include "tonemap/ORXCompressorUI.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Double_Window.h"
#include "views/OrxWhiteBalanceTool.h"

namespace orxtest {

// The editor around real module panels: the images are handed straight to the panels.
class FakeEditor : public OrxProjectEditor {
 public:
  FakeEditor() {
    window.begin();
    alignerPanel = new ORXAlignerUI(0, 0, 416, 510);
    exposerPanel = new ORXExposerUI(0, 0, 416, 510);
    compressorPanel = new ORXCompressorUI(0, 0, 416, 450);
    balance = new OrxWhiteBalanceTool(0, 0, 150, 160);
    window.end();
    alignerPanel->connectSignals();
    exposerPanel->connectSignals();
    compressorPanel->connectSignals();
  }
  std::vector<orx::Image>& editorImages() override { return images; }
  ORXAlignerUI& aligner() override { return *alignerPanel; }
  ORXExposerUI& exposer() override { return *exposerPanel; }
  ORXCompressorUI& compressor() override { return *compressorPanel; }
  OrxWhiteBalanceTool& whiteBalanceTool() override { return *balance; }
  orx::PanoramaSwitches& panorama() override { return switches; }
  std::string parameterSetName() override { return sets[std::size_t(set)]; }
  int parameterSetIndex(const std::string& name) override {
    const auto found = std::find(sets.begin(), sets.end(), name);
    return found == sets.end() ? -1 : int(found - sets.begin());
  }
  int currentParameterSetIndex() override { return set; }
  // Every set reads JPEG files in sRGB unless `colours` names it.
  bool thumbnailColour(const std::string& name, orx::ThumbnailColour& colour) override {
    if (parameterSetIndex(name) < 0) return false;
    const auto found = colours.find(name);
    if (found != colours.end()) {
      colour = found->second;
      return true;
    }
    colour = orx::ThumbnailColour{"JPEG", {}, {}, false};
    orx::serializeProfile(orx::createSrgbProfile().get(), colour.inputProfile);
    colour.displayProfile = colour.inputProfile;
    return true;
  }
  ImageFormatHandler selectParameterSet(int index, const std::string&) override {
    set = index >= 0 ? index : 0;
    log.push_back("select set " + std::to_string(index));
    if (onSelect) onSelect();
    return loader;
  }
  void restoreParameterSet(int index) override {
    set = index;
    log.push_back("restore set " + std::to_string(index));
  }
  std::string shownModule() override { return module; }
  void showModule(const std::string& name) override {
    module = name == "ORXAligner" || name == "ORXCompressor" ? name : "ORXExposer";
  }
  void updateModules(bool align) override {
    log.push_back(align ? "update aligned" : "update");
    alignerPanel->setImages(images);
    alignerPanel->showShifts();
    exposerPanel->setImages(images);
    exposerPanel->recomputeExposures();
  }
  void imagesOpened(const std::vector<std::string>&) override { log.push_back("opened"); }
  void setTitle(const std::string& name) override { title = name; }
  // Answers with the next of `choices`; cancelled when none is left.
  bool chooseImageFiles(const std::string&, std::vector<std::string>& paths) override {
    paths.clear();
    if (choices.empty()) return false;
    paths = choices.front();
    choices.erase(choices.begin());
    return !paths.empty();
  }
  void selectInputDevice(const std::string& firstPath) override {
    log.push_back("device for " + firstPath);
  }
  std::string inputFormat() override { return formats[std::size_t(set)]; }
  void showEditor() override { log.push_back("show editor"); }
  void rebuildViews() override { log.push_back("rebuild"); }
  void alignTripod() override { log.push_back("align"); }
  // Every set saves a TIFF 16 in sRGB from sRGB, with the metadata copy where asked.
  bool currentOutput(orx::ProjectOutput& output) override {
    output = orx::ProjectOutput{};
    output.choice.format = "TIFF 16";
    output.save.copyMetadata = copyMetadata;
    return true;
  }
  bool copyMetadata = false;
  cmsHPROFILE inputProfile() override { return srgb.get(); }
  // The response range the fake's panels hold.
  bool blendingInputs(orx::BlendingInputs& inputs) override {
    inputs = {exposerPanel->minResponse(), exposerPanel->maxResponse(), true, false};
    return true;
  }
  void closeProject() override {
    log.push_back("close");
    reset();
  }

  // What closing a project does to the editor.
  void reset() {
    images.clear();
    alignerPanel->reset();
    exposerPanel->reset();
    compressorPanel->reset();
    updateModules(false);
    balance->redSlider->input->value(0);
    balance->redSlider->slider->value(0);
    balance->blueSlider->input->value(0);
    balance->blueSlider->slider->value(0);
    module = "ORXExposer";
    set = 0;
    switches.setPanorama360(false);
    switches.setZenith(false);
  }

  Orx_Double_Window window{416, 600};
  ORXAlignerUI* alignerPanel;
  ORXExposerUI* exposerPanel;
  ORXCompressorUI* compressorPanel;
  OrxWhiteBalanceTool* balance;
  orx::SceneState scene;
  orx::PanoramaSwitches switches{scene};
  std::vector<orx::Image> images;
  std::vector<std::string> sets{"Generic JPEG", "Generic TIFF", "My camera"};
  std::map<std::string, orx::ThumbnailColour> colours;
  std::vector<std::string> formats{"JPEG", "TIFF", "DCRAW"};  // the sets' input formats
  std::function<void()> onSelect;   // called as a set is selected
  ImageFormatHandler loader = nullptr;  // what selectParameterSet answers
  orx::Profile srgb = orx::createSrgbProfile();
  int set = 0;
  std::string module = "ORXExposer";
  std::string title;
  std::vector<std::string> log;
  std::vector<std::vector<std::string>> choices;
};

}  // namespace orxtest
