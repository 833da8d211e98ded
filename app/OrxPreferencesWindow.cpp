/*
 * Builds the modal, fixed-size Preferences window page by page and wires each control to its
 * handler. Button and choice handlers find the application through the window's user data and pass
 * the work to its parameter sets. Check-box handlers stay in the window and only switch dependent
 * controls on or off, or turn the toolkit's tooltips on or off. The compression radio buttons are
 * laid out from one table, and each entry is stored in compressionButtons at the same index, key
 * and starting value included.
 */
#include "app/OrxPreferencesWindow.h"

#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tooltip.H>

#include "app/OrxApplication.h"
#include "app/OrxParameterSets.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/choiceTables.h"
#include "base/i18n.h"

namespace {

// The window's user data is the application pointer given to the constructor. This only works for
// widgets whose window() is the Preferences window itself.
OrxParameterSets* setsOf(Fl_Widget* w) {
  return static_cast<OrxApplication*>(w->window()->user_data())->parameters.get();
}
// Only the check-box handlers use this, and each of them belongs to a control built directly in
// this window.
OrxPreferencesWindow* windowOf(Fl_Widget* w) {
  return static_cast<OrxPreferencesWindow*>(w->window());
}

// Button and choice handlers forward to the parameter sets, which load, save and apply everything
// the window shows.
void onAdd(Fl_Widget* w, void*) { setsOf(w)->addParameterSet(); }
void onDelete(Fl_Widget* w, void*) { setsOf(w)->deleteParameterSet(); }
void onParameterSetPicked(Fl_Widget* w, void*) { setsOf(w)->showCurrentParameterSet(); }
void onFileFormatPicked(Fl_Widget* w, void*) { setsOf(w)->showCompressionGroup(); }
void onTrcBrowse(Fl_Widget* w, void*) { setsOf(w)->chooseTrcDirectory(); }
void onOfflineManualBrowse(Fl_Widget* w, void*) { setsOf(w)->browseOfflineManualDirectory(); }
void onWidgetThemePicked(Fl_Widget* w, void*) { setsOf(w)->applyWidgetTheme(); }
void onDefaults(Fl_Widget* w, void*) { setsOf(w)->restorePreferenceDefaults(); }
void onSave(Fl_Widget* w, void*) { setsOf(w)->onPreferencesSave(); }
void onCancel(Fl_Widget* w, void*) { setsOf(w)->revertPreferences(); }
// The check handlers go to the window, because they only change sibling controls.
void onSaturationToggled(Fl_Widget* w, void*) { windowOf(w)->onSaturationToggled(); }
void onNoiseThresholdToggled(Fl_Widget* w, void*) { windowOf(w)->onNoiseThresholdToggled(); }
void onDontClipToggled(Fl_Widget* w, void*) { windowOf(w)->onDontClipToggled(); }
void onOnlineManualToggled(Fl_Widget* w, void*) { windowOf(w)->onOnlineManualToggled(); }
void onTooltipsToggled(Fl_Widget* w, void*) { windowOf(w)->onTooltipsToggled(); }

void setActive(Fl_Widget* w, bool active) {
  if (active) w->activate();
  else w->deactivate();
}

// An inactive, hidden choice that only holds an item list.
Orx_Choice* itemHolder(int x, int y, int w, int h, const Fl_Menu_Item* items) {
  // Kept inactive and hidden, so the user never picks from it; it only holds a menu that other
  // choices can share. With null items, a list is attached to it afterwards.
  Orx_Choice* o = new Orx_Choice(x, y, w, h);
  o->down_box(FL_BORDER_BOX);
  o->labelsize(12);
  o->deactivate();
  o->hide();
  if (items) o->menu(items);
  return o;
}

// The items are translated in place before the choice takes them. The choice is then widened so
// that the longest translated item fits.
void stylePageChoice(Orx_Choice* o, Fl_Menu_Item* items) {
  o->down_box(FL_BORDER_BOX);
  o->color(51);
  o->selection_color(48);
  o->textsize(12);
  o->align(FL_ALIGN_RIGHT);
  orx::translateItems(items);
  o->menu(items);
  orx::widenToItems(o);
}

Orx_Check_Button* check(int x, int y, int w, const char* label, int value) {
  Orx_Check_Button* o = new Orx_Check_Button(x, y, w, 20, label);
  o->down_box(FL_DOWN_BOX);
  o->value(value);
  return o;
}

// The width is 385 from x 25, so the field ends at 410 and leaves a 5-pixel gap before a Browse
// button at x 415.
Orx_Output* directoryField(int x, int y, const char* label) {
  Orx_Output* o = new Orx_Output(x, y, 385, 20, label);
  o->color(51);
  o->textsize(12);
  o->align(FL_ALIGN_TOP_LEFT);
  return o;
}

Orx_Button* smallButton(int x, int y, int w, int h, const char* label, Fl_Callback* handler) {
  Orx_Button* o = new Orx_Button(x, y, w, h, label);
  o->labelsize(12);
  if (handler) o->callback(handler);
  return o;
}

Orx_Box* note(int x, int y, const char* label) {
  Orx_Box* o = new Orx_Box(x, y, 20, 16, label);
  o->labelsize(12);
  o->align(FL_ALIGN_RIGHT);
  return o;
}

// Accepts whole numbers from 1 to 65535. It starts inactive, and only its paired check box
// activates it.
Orx_Value_Input* rawValueInput(int y, const char* label, const char* tooltip, double value) {
  Orx_Value_Input* o = new Orx_Value_Input(45, y, 50, 20, label);
  o->tooltip(tooltip);
  o->align(FL_ALIGN_RIGHT);
  o->range(1, 65535);
  o->step(1);
  o->value(value);
  o->textsize(12);
  o->deactivate();
  return o;
}

// The stored compression buttons, group by group, in the order of their keys.
struct CompressionSpec {
  const char* label;
  // y is the button's row inside its group, in steps of 20 from 110; w is its width.
  int y, w;
  const char* tooltip;
  const char* key;
  // 1 marks the button selected by default, which is the first one of each group.
  int initial;
};
// The groups take consecutive runs: RGBE 0, OpenEXR 1–5, TIFF 6–8, PNG 9, PPM 10–11, BMP 12. These
// runs must match the firstButton and buttons arguments in buildFileFormatsPage.
const CompressionSpec compressionSpecs[] = {
    {"RLE", 110, 64, nullptr, "param_rgbe_compression_rle_", 1},
    {"NONE", 110, 64, nullptr, "param_openexr_compression_none_", 1},
    {"RLE", 130, 64, N_("run length encoding"), "param_openexr_compression_rle_", 0},
    {"ZIP", 150, 64, N_("zlib compression"), "param_openexr_compression_zip_", 0},
    {"PIZ", 170, 64, N_("piz-based wavelet compression"), "param_openexr_compression_piz_", 0},
    {"PXR24", 190, 64, N_("lossy 24-bit float compression"), "param_openexr_compression_pxr24_",
     0},
    {"NONE", 110, 64, nullptr, "param_tiff_compression_none_", 1},
    {"LZW", 130, 64, nullptr, "param_tiff_compression_lzw_", 0},
    {"DEFLATE", 150, 85, nullptr, "param_tiff_compression_deflate_", 0},
    {"LOSSLESS", 110, 95, nullptr, "param_png_compression_lossless_", 1},
    {"RAW", 110, 64, nullptr, "param_ppm_compression_raw_", 1},
    {"ASCII", 130, 64, nullptr, "param_ppm_compression_ascii_", 0},
    {"RLE", 110, 64, nullptr, "param_bmp_compression_rle_", 1},
};
// Ties the table's length to the 13 slots of compressionButtons, so adding an entry to one and not
// the other fails to compile.
static_assert(sizeof compressionSpecs / sizeof *compressionSpecs ==
              sizeof(OrxPreferencesWindow::compressionButtons) / sizeof(CompressionButton));

// As FL_RADIO_BUTTONs, setting one button clears the other radio buttons of the same parent group,
// so each compression group keeps one selection.
Orx_Round_Button* radioButton(int y, int w, const char* label) {
  Orx_Round_Button* o = new Orx_Round_Button(35, y, w, 20, label);
  o->type(FL_RADIO_BUTTON);
  o->down_box(FL_ROUND_DOWN_BOX);
  return o;
}

}  // namespace

