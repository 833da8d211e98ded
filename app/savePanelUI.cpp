/*
 * Builds the save panel and handles its own options. Button callbacks find the application object
 * through the top window's user data and hand Browse, application Browse and Save to its save
 * road; the checks and resolution fields find the enclosing panel by climbing parents and call its
 * handlers. Until loadSettings has given the panel a preferences group, the handlers only switch
 * the inner groups' active state and store nothing.
 */
#include "app/savePanelUI.h"

#include <FL/Fl_Preferences.H>

#include <algorithm>

#include "app/OrxApplication.h"
#include "app/OrxSaveRoad.h"
#include "app/preferenceValues.h"
#include "base/i18n.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Output.h"

namespace {

OrxApplication* appOf(Fl_Widget* w) {
  return static_cast<OrxApplication*>(w->top_window()->user_data());
}
savePanelUI* panelOf(Fl_Widget* w) {
  // The search starts at the parent and returns the nearest savePanelUI ancestor, or null when
  // none.
  for (Fl_Widget* p = w->parent(); p; p = p->parent())
    if (savePanelUI* panel = dynamic_cast<savePanelUI*>(p)) return panel;
  return nullptr;
}

void onBrowse(Fl_Widget* w, void*) { appOf(w)->saveRoad->browseSavePath(); }
void onApplicationBrowse(Fl_Widget* w, void*) { appOf(w)->saveRoad->chooseApplication(); }
void onSave(Fl_Widget* w, void*) { appOf(w)->saveRoad->saveImage(); }
void onCopyMetadata(Fl_Widget* w, void*) { panelOf(w)->onCopyMetadataToggled(); }
void onOverride(Fl_Widget* w, void*) { panelOf(w)->onOverrideToggled(); }
void onOpenWith(Fl_Widget* w, void*) { panelOf(w)->onOpenWithToggled(); }
void onResolution(Fl_Widget* w, void*) {
  // The cast holds because onResolution is installed only by resolutionInput.
  panelOf(w)->onResolutionChanged(static_cast<Orx_Int_Input*>(w));
}

void setActive(Fl_Widget* w, bool active) {
  if (active) w->activate();
  else w->deactivate();
}

// A hidden, inactive 0 x 0 box that takes a group's resizing.
Orx_Box* resizeHandle(int x, int y) {
  // As a resizable, a zero-size hidden box sets the point that decides which children stretch and
  // which move.
  Orx_Box* o = new Orx_Box(x, y, 0, 0);
  o->hide();
  o->deactivate();
  return o;
}

Orx_Check_Button* check(int x, int y, int w, const char* label, Fl_Callback* cb) {
  Orx_Check_Button* o = new Orx_Check_Button(x, y, w, 20, label);
  o->down_box(FL_DOWN_BOX);
  o->callback(cb);
  return o;
}

// The room between the label of the first resolution field and the second field.
constexpr int labelGap = 10;

Orx_Int_Input* resolutionInput(int x, const char* label) {
  Orx_Int_Input* o = new Orx_Int_Input(x, 505, 30, 15, label);
  o->box(FL_DOWN_BOX);
  o->color(FL_BACKGROUND2_COLOR);
  o->selection_color(FL_SELECTION_COLOR);
  o->labelsize(12);
  o->textsize(12);
  o->align(FL_ALIGN_RIGHT);
  // The value is reported when the user leaves the field, not at each keystroke.
  o->when(FL_WHEN_RELEASE);
  o->callback(onResolution);
  return o;
}

Orx_Button* browseButton(int x, int y, Fl_Callback* cb) {
  Orx_Button* o = new Orx_Button(x, y, 70, 20, _("Browse..."));
  o->labelsize(12);
  o->callback(cb);
  return o;
}

}  // namespace

