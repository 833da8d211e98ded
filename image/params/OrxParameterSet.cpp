/*
 * Builds the three-tab panel of device parameters for input, output and display, and moves their
 * values in and out as a ParameterSetValues. The constructor lays every widget out from the origin
 * and moves the finished group to its place at the end; shared helpers style the choices,
 * read-only fields and check buttons. Picking an input or output file format looks the menu label
 * up in the format tables and shows its description in read-only fields, plus the channel text for
 * output. values() and setValues() copy each control one to one, including the hidden
 * dynamic-range counters and the stock member, which no widget shows.
 */
#include "image/params/OrxParameterSet.h"

#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>

#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Tabs.h"
#include "base/formatTables.h"
#include "toolkit/choiceTables.h"
#include "base/i18n.h"

namespace {

// The look shared by every choice: a thin raised box with its label to the right and 12-point
// text.
void styleChoice(Orx_Choice* o) {
  o->box(FL_THIN_UP_BOX);
  o->down_box(FL_BORDER_BOX);
  o->color(51);
  o->selection_color(48);
  o->textsize(12);
  o->align(FL_ALIGN_RIGHT);
}

// A File or Channel Type field, as wide as the longest text the format tables put into it
// ("Joint Photographics Expert Group"), so that none is cut.
void styleOutput(Orx_Output* o) {
  o->color(51);
  o->textsize(12);
  o->align(FL_ALIGN_RIGHT);
  // fl_width measures with the current font on an open display, so both are set before any text is
  // measured.
  fl_open_display();
  fl_font(o->textfont(), o->textsize());
  double widest = 0;
  // Translated texts are measured, so the field fits the language in force.
  for (const auto& f : orx::inputFormats) widest = std::max(widest, fl_width(_(f.second.description)));
  for (const auto& f : orx::outputFormats)
    widest = std::max({widest, fl_width(_(f.second.description)), fl_width(_(f.second.channelText))});
  // The field only grows, and a field already wide enough keeps its width. The box frame and a
  // 6-pixel margin are added to the widest text.
  o->size(std::max(o->w(), int(std::ceil(widest)) + Fl::box_dw(o->box()) + 6), o->h());
}

void styleCheck(Orx_Check_Button* o, const char* tooltip) {
  o->tooltip(tooltip);
  o->down_box(FL_DOWN_BOX);
  // Every check starts checked until setValues sets it.
  o->value(1);
}

// A widget whose label made it wider than there is room for in `group` moves left, up to the
// group's left edge, so that it ends at the group's right edge: the save panel shows the
// output block at its own edge, which cut a longer translation of a switch's label.
void keepWithin(Fl_Widget* w, const Fl_Widget* group) {
  const int right = group->x() + group->w();
  // For a group spanning 20..405, a widget at 205 that is 230 wide ends at 435 and moves to 175.
  // It never moves left of the group's edge, even if it still sticks out.
  if (w->x() + w->w() > right) w->position(std::max(group->x(), right - w->w()), w->y());
}

// A hidden counter: its value is stored, loaded and applied, but not edited in the set.
Orx_Counter* dynamicRangeCounter(int x, int y, const char* tooltip, double value) {
  // Its range is 0..16; it is hidden so it takes no room on its page, yet values() and setValues()
  // still read and write it.
  Orx_Counter* o = new Orx_Counter(x, y, 60, 20, _("Dynamic Range"));
  o->type(FL_SIMPLE_COUNTER);
  o->tooltip(tooltip);
  o->range(0, 16);
  o->value(value);
  o->hide();
  return o;
}

// The "Red", "Green" and "Blue" counters of a response group, from `y` down.
void responseCounters(Orx_Counter* counters[3], int y, double step, double value) {
  // N_ only marks the names for translation, so _ translates them when each counter is built.
  static const char* const labels[3] = {N_("Red"), N_("Green"), N_("Blue")};
  for (int c = 0; c < 3; ++c) {
    // The counters stack 15 pixels apart from `y`, all at column 135, with their labels to the
    // left.
    Orx_Counter* o = counters[c] = new Orx_Counter(135, y + 15 * c, 85, 15, _(labels[c]));
    o->type(FL_SIMPLE_COUNTER);
    o->color(51);
    o->selection_color(48);
    o->labelsize(12);
    o->textsize(12);
    o->align(FL_ALIGN_LEFT);
    o->range(0, 1);
    o->step(step);
    o->value(value);
  }
}

const char* chosenLabel(const Orx_Choice* choice) {
  // Gives an empty string when nothing is chosen or the item has no label, so the format lookups
  // find nothing instead of reading a null pointer.
  const Fl_Menu_Item* item = choice->mvalue();
  return item && item->label() ? item->label() : "";
}

}  // namespace