OrxPreferencesWindow::OrxPreferencesWindow(void* application)
    : JoinedVisibilityWindow(560, 455, _("Preferences")) {
  // A modal window takes all input while shown, so the rest of the application waits until Save or
  // Cancel.
  set_modal();
  // Equal minimum and maximum sizes keep the window at 560 by 455.
  size_range(560, 455, 560, 455);
  // The user data must be set before any handler can run, because setsOf reads it on every call.
  user_data(application);
  align(FL_ALIGN_CLIP | FL_ALIGN_INSIDE);
  // Built before the tabs, so the holders are children of the window itself and not of any page.
  buildItemHolders();
  { preferencesTabs = new Orx_Tabs(5, 5, 550, 410);
    preferencesTabs->selection_color(12);
    preferencesTabs->labelsize(12);
    preferencesTabs->labelcolor(7);
    buildDevicesPage();
    buildFileFormatsPage();
    buildRawConversionPage();
    buildDirectoriesPage();
    buildGuiSettingsPage();
    preferencesTabs->end();
    // Runs after end(), so every page's label is already in place when the tab labels are fitted.
    orx::fitTabLabels(preferencesTabs);
  } // Orx_Tabs* preferencesTabs
  buildButtons();
  end();
}

void OrxPreferencesWindow::buildItemHolders() {
  // The two shared format tables are translated once here, before the holders take them.
  orx::translateItems(orx::inputFormatItems);
  orx::translateItems(orx::outputFormatItems);
  inputColorSpaceMenu = itemHolder(110, 35, 150, 20, nullptr);
  outputColorSpaceMenu = itemHolder(170, 40, 150, 20, nullptr);
  trcMenu = itemHolder(185, 55, 20, 20, nullptr);
  // One colour-space list serves both holders, so a change to it reaches both.
  colourSpaceItems.attach(inputColorSpaceMenu);
  colourSpaceItems.attach(outputColorSpaceMenu);
  trcItems.attach(trcMenu);
  inputFormatMenu = itemHolder(25, 25, 30, 25, orx::inputFormatItems);
  outputFormatMenu = itemHolder(35, 35, 25, 25, orx::outputFormatItems);
}

