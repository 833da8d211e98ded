// What the project document needs of the editor around the module panels. The application
// object implements it; tests give a fake over real panels. GUI thread only.
#pragma once
#include <lcms2.h>

#include <string>
#include <vector>

#include "image/model/Image.h"

class ORXAlignerUI;
class ORXCompressorUI;
class ORXExposerUI;
class OrxWhiteBalanceTool;

namespace orx {
struct BlendingInputs;
class PanoramaSwitches;
struct ProjectOutput;
struct ThumbnailColour;
}

class OrxProjectEditor {
 public:
  virtual ~OrxProjectEditor() = default;

  // The images loaded in the editor, in opening order.
  virtual std::vector<orx::Image>& editorImages() = 0;
  virtual ORXAlignerUI& aligner() = 0;
  virtual ORXExposerUI& exposer() = 0;
  virtual ORXCompressorUI& compressor() = 0;
  virtual OrxWhiteBalanceTool& whiteBalanceTool() = 0;
  // The Navigator's 360 Pano, Zenith and Nadir switches.
  virtual orx::PanoramaSwitches& panorama() = 0;

  // The label of the selected parameter set, the index of a label (-1 for none) and the
  // selected index.
  virtual std::string parameterSetName() = 0;
  virtual int parameterSetIndex(const std::string& name) = 0;
  virtual int currentParameterSetIndex() = 0;
  // What the thumbnail job needs of the set named `name`; false when there is no such set.
  virtual bool thumbnailColour(const std::string& name, orx::ThumbnailColour& colour) = 0;
  // The set whose thumbnails a project that names none (a hand-written or merged projects
  // file) is given: the one whose input device lists the extension of its first image
  // `path`, as the open takes it by the file's name, else the selected set.
  virtual std::string parameterSetFor(const std::string& path) {
    (void)path;
    return parameterSetName();
  }
  // Selects and applies the set `index` with its input device, or, when it is no input
  // device, the set that suits `firstPath`; returns the loader that reads the images under
  // it (null: the installed handlers), which the open hands on to each image.
  virtual ImageFormatHandler selectParameterSet(int index, const std::string& firstPath) = 0;
  // Selects and applies the set `index` again, after a project that did not open.
  virtual void restoreParameterSet(int index) = 0;

  // The module shown: "ORXAligner", "ORXCompressor" or "ORXExposer" (also for the
  // profiling module and the save panel); showing one releases the three module buttons
  // first, and any other name shows the HDR creation module.
  virtual std::string shownModule() = 0;
  virtual void showModule(const std::string& name) = 0;
  // Hands the editor's images to the module panels (with the histogram refresh), aligning
  // them first when asked.
  virtual void updateModules(bool align) = 0;
  // Enables what open images make available; `paths` are the project's.
  virtual void imagesOpened(const std::vector<std::string>& paths) = 0;
  // Titles the main and the icon window "`name` - " and the program's title.
  virtual void setTitle(const std::string& name) = 0;

  // The image chooser titled `title`, which also selects the parameter set for the chosen
  // files; false with `paths` empty when cancelled. A fake without a chooser chooses nothing.
  virtual bool chooseImageFiles(const std::string& title, std::vector<std::string>& paths) {
    (void)title;
    paths.clear();
    return false;
  }
  // Selects the parameter set for dropped files, as the image chooser does for its "All"
  // filter, by the first file.
  virtual void selectInputDevice(const std::string& firstPath) { (void)firstPath; }

  // What Edit and the Prepare and Render batches ask of the shell; a fake without a shell
  // does nothing and writes nothing.
  // The label of the current set's input format ("JPEG", "DCRAW", ...); empty without a set.
  virtual std::string inputFormat() { return ""; }
  // The extension, with its dot, of the current set's output format.
  virtual std::string outputExtension() { return ".tif"; }
  // The extension, with its dot, of the output format of the set that selectParameterSet
  // would select for `index` and `firstPath`; nothing is selected.
  virtual std::string outputExtensionFor(int index, const std::string& firstPath) {
    (void)index;
    (void)firstPath;
    return outputExtension();
  }
  // Whether an existing file is replaced only once the user agreed (the Preferences'
  // "Confirm overwriting of existing files"); a fake replaces as asked.
  virtual bool confirmsOverwrite() { return false; }
  virtual void showEditor() {}
  virtual void rebuildViews() {}
  // The Tripod panel's Align on the editor's images.
  virtual void alignTripod() {}
  // Closes the images and resets the editor without asking (OrxApplication::closeProject).
  virtual void closeProject() {}
  // What a render without the editor's widgets writes under the current set: its output
  // choice, compressions and display range, the embedded profile of the image the set was
  // last selected for (selectParameterSet's `firstPath`) and the save panel's stored
  // choices. False when there is no set.
  virtual bool currentOutput(orx::ProjectOutput& output) {
    (void)output;
    return false;
  }
  // The current set's working profile, which the save converts from; owned by the shell and
  // valid until another set is applied. Null without one.
  virtual cmsHPROFILE inputProfile() { return nullptr; }
  // What the blending panels take from the current set: the input device's response range,
  // whether its samples are integers and whether Separation offers Exif exposure. False
  // when there is no set.
  virtual bool blendingInputs(orx::BlendingInputs& inputs) {
    (void)inputs;
    return false;
  }
};
