#include "app/ApplicationProjectEditor.h"

#include "app/OrxApplication.h"
#include "app/OrxPreferencesWindow.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/findMenuItemIndex.h"

std::vector<orx::Image>& ApplicationProjectEditor::editorImages() { return app_.images; }
ORXAlignerUI& ApplicationProjectEditor::aligner() { return *app_.aligner; }
ORXExposerUI& ApplicationProjectEditor::exposer() { return *app_.exposer; }
ORXCompressorUI& ApplicationProjectEditor::compressor() { return *app_.compressor; }
OrxWhiteBalanceTool& ApplicationProjectEditor::whiteBalanceTool() { return *app_.whiteBalanceTool; }

std::string ApplicationProjectEditor::parameterSetName() {
  const char* label = app_.preferencesWindow->parameterSetChoice->text();
  return label ? label : "";
}

int ApplicationProjectEditor::parameterSetIndex(const std::string& name) {
  return orx::findMenuItemIndex(app_.preferencesWindow->parameterSetChoice, name.c_str());
}

int ApplicationProjectEditor::currentParameterSetIndex() {
  return app_.preferencesWindow->parameterSetChoice->value();
}

void ApplicationProjectEditor::selectParameterSet(int index, const std::string& firstPath) {
  const std::vector<InputDevice> devices = app_.collectInputDevices();
  int device = -1;
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (index >= 0 && devices[i].index == index) device = int(i);
  app_.selectInputDevice(devices, device, firstPath);
}

void ApplicationProjectEditor::restoreParameterSet(int index) {
  if (index < 0) return;
  app_.preferencesWindow->parameterSetChoice->value(index);
  app_.showCurrentParameterSet();
  app_.applyParameterSet();
}

std::string ApplicationProjectEditor::shownModule() {
  if (app_.alignmentButton->value()) return "ORXAligner";
  if (app_.toneMappingButton->value()) return "ORXCompressor";
  return "ORXExposer";
}

void ApplicationProjectEditor::showModule(const std::string& name) {
  for (Orx_Light_Button* button :
       {app_.alignmentButton, app_.hdriCreationButton, app_.toneMappingButton})
    button->value(0);
  if (name == "ORXAligner") app_.switchModule(app_.alignmentButton);
  else if (name == "ORXCompressor") app_.switchModule(app_.toneMappingButton);
  else app_.switchModule(app_.hdriCreationButton);
}

void ApplicationProjectEditor::updateModules(bool align) { app_.updateModules(align); }

void ApplicationProjectEditor::imagesOpened(const std::vector<std::string>& paths) {
  app_.imagesOpened(paths);
}

void ApplicationProjectEditor::setTitle(const std::string& name) {
  const std::string title = name + " - " + app_.productName + " " + app_.editionWord;
  app_.mainWindow->copy_label(title.c_str());
  app_.iconWindow->copy_label(title.c_str());
}