void OrxPreferencesWindow::buildDevicesPage() {
  { devicesPage = new Orx_Group(5, 25, 550, 390, _("Devices"));
    { addButton = smallButton(25, 50, 60, 20, _("Add"), onAdd);
      addButton->tooltip(_("Add a Parameter Set"));
    } // Orx_Button* addButton
    { deleteButton = smallButton(90, 50, 60, 20, _("Delete"), onDelete);
      deleteButton->tooltip(_("Delete a Parameter Set"));
      // The row is fitted to the translated labels first. The choice's x is then taken from the
      // fitted Delete button, so this must come before the choice is built. For example, Delete at
      // 90 with width 60 puts the choice at 155.
      orx::fitRowToLabels({addButton, deleteButton}, 5, false);
    } // Orx_Button* deleteButton
    { parameterSetChoice = new Orx_Choice(deleteButton->x() + deleteButton->w() + 5, 50, 200, 20,
                                          _("Parameter Set"));
      parameterSetChoice->tooltip(
          _("A Parameter Set describes a working environment consisting of Input, Output and "
            "Display device. Such a description is necessary to guarantee correct Color "
            "Management and 'Dynamic Range' Management. There are 'Generic' environments "
            "available for the most common cases and examples for customised environments."));
      parameterSetChoice->box(FL_THIN_UP_BOX);
      parameterSetChoice->down_box(FL_BORDER_BOX);
      parameterSetChoice->color(51);
      parameterSetChoice->selection_color(48);
      parameterSetChoice->textsize(12);
      parameterSetChoice->align(FL_ALIGN_RIGHT);
      // Picking an item from the choice shows that parameter set.
      parameterSetChoice->callback(onParameterSetPicked);
      parameterSetItems.attach(parameterSetChoice);
    } // Orx_Choice* parameterSetChoice
    { parameterSetArea = new Orx_Group(25, 80, 510, 320);
      // Closed while still empty.
      parameterSetArea->end();
    } // Orx_Group* parameterSetArea
    devicesPage->end();
  } // Orx_Group* devicesPage
}

