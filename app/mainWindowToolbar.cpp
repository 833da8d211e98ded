#include "app/OrxMainWindow.h"

#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxProfilingRun.h"
#include "app/OrxSaveRoad.h"
#include "base/i18n.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/builtinImages.h"

// The main window's toolbar: its two rows of buttons (the standard modules, and profiling)
// and the switch between them.

namespace {

// Toolbar handlers find the application as the user data of the main window.
OrxApplication* appOf(Fl_Widget* w) {
  return static_cast<OrxApplication*>(w->top_window()->user_data());
}

void onModuleButton(Fl_Widget* w, void*) {
  OrxApplication* app = appOf(w);
  app->windows->switchModule(static_cast<Orx_Light_Button*>(w));
  if (w == app->windows->saveButton) app->saveRoad->prepareSavePanel();
}
void onToolbarRowToggle(Fl_Widget* w, void*) { appOf(w)->windows->toggleToolbarRow(); }
void onOpenButton(Fl_Widget* w, void*) { appOf(w)->openRoad->openImages(); }

// The built-in pictures as toolkit images, made once and kept for the whole run, freed at
// its end after the widgets that show them.
Fl_RGB_Image* icon(orx::BuiltinImageKind kind) {
  static std::unique_ptr<Fl_RGB_Image> images[int(orx::BuiltinImageKind::ProgramIcon) + 1];
  std::unique_ptr<Fl_RGB_Image>& image = images[int(kind)];
  if (!image) {
    const orx::BuiltinImage& b = orx::builtinImage(kind);
    image = std::make_unique<Fl_RGB_Image>(b.pixels, b.width, b.height, b.depth);
  }
  return image.get();
}

// The smallest label size the standard row's buttons take.
constexpr int smallestToolbarLabel = 8;

// Lays the standard row's buttons, `open` and then `modules`, out from `open`'s left edge, 5
// pixels apart, or closer where their widths (the modules' fitted to their translated labels)
// need the room to end before `right`; a row that even 1 pixel apart would run past `right`
// takes a smaller label size, a point at a time, the Open button's alike.
void spreadToolbarRow(Orx_Button* open, const std::vector<Orx_Light_Button*>& modules,
                      int right) {
  const auto widths = [&] {
    int sum = open->w();
    for (const Orx_Light_Button* b : modules) sum += b->w();
    return sum;
  };
  const int gaps = int(modules.size());
  while (open->x() + widths() + gaps > right && open->labelsize() > smallestToolbarLabel) {
    open->labelsize(open->labelsize() - 1);
    for (Orx_Light_Button* b : modules) b->labelsize(b->labelsize() - 1);
  }
  const int gap = std::clamp((right - open->x() - widths()) / gaps, 1, 5);
  Fl_Widget* previous = open;
  for (Orx_Light_Button* b : modules) {
    b->position(previous->x() + previous->w() + gap, b->y());
    previous = b;
  }
}

// The look of a radio light button of the standard row; setting its label size fits its
// width to the label.
void setUpModuleButton(Orx_Light_Button* b, const char* tooltip, Fl_Image* image,
                       Fl_Image* inactiveImage) {
  b->tooltip(tooltip);
  b->type(FL_RADIO_BUTTON);
  b->selection_color(3);
  b->image(image);
  b->deimage(inactiveImage);
  b->labelsize(10);
  b->callback(onModuleButton);
  b->align(FL_ALIGN_CENTER);
}

}  // namespace