// Children are placed from 0,0 and the whole group is moved to X,Y at the end; moving an FLTK
// group carries its children with it.
OrxParameterSet::OrxParameterSet(int X, int Y, int W, int H) : Orx_Group(0, 0, W, H) {
  box(FL_FLAT_BOX);
  color(49);
  selection_color(49);
  labeltype(FL_NO_LABEL);
  labelfont(0);
  labelsize(14);
  labelcolor(FL_FOREGROUND_COLOR);
  align(FL_ALIGN_TOP);
  when(FL_WHEN_RELEASE);
  { tabs = new Orx_Tabs(0, 0, 510, 320);
    tabs->labelcolor(7);
    tabs->selection_color(12);
    { inputPage = new Orx_Group(0, 20, 510, 300, _("Input Device"));
      { inputFormatChoice = new Orx_Choice(120, 40, 100, 20, _("File Format"));
        styleChoice(inputFormatChoice);
        // The set is passed as user data rather than found through parents; see cb_inputFormat.
        inputFormatChoice->callback(cb_inputFormat, this);
      } // Orx_Choice* inputFormatChoice
      { inputFileTypeOutput = new Orx_Output(20, 61, 200, 20, _("File Type"));
        styleOutput(inputFileTypeOutput);
      } // Orx_Output* inputFileTypeOutput
      { inputColorSpaceChoice = new Orx_Choice(20, 96, 200, 20, _("Color Space"));
        styleChoice(inputColorSpaceChoice);
      } // Orx_Choice* inputColorSpaceChoice
      { preserveEmbeddedProfileCheck =
            new Orx_Check_Button(205, 126, 195, 20, _("preserve embedded profile"));
        styleCheck(preserveEmbeddedProfileCheck, _("preserve embedded profile (if available)"));
      } // Orx_Check_Button* preserveEmbeddedProfileCheck
      { inputTrcChoice = new Orx_Choice(60, 156, 160, 20, _("TRC"));
        styleChoice(inputTrcChoice);
        inputTrcChoice->tooltip(
            _("A TRC profile desribes the Tone Reproduction Curve of the Input device. Precise "
              "knowledge of an Input devices TRC is advantageous for HDR image creation yet not "
              "mandatory. Use the Profiler application to produce a custom TRC profile."));
      } // Orx_Choice* inputTrcChoice
      { Orx_Group* o = new Orx_Group(125, 191, 95, 45, _("Minimum Response"));
        o->tooltip(
            _("Here you can configure the minimum response value of an input device that shall "
              "be utilised for HDR image creation. The range [0, 1] is internally mapped to the "
              "file formats value range. This setting is part of the Input device profile and "
              "is normally set by the Profiler application."));
        o->align(FL_ALIGN_RIGHT);
        // The minimum counters step by 0.001 and start at 0.01; the maximum counters below step by
        // 0.01 and start at 1.
        responseCounters(minResponse, 191, 0.001, 0.01);
        o->end();
      } // Orx_Group* o
      { Orx_Group* o = new Orx_Group(125, 251, 95, 45, _("Maximum Response"));
        o->tooltip(
            _("Here you can configure the maximum response value of an input device that shall "
              "be utilised for HDR image creation. The range [0, 1] is internally mapped to the "
              "file formats value range. This setting is part of the Input device profile and "
              "is normally set by the Profiler application."));
        o->align(FL_ALIGN_RIGHT);
        responseCounters(maxResponse, 251, 0.01, 1);
        o->end();
      } // Orx_Group* o
      // end() closes the group, so the widgets made next are not added to it.
      inputPage->end();
    } // Orx_Group* inputPage
    { outputPage = new Orx_Group(0, 20, 510, 300, _("Output Device"));
      // Pages after the first start hidden, and the tabs show one page at a time.
      outputPage->hide();
      { outputHome = new Orx_Group(20, 40, 385, 157);
        { outputDevice = new Orx_Group(20, 40, 385, 157);
          { outputFormatChoice = new Orx_Choice(120, 40, 100, 20, _("File Format"));
            styleChoice(outputFormatChoice);
            outputFormatChoice->callback(cb_outputFormat, this);
          } // Orx_Choice* outputFormatChoice
          { outputFileTypeOutput = new Orx_Output(20, 61, 200, 20, _("File Type"));
            styleOutput(outputFileTypeOutput);
          } // Orx_Output* outputFileTypeOutput
          { channelTypeOutput = new Orx_Output(20, 82, 200, 20, _("Channel Type"));
            styleOutput(channelTypeOutput);
          } // Orx_Output* channelTypeOutput
          { outputColorSpaceChoice = new Orx_Choice(20, 117, 200, 20, _("Color Space"));
            styleChoice(outputColorSpaceChoice);
          } // Orx_Choice* outputColorSpaceChoice
          { preserveInputProfileCheck =
                new Orx_Check_Button(205, 147, 200, 20, _("preserve Input Device profile"));
            styleCheck(preserveInputProfileCheck,
                       _("preserve the profile chosen with the Input Device."));
            // Called once the check exists inside outputDevice, whose bounds decide how far it
            // moves.
            keepWithin(preserveInputProfileCheck, outputDevice);
          } // Orx_Check_Button* preserveInputProfileCheck
          { outputTrcChoice = new Orx_Choice(60, 177, 160, 20, _("TRC"));
            styleChoice(outputTrcChoice);
            outputTrcChoice->tooltip(_("Overrides the color profile's built in TRC."));
          } // Orx_Choice* outputTrcChoice
          outputDevice->end();
        } // Orx_Group* outputDevice
        outputHome->end();
      } // Orx_Group* outputHome
      // A hidden counter with a default of 16, below the output block.
      outputDynamicRange = dynamicRangeCounter(
          160, 217, _("Use this to state the dynamic range of the output device."), 16);
      outputPage->end();
    } // Orx_Group* outputPage
    { displayPage = new Orx_Group(0, 20, 510, 300, _("Display Device"));
      displayPage->hide();
      { displayColorSpaceChoice = new Orx_Choice(20, 40, 200, 20, _("Color Space"));
        styleChoice(displayColorSpaceChoice);
      } // Orx_Choice* displayColorSpaceChoice
      { systemProfileCheck = new Orx_Check_Button(205, 70, 140, 20, _("Use system profile"));
        styleCheck(systemProfileCheck,
                   _("Use the system display profile (if available). This overrides the "
                     "manually configured profile above."));
      } // Orx_Check_Button* systemProfileCheck
      // A hidden counter with a default of 8.
      displayDynamicRange = dynamicRangeCounter(
          160, 100,
          _("Use this to state the dynamic range of your display. It calculates as log base 2 "
            "of the contrast ratio. A contrast ratio of e.g. 400:1 yields a approximate dynamic "
            "range of 8.6."),
          8);
      displayPage->end();
    } // Orx_Group* displayPage
    tabs->end();
    // Called after tabs->end(), once every page label is in the tabs.
    orx::fitTabLabels(tabs);
  } // Orx_Tabs* tabs
  end();
  position(X, Y);
}