void OrxPreferencesWindow::buildFileFormatsPage() {
  { fileFormatsPage = new Orx_Group(5, 25, 550, 390, _("File Formats"));
    // Pages other than Devices start hidden, so the tabs open on Devices.
    fileFormatsPage->hide();
    { fileFormatChoice = new Orx_Choice(25, 50, 95, 20, _("File Format"));
      stylePageChoice(fileFormatChoice, orx::fileFormatPageItems);
      fileFormatChoice->callback(onFileFormatPicked);
    } // Orx_Choice* fileFormatChoice
    { compressionHome = new Orx_Group(25, 100, 300, 120);
      compressionHome->align(FL_ALIGN_TOP_LEFT);
      { compressionGroups = new Orx_Group(25, 100, 300, 120);
        compressionGroups->align(FL_ALIGN_TOP_LEFT);
        // compressionGroup returns its group still open, so end() must close it. Otherwise the
        // next group would be built inside it. For example, TIFF takes specs 6, 7 and 8.
        compressionGroup(_("RGBE Image Compression"), 0, 1)->end();
        compressionGroup(_("OpenEXR Image Compression"), 1, 5)->end();
        compressionGroup(_("TIFF Image Compression"), 6, 3)->end();
        compressionGroup(_("PNG Image Compression"), 9, 1)->end();
        compressionGroup(_("PPM Image Compression"), 10, 2)->end();
        compressionGroup(_("BMP Image Compression"), 12, 1)->end();
        { Orx_Group* o = compressionGroup(_("JPEG Image Compression"), 0, 0);
          { jpegButton = radioButton(110, 64, "JPEG");
            jpegButton->value(1);
          } // Orx_Round_Button* jpegButton
          { jpegQualitySlider = new Orx_Input_Slider(155, 110, 150, 20, _("Quality:"));
            jpegQualitySlider->align(FL_ALIGN_LEFT);
            // Reports every change while the slider moves, not only on release.
            jpegQualitySlider->when(FL_WHEN_CHANGED);
            // The slider's input and its slider get the same range, step and value, so the two
            // agree from the start at 80.
            for (Fl_Valuator* v : {static_cast<Fl_Valuator*>(jpegQualitySlider->input),
                                   static_cast<Fl_Valuator*>(jpegQualitySlider->slider)}) {
              v->range(0, 100);
              v->step(1);
              v->value(80);
            }
            jpegQualitySlider->input->textsize(12);
          } // Orx_Input_Slider* jpegQualitySlider
          o->end();
        } // Orx_Group* o
        compressionGroups->end();
      } // Orx_Group* compressionGroups
      compressionHome->end();
    } // Orx_Group* compressionHome
    fileFormatsPage->end();
  } // Orx_Group* fileFormatsPage
}

// A framed group, still open, holding `buttons` stored radio buttons from
// compressionSpecs[firstButton] on; hidden until the "File Format" choice shows it.
Orx_Group* OrxPreferencesWindow::compressionGroup(const char* label, int firstButton,
                                                 int buttons) {
  // The new group becomes the current group. Because it is left open, the radio buttons created
  // below become its children.
  Orx_Group* group = new Orx_Group(25, 100, 300, 120, label);
  group->box(FL_ENGRAVED_FRAME);
  group->align(FL_ALIGN_TOP_LEFT);
  group->hide();
  for (int i = firstButton; i < firstButton + buttons; ++i) {
    const CompressionSpec& spec = compressionSpecs[i];
    Orx_Round_Button* o = radioButton(spec.y, spec.w, spec.label);
    if (spec.tooltip) o->tooltip(_(spec.tooltip));
    o->value(spec.initial);
    // The button is recorded at the same index as its spec, so compressionButtons keeps the
    // table's order of keys.
    compressionButtons[i] = {o, spec.key, spec.initial};
  }
  return group;
}

