// The application object as the project document sees it: its images, module panels,
// parameter sets, module buttons and window titles.
#pragma once
#include "projects/OrxProjectEditor.h"

class OrxApplication;

// Implements OrxProjectEditor entirely by forwarding to the OrxApplication it holds by reference.
// The application must outlive this object; OrxApplication's destructor ensures it by resetting
// projectEditor before the windows, the roads and the parameter sets.
class ApplicationProjectEditor : public OrxProjectEditor {
 public:
  // Only the reference is stored; nothing is read from the application until a method is called.
  explicit ApplicationProjectEditor(OrxApplication& application) : app_(application) {}

  std::vector<orx::Image>& editorImages() override;
  ORXAlignerUI& aligner() override;
  ORXExposerUI& exposer() override;
  ORXCompressorUI& compressor() override;
  OrxWhiteBalanceTool& whiteBalanceTool() override;
  orx::PanoramaSwitches& panorama() override;
  std::string parameterSetName() override;
  int parameterSetIndex(const std::string& name) override;
  int currentParameterSetIndex() override;
  // Fills colour from the named set; false when the name matches no set.
  bool thumbnailColour(const std::string& name, orx::ThumbnailColour& colour) override;
  std::string parameterSetFor(const std::string& path) override;
  // Hands the project's set index and first file to the open road and returns the handler it
  // selects.
  ImageFormatHandler selectParameterSet(int index, const std::string& firstPath) override;
  void restoreParameterSet(int index) override;
  std::string shownModule() override;
  void showModule(const std::string& name) override;
  void updateModules(bool align) override;
  void imagesOpened(const std::vector<std::string>& paths) override;
  void setTitle(const std::string& name) override;
  bool chooseImageFiles(const std::string& title, std::vector<std::string>& paths) override;
  void selectInputDevice(const std::string& firstPath) override;
  std::string inputFormat() override;
  std::string outputExtension() override;
  std::string outputExtensionFor(int index, const std::string& firstPath) override;
  bool confirmsOverwrite() override;
  void showEditor() override;
  void rebuildViews() override;
  void alignTripod() override;
  void closeProject() override;
  bool currentOutput(orx::ProjectOutput& output) override;
  cmsHPROFILE inputProfile() override;
  bool blendingInputs(orx::BlendingInputs& inputs) override;

 private:
  // Not owned; the project document reaches all application state through it.
  OrxApplication& app_;
};