void OrxParameterSet::inputFormatPicked() {
  // inputFormats is keyed by the menu label; an unknown or empty label clears the field.
  const auto format = orx::inputFormats.find(chosenLabel(inputFormatChoice));
  inputFileTypeOutput->value(format == orx::inputFormats.end() ? ""
                                                               : _(format->second.description));
}

void OrxParameterSet::outputFormatPicked() {
  const auto format = orx::outputFormats.find(chosenLabel(outputFormatChoice));
  // Both fields are cleared together when the label is not in outputFormats.
  const bool known = format != orx::outputFormats.end();
  outputFileTypeOutput->value(known ? _(format->second.description) : "");
  channelTypeOutput->value(known ? _(format->second.channelText) : "");
}

// The set comes as user data: the save panel borrows the output controls, and the choice
// then has no parameter set among its parents.
void OrxParameterSet::cb_inputFormat(Fl_Widget*, void* set) {
  static_cast<OrxParameterSet*>(set)->inputFormatPicked();
}

void OrxParameterSet::cb_outputFormat(Fl_Widget*, void* set) {
  static_cast<OrxParameterSet*>(set)->outputFormatPicked();
}

ParameterSetValues OrxParameterSet::values() const {
  ParameterSetValues v;
  // Choices give the index of their chosen item; check buttons become bools through != 0.
  v.inputFormat = inputFormatChoice->value();
  v.inputColourSpace = inputColorSpaceChoice->value();
  v.inputTrc = inputTrcChoice->value();
  v.outputFormat = outputFormatChoice->value();
  v.outputColourSpace = outputColorSpaceChoice->value();
  v.outputTrc = outputTrcChoice->value();
  v.displayColourSpace = displayColorSpaceChoice->value();
  v.preserveEmbeddedProfile = preserveEmbeddedProfileCheck->value() != 0;
  v.preserveInputProfile = preserveInputProfileCheck->value() != 0;
  v.systemDisplayProfile = systemProfileCheck->value() != 0;
  for (int c = 0; c < 3; ++c) {
    v.minResponse[c] = minResponse[c]->value();
    v.maxResponse[c] = maxResponse[c]->value();
  }
  v.outputDynamicRange = outputDynamicRange->value();
  v.displayDynamicRange = displayDynamicRange->value();
  v.stock = stock;
  return v;
}

void OrxParameterSet::setValues(const ParameterSetValues& v) {
  // The reverse of values(), control by control; counters take the stored numbers as they are.
  inputFormatChoice->value(v.inputFormat);
  inputColorSpaceChoice->value(v.inputColourSpace);
  inputTrcChoice->value(v.inputTrc);
  outputFormatChoice->value(v.outputFormat);
  outputColorSpaceChoice->value(v.outputColourSpace);
  outputTrcChoice->value(v.outputTrc);
  displayColorSpaceChoice->value(v.displayColourSpace);
  preserveEmbeddedProfileCheck->value(v.preserveEmbeddedProfile);
  preserveInputProfileCheck->value(v.preserveInputProfile);
  systemProfileCheck->value(v.systemDisplayProfile);
  for (int c = 0; c < 3; ++c) {
    minResponse[c]->value(v.minResponse[c]);
    maxResponse[c]->value(v.maxResponse[c]);
  }
  outputDynamicRange->value(v.outputDynamicRange);
  displayDynamicRange->value(v.displayDynamicRange);
  // stock has no widget, so it is only copied back and forth.
  stock = v.stock;
}