void OrxPreferencesWindow::buildRawConversionPage() {
  { rawConversionPage = new Orx_Group(5, 25, 550, 390, _("Raw Conversion"));
    rawConversionPage->hide();
    autoWhiteBalanceCheck =
        check(25, 50, 320, _("Average the whole image for white balance (-a)"), 0);
    cameraWhiteBalanceCheck =
        check(25, 80, 285, _("Use camera white balance, if possible (-w)"), 1);
    { saturationCheck = check(25, 110, 20, nullptr, 0);
      // The :: prefix selects the free handler in the anonymous namespace. Inside a member
      // function, the unqualified name would find the member function of the same name.
      saturationCheck->callback(::onSaturationToggled);
    } // Orx_Check_Button* saturationCheck
    saturationInput = rawValueInput(
        110, _("Overwrite preset saturation level (-S)"),
        _("When highlights appear pink, you need to lower the saturation level."), 65535);
    { noiseThresholdCheck = check(25, 140, 20, nullptr, 0);
      noiseThresholdCheck->callback(::onNoiseThresholdToggled);
      // The noise-threshold row is hidden and inactive, and the don't-clip check takes its place
      // at y 140.
      noiseThresholdCheck->hide();
      noiseThresholdCheck->deactivate();
    } // Orx_Check_Button* noiseThresholdCheck
    { noiseThresholdInput = rawValueInput(
          140, _("Set threshold for wavelet denoising (-n)"),
          _("Noise reduction threshold. Values between 100 and 1000 are recommended."), 100);
      noiseThresholdInput->hide();
    } // Orx_Value_Input* noiseThresholdInput
    { dontClipColorsCheck = check(25, 140, 165, _("Don't clip colors (-H 1)"), 0);
      dontClipColorsCheck->callback(::onDontClipToggled);
    } // Orx_Check_Button* dontClipColorsCheck
    { highlightRecoveryCheck = check(55, 170, 180, _("Highlight Recovery (-H 2)"), 0);
      // Starts inactive; only checking "Don't clip colors" activates it, through
      // onDontClipToggled.
      highlightRecoveryCheck->deactivate();
    } // Orx_Check_Button* highlightRecoveryCheck
    fourColorRggbCheck = check(25, 200, 245, _("Interpolate RGGB as four colors (-f)"), 0);
    halfSizeCheck = check(25, 230, 180, _("Half-size color image (-h)"), 0);
    { rawInTifCheck = check(25, 260, 230, _("read RAW files with .tif extension"), 0);
      rawInTifCheck->tooltip(
          _("CAUTION: this option adds TIFF to the list of file extensions recognized by DCRAW. "
            "Do not check this unless your camera produces RAW files with .tif extension like "
            "the Canon 1Ds. Reading 'normal' TIFFs with this option enabled may yield "
            "unexpected results!"));
    } // Orx_Check_Button* rawInTifCheck
    { interpolationChoice =
          new Orx_Choice(27, 292, 83, 20, _("Set the interpolation quality (-q)"));
      stylePageChoice(interpolationChoice, orx::interpolationQualityItems);
    } // Orx_Choice* interpolationChoice
    { outputColorSpaceChoice =
          new Orx_Choice(27, 324, 118, 20, _("Set the output color space (-o)"));
      stylePageChoice(outputColorSpaceChoice, orx::rawColourSpaceItems);
    } // Orx_Choice* outputColorSpaceChoice
    note(27, 351, _("Note: gamma is 1.0 and illuminant is D65 for all color spaces."));
    rawConversionPage->end();
  } // Orx_Group* rawConversionPage
}

void OrxPreferencesWindow::buildDirectoriesPage() {
  { directoriesPage = new Orx_Group(5, 25, 550, 390, _("Directories"));
    directoriesPage->hide();
    { Orx_Group* o = new Orx_Group(25, 65, 455, 20);
      o->hide();
      o->deactivate();
      iccDirectoryOutput = directoryField(25, 65, _("ICC Profiles Directory"));
      smallButton(415, 65, 65, 20, _("Browse..."), nullptr);  // the row is never shown
      o->end();
    } // Orx_Group* o
    { Orx_Group* o = new Orx_Group(25, 65, 460, 20);
      trcDirectoryOutput = directoryField(25, 65, _("TRC Files Directory"));
      trcBrowseButton = smallButton(415, 65, 65, 20, _("Browse..."), onTrcBrowse);
      // The field's width is reduced by the value widenToLabel returns for the Browse button, so a
      // longer translated label takes room from the field.
      trcDirectoryOutput->size(trcDirectoryOutput->w() - orx::widenToLabel(trcBrowseButton, true),
                               trcDirectoryOutput->h());
      o->end();
    } // Orx_Group* o
    directoriesPage->end();
  } // Orx_Group* directoriesPage
}