savePanelUI::savePanelUI(int X, int Y, int W, int H) : Orx_Group(X, Y, W, H) {
  box(FL_FLAT_BOX);
  { Orx_Group* o = new Orx_Group(5, 95, 405, 21);
    { saveImageAsOutput = new Orx_Output(5, 95, 330, 20, _("Save image as"));
      saveImageAsOutput->align(FL_ALIGN_TOP_LEFT);
      saveImageAsOutput->color(52);
      saveImageAsOutput->textsize(12);
    } // Orx_Output* saveImageAsOutput
    saveBrowseButton = browseButton(340, 95, onBrowse);
    // Same fitting as the Profile window: the path field gives up the width widenToLabel reports.
    saveImageAsOutput->size(saveImageAsOutput->w() - orx::widenToLabel(saveBrowseButton, true),
                            saveImageAsOutput->h());
    o->resizable(resizeHandle(275, 116));
    o->end();
  } // Orx_Group* o
  { outputDeviceSlot = new Orx_Group(5, 130, 385, 155);
    outputDeviceSlot->box(FL_FLAT_BOX);
    outputDeviceSlot->end();
  } // Orx_Group* outputDeviceSlot
  { compressionSlot = new Orx_Group(5, 320, 300, 120);
    compressionSlot->box(FL_ENGRAVED_FRAME);
    compressionSlot->end();
  } // Orx_Group* compressionSlot
  { Orx_Group* o = new Orx_Group(1, 455, 409, 170);
    { copyMetadataCheck = check(3, 455, 197, _("Copy metadata"), onCopyMetadata);
      copyMetadataCheck->tooltip(_("Copy Exif and other metadata to the resulting image (if "
                                   "supported by the target data format)."));
      // Starts checked; loadSettings replaces this with the stored value.
      copyMetadataCheck->value(1);
    } // Orx_Check_Button* copyMetadataCheck
    { overrideGroup = new Orx_Group(23, 480, 282, 45);
      { overrideCheck = check(23, 480, 262, _("Override selected data"), onOverride);
        overrideCheck->tooltip(_("Override the values for the following selected data."));
      } // Orx_Check_Button* overrideCheck
      { resolutionGroup = new Orx_Group(43, 505, 257, 15);
        // Starts inactive; loadSettings and onOverrideToggled set it from the check.
        resolutionGroup->deactivate();
        exifXResolutionInput = resolutionInput(43, "Exif:XResolution");
        exifYResolutionInput = resolutionInput(173, "Exif:YResolution");
        Orx_Int_Input* second = exifYResolutionInput;
        // The second field starts at least labelGap past the first field's label: a label ending
        // at x 180 moves the field from 173 to 190.
        second->resize(std::max(second->x(), orx::rightLabelEnd(exifXResolutionInput) + labelGap),
                       second->y(), second->w(), second->h());
        resolutionGroup->end();
        // The group is widened to the end of the second field's label, and below the override
        // group to the resolution group's right edge.
        orx::growToHold(resolutionGroup, resolutionGroup->x(),
                        orx::rightLabelEnd(exifYResolutionInput));
      } // Orx_Group* resolutionGroup
      overrideGroup->end();
      orx::growToHold(overrideGroup, overrideGroup->x(),
                      resolutionGroup->x() + resolutionGroup->w());
    } // Orx_Group* overrideGroup
    openWithCheck = check(3, 530, 127, _("open image with"), onOpenWith);
    { applicationGroup = new Orx_Group(20, 555, 390, 20);
      applicationGroup->deactivate();
      { applicationOutput = new Orx_Output(23, 555, 310, 20);
        applicationOutput->color(51);
        applicationOutput->textsize(12);
      } // Orx_Output* applicationOutput
      applicationBrowseButton = browseButton(338, 555, onApplicationBrowse);
      applicationOutput->size(
          applicationOutput->w() - orx::widenToLabel(applicationBrowseButton, true),
          applicationOutput->h());
      applicationGroup->resizable(resizeHandle(323, 565));
      applicationGroup->end();
    } // Orx_Group* applicationGroup
    { saveImageButton = new Orx_Button(330, 595, 80, 25, _("Save"));
      saveImageButton->callback(onSave);
      orx::widenToLabel(saveImageButton, true);
    } // Orx_Button* saveImageButton
    o->end();
  } // Orx_Group* o
  // The handle at (416, 630) lies right of and below every child, so resizing the panel moves or
  // stretches none of them.
  resizable(resizeHandle(416, 630));
  end();
}

void savePanelUI::loadSettings(Fl_Preferences& root) {
  // Later handler calls write to `root`, so it must outlive the panel's use of it.
  store_ = &root;
  int value = 0;
  // `value` is reused; each get overwrites it with the stored value or the given default.
  root.get("save_write_metadata_", value, 1);
  copyMetadataCheck->value(value != 0);
  root.get("save_override_metadata_", value, 0);
  overrideCheck->value(value != 0);
  exifXResolutionInput->value(orx::getText(root, "save_exif_xresolution_", "72").c_str());
  exifYResolutionInput->value(orx::getText(root, "save_exif_yresolution_", "72").c_str());
  root.get("save_open_button_", value, 0);
  openWithCheck->value(value != 0);
  applicationOutput->value(orx::getText(root, "save_application_", "").c_str());
  // The groups' active state is set from the loaded values, as the handlers do later.
  setActive(overrideGroup, copyMetadataCheck->value());
  setActive(resolutionGroup, overrideCheck->value());
  setActive(applicationGroup, openWithCheck->value());
}

void savePanelUI::onCopyMetadataToggled() {
  if (store_) store_->set("save_write_metadata_", int(copyMetadataCheck->value()));
  setActive(overrideGroup, copyMetadataCheck->value());
}

void savePanelUI::onOverrideToggled() {
  if (store_) store_->set("save_override_metadata_", int(overrideCheck->value()));
  setActive(resolutionGroup, overrideCheck->value());
}

void savePanelUI::onOpenWithToggled() {
  if (store_) store_->set("save_open_button_", int(openWithCheck->value()));
  setActive(applicationGroup, openWithCheck->value());
}

void savePanelUI::onResolutionChanged(Orx_Int_Input* input) {
  if (!store_) return;
  // Any input other than the X field is stored under the Y key.
  const char* key = input == exifXResolutionInput ? "save_exif_xresolution_"
                                                  : "save_exif_yresolution_";
  store_->set(key, input->value());
}

void savePanelUI::setApplication(const char* path) {
  applicationOutput->value(path);
  // The path is always shown, but stored only after loadSettings.
  if (store_) store_->set("save_application_", path);
}