void OrxMainWindow::buildToolbar() {
  using Kind = orx::BuiltinImageKind;
  { toolbar = new Orx_Group(0, 20, 416, 60);
    toolbar->box(FL_FLAT_BOX);
    { toolbarRowToggle = new Orx_Button(5, 25, 10, 45, "@>");
      toolbarRowToggle->value(1);
      toolbarRowToggle->box(FL_PLASTIC_THIN_UP_BOX);
      toolbarRowToggle->labelsize(10);
      toolbarRowToggle->clear_visible_focus();
      toolbarRowToggle->type(FL_TOGGLE_BUTTON);
      toolbarRowToggle->callback(onToolbarRowToggle);
    } // Orx_Button* toolbarRowToggle
    { standardToolbarRow = new Orx_Group(15, 25, 385, 45);
      standardToolbarRow->box(FL_FLAT_BOX);
      { Orx_Box* o = new Orx_Box(16, 46, 1, 1);
        o->box(FL_FLAT_BOX);
        o->deactivate();
        o->hide();
        standardToolbarRow->resizable(o);
      } // Orx_Box* o
      { openButton = new Orx_Button(20, 25, 50, 45, _("Open"));
        openButton->tooltip(_("Open Images"));
        openButton->image(icon(Kind::Open));
        openButton->labelsize(10);
        openButton->callback(onOpenButton);
      } // Orx_Button* openButton
      { alignmentButton = new Orx_Light_Button(75, 25, 70, 45, _("Alignment"));
        setUpModuleButton(alignmentButton, _("Align images"), icon(Kind::Alignment), nullptr);
      } // Orx_Light_Button* alignmentButton
      { hdriCreationButton = new Orx_Light_Button(150, 25, 90, 45, _("HDRI Creation"));
        setUpModuleButton(hdriCreationButton,
                          _("Create an HDR image from differently exposed photos."),
                          icon(Kind::HdriCreation), icon(Kind::HdriCreationInactive));
      } // Orx_Light_Button* hdriCreationButton
      { toneMappingButton = new Orx_Light_Button(245, 25, 90, 45, _("Tone Mapping"));
        setUpModuleButton(
            toneMappingButton,
            _("Prepare the HDRI for display and print by compressing its tonal range."),
            icon(Kind::ToneMapping), icon(Kind::ToneMappingInactive));
        toneMappingButton->deactivate();
      } // Orx_Light_Button* toneMappingButton
      { saveButton = new Orx_Light_Button(340, 25, 60, 45, _("Save"));
        setUpModuleButton(saveButton, _("Save Image"), nullptr, nullptr);
        saveButton->deactivate();
        saveButton->image(icon(Kind::Save));
        saveButton->deimage(icon(Kind::SaveInactive));
      } // Orx_Light_Button* saveButton
      spreadToolbarRow(openButton,
                       {alignmentButton, hdriCreationButton, toneMappingButton, saveButton},
                       toolbar->x() + toolbar->w() - 2);
      standardToolbarRow->end();
    } // Orx_Group* standardToolbarRow
    { profilingToolbarRow = new Orx_Group(20, 25, 165, 45);
      profilingToolbarRow->box(FL_FLAT_BOX);
      profilingToolbarRow->hide();
      { Orx_Box* o = new Orx_Box(21, 40, 1, 6);
        o->box(FL_FLAT_BOX);
        o->deactivate();
        o->hide();
        profilingToolbarRow->resizable(o);
      } // Orx_Box* o
      Orx_Button* open;
      { Orx_Button* o = open = new Orx_Button(20, 25, 50, 45, _("Open"));
        o->tooltip(_("Open images"));
        o->image(icon(Kind::Open));
        o->box(FL_THIN_UP_BOX);
        o->labelsize(10);
        o->callback(onOpenButton);
      } // Orx_Button* o
      { profileButton = new Orx_Light_Button(75, 25, 55, 45, _("Profile"));
        profileButton->tooltip(_("Measure camera characteristics relevant for HDR imaging."));
        profileButton->type(FL_RADIO_BUTTON);
        profileButton->image(icon(Kind::Profile));
        profileButton->box(FL_THIN_UP_BOX);
        profileButton->labelsize(10);
        profileButton->align(FL_ALIGN_INSIDE);
        profileButton->callback(onModuleButton);
      } // Orx_Light_Button* profileButton
      { saveProfileButton = new Orx_Button(135, 25, 50, 45, _("Save"));
        saveProfileButton->tooltip(_("Save profile"));
        saveProfileButton->image(icon(Kind::Save));
        saveProfileButton->deimage(icon(Kind::SaveInactive));
        saveProfileButton->box(FL_THIN_UP_BOX);
        saveProfileButton->labelsize(10);
        saveProfileButton->deactivate();
        saveProfileButton->signal_clicked.connect(
            [this](Fl_Widget*) { app_.profiling->saveProfileOrImage(); });
      } // Orx_Button* saveProfileButton
      orx::fitRowToLabels({open, profileButton, saveProfileButton}, 5, false);
      profilingToolbarRow->end();
    } // Orx_Group* profilingToolbarRow
    toolbar->end();
  } // Orx_Group* toolbar
}

void OrxMainWindow::showModule(EditorModule module) {
  switch (module) {
    case EditorModule::alignment: switchModule(alignmentButton); break;
    case EditorModule::hdrCreation: switchModule(hdriCreationButton); break;
    case EditorModule::toneMapping: switchModule(toneMappingButton); break;
    case EditorModule::save: switchModule(saveButton); break;
    case EditorModule::profiling: switchModule(profileButton); break;
  }
}

EditorModule OrxMainWindow::standardRowModule() const {
  if (alignmentButton->value()) return EditorModule::alignment;
  if (toneMappingButton->value()) return EditorModule::toneMapping;
  if (saveButton->value()) return EditorModule::save;
  return EditorModule::hdrCreation;
}

void OrxMainWindow::setImageModulesActive(bool active) {
  for (Orx_Light_Button* button : {toneMappingButton, saveButton}) {
    if (active) button->activate();
    else button->deactivate();
  }
}

void OrxMainWindow::setProfileSaveActive(bool active) {
  if (active) saveProfileButton->activate();
  else saveProfileButton->deactivate();
}

void OrxMainWindow::toggleToolbarRow() {
  profilingToolbarRow->hide();
  standardToolbarRow->hide();
  if (toolbarRowToggle->value()) profilingToolbarRow->show();
  else standardToolbarRow->show();
  // Each row is a mode of its own: the row's first module takes over the loaded images.
  switchModule(toolbarRowToggle->value() ? profileButton : hdriCreationButton);
  if (app_.images.empty()) return;
  app_.openRoad->updateModules(false);
  std::vector<std::string> paths;
  for (const orx::Image& image : app_.images) paths.push_back(image.fileName());
  app_.openRoad->imagesOpened(paths);
}