void OrxPreferencesWindow::buildGuiSettingsPage() {
  { guiSettingsPage = new Orx_Group(5, 25, 550, 390, _("Gui Settings"));
    guiSettingsPage->hide();
    { tooltipsCheck = check(25, 50, 120, _("Show Tooltips"), 1);
      tooltipsCheck->callback(::onTooltipsToggled);
    } // Orx_Check_Button* tooltipsCheck
    confirmOverwriteCheck = check(25, 80, 255, _("Confirm overwriting of existing files"), 1);
    customDevicesCheck =
        check(25, 110, 350, _("Show custom Input Devices in Open Image(s) dialog"), 0);
    { widgetThemeChoice = new Orx_Choice(25, 145, 85, 20, _("Widget Theme"));
      stylePageChoice(widgetThemeChoice, orx::widgetThemeItems);
      widgetThemeChoice->callback(onWidgetThemePicked);
    } // Orx_Choice* widgetThemeChoice
    { recentProjectsSpinner =
          new Fl_Spinner(25, 180, 40, 20, _("Menu entries for recently processed projects"));
      recentProjectsSpinner->maximum(10);
      recentProjectsSpinner->value(5);
      recentProjectsSpinner->align(FL_ALIGN_RIGHT);
      // The spinner is hidden, and the online-manual check sits at the same y 180.
      recentProjectsSpinner->hide();
    } // Fl_Spinner* recentProjectsSpinner
    { onlineManualCheck = check(25, 180, 140, _("Use Online Manual"), 0);
      onlineManualCheck->callback(::onOnlineManualToggled);
    } // Orx_Check_Button* onlineManualCheck
    { offlineManualGroup = new Orx_Group(45, 205, 455, 20);
      offlineManualGroup->deactivate();
      { offlineManualOutput = new Orx_Output(45, 205, 385, 20);
        offlineManualOutput->color(51);
        offlineManualOutput->textsize(12);
      } // Orx_Output* offlineManualOutput
      { Orx_Button* b = smallButton(435, 205, 65, 20, _("Browse..."), onOfflineManualBrowse);
        // Same sizing as the TRC row: the field loses whatever widenToLabel returns for its Browse
        // button.
        offlineManualOutput->size(offlineManualOutput->w() - orx::widenToLabel(b, true),
                                  offlineManualOutput->h());
      } // Orx_Button* b
      offlineManualGroup->end();
    } // Orx_Group* offlineManualGroup
    { languageChoice = new Orx_Choice(25, 240, 85, 20, _("Language"));
      stylePageChoice(languageChoice, orx::languageItems);
    } // Orx_Choice* languageChoice
    note(25, 267, _("Note: change of language will take effect with next program start."));
    guiSettingsPage->end();
  } // Orx_Group* guiSettingsPage
}

void OrxPreferencesWindow::buildButtons() {
  { defaultsButton = smallButton(300, 420, 80, 25, _("Defaults"), onDefaults);
    defaultsButton->tooltip(
        _("This will reset all preferences parameters to their default values with the "
          "exception of custom parameter sets which are not touched."));
  } // Orx_Button* defaultsButton
  saveButton = smallButton(385, 420, 80, 25, _("Save"), onSave);
  cancelButton = smallButton(470, 420, 80, 25, _("Cancel"), onCancel);
  // The three bottom buttons are fitted to their translated labels as one row with 5-pixel gaps.
  orx::fitRowToLabels({defaultsButton, saveButton, cancelButton}, 5, true);
}

void OrxPreferencesWindow::onSaturationToggled() {
  setActive(saturationInput, saturationCheck->value());
}

void OrxPreferencesWindow::onNoiseThresholdToggled() {
  setActive(noiseThresholdInput, noiseThresholdCheck->value());
}

void OrxPreferencesWindow::onDontClipToggled() {
  // Unchecking "Don't clip colors" also clears highlight recovery, so -H 2 cannot stay set while
  // its control is inactive.
  if (!dontClipColorsCheck->value()) highlightRecoveryCheck->value(0);
  setActive(highlightRecoveryCheck, dontClipColorsCheck->value());
}

// Fl_Tooltip::enable switches tooltips for every window of the application, not only this one.
void OrxPreferencesWindow::onTooltipsToggled() { Fl_Tooltip::enable(tooltipsCheck->value()); }

void OrxPreferencesWindow::onOnlineManualToggled() {
  // The offline-manual folder row is usable only while the online manual is not chosen.
  setActive(offlineManualGroup, !onlineManualCheck->value());
}
