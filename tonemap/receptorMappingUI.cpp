/*
 * Builds the Receptor panel: a "Tonemapping" group with Compression and Brightness sliders (0..10,
 * step 0.1, default 5) goes at the top of the base panel's pack, above post-processing. Each
 * slider's change goes through onParameterChanged, which stores the value and emits
 * signal_changed. Defaults resets both sliders, Saturation and the base controls. The two values
 * reach the engine through mappingSettings and are saved and restored in a "Receptor" object
 * through the operator record.
 */
#include "tonemap/receptorMappingUI.h"

#include <sigc++/adaptors/bind.h>

#include "base/i18n.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"

namespace {

constexpr double parameterDefault = 5.0;

}  // namespace

receptorMappingUI::receptorMappingUI(int X, int Y, int W, int H, const char* L)
    : OrxMappingBase(X, Y, W, H, L) {
  defaultsButton = buildHeader(_("Resets all Receptor mapping parameters to their default values."));
  // The current group is cleared so the new groups are not appended to the group under
  // construction. It is restored afterwards, and the group is placed by hand with pack->insert.
  Fl_Group* building = Fl_Group::current();  // the module panel being built, if any
  Fl_Group::current(nullptr);
  { toneMappingGroup = new Orx_Group(X, Y, W, 70, _("Tonemapping"));
    toneMappingGroup->direction = 2;
    toneMappingGroup->labelsize(14);
    toneMappingGroup->align(FL_ALIGN_TOP_LEFT);
    { Orx_Group* o = new Orx_Group(X, Y, W, 70);
      o->direction = 1;
      o->start_margin = 10;
      o->end_margin = 10;
      o->spacing = 10;
      { compression = makeRow(X, Y, {N_("Compression "), N_("Controls dynamic range compression."),
                                     0, 10, 0.1, parameterDefault});
      } // Orx_Input_Slider* compression
      { receptorBrightness = makeRow(X, Y, {N_("Brightness"), N_("Regulates image brightness."),
                                            0, 10, 0.1, parameterDefault});
      } // Orx_Input_Slider* receptorBrightness
      o->end();
    } // Orx_Group* o
    toneMappingGroup->end();
  } // Orx_Group* toneMappingGroup
  Fl_Group::current(building);
  // Index 0 puts the tone-mapping group above the base panel's post-processing controls.
  pack->insert(*toneMappingGroup, 0);
  alignInputs({compression, receptorBrightness});
}

void receptorMappingUI::connectSignals() {
  defaultsButton->signal_clicked.connect([this](Fl_Widget*) {
    onDefaults();
    signal_changed.emit();
  });
  for (Orx_Input_Slider* o : {compression, receptorBrightness})
    o->signal_value_changed.connect(
        sigc::bind<0>(sigc::mem_fun(*this, &receptorMappingUI::onParameterChanged), o));
  colorContrastSlider->hide();
  // Unlike the Defaults button's slot, this initial reset emits no signal_changed of its own.
  onDefaults();
}

void receptorMappingUI::onParameterChanged(Orx_Input_Slider* control, double v) {
  setValue(control, v);
  signal_changed.emit();
}

void receptorMappingUI::onDefaults() {
  setValue(compression, parameterDefault);
  setValue(receptorBrightness, parameterDefault);
  setValue(saturationSlider, 1.0);
  resetDefaults();
}

// Both values are read from the slider's input part.
double receptorMappingUI::compressionValue() const { return compression->input->value(); }
double receptorMappingUI::brightnessValue() const { return receptorBrightness->input->value(); }

orx::MappingSettings receptorMappingUI::mappingSettings() const {
  orx::MappingSettings s = OrxMappingBase::mappingSettings();
  s.compression = compressionValue();
  s.brightness = brightnessValue();
  return s;
}

orx::OperatorRecord receptorMappingUI::operatorRecord() const {
  orx::OperatorRecord record = OrxMappingBase::operatorRecord();
  record.receptor = orx::ReceptorRecord{compression->input->value(),
                                        receptorBrightness->input->value()};
  return record;
}

void receptorMappingUI::applyOperatorRecord(const orx::OperatorRecord& record) {
  // A record without a receptor part, or without one of its members, leaves that slider as it is.
  // A present value first passes through withinRange for the slider it goes to.
  if (record.receptor) {
    if (record.receptor->compression)
      setValue(compression, withinRange(compression, *record.receptor->compression));
    if (record.receptor->brightness)
      setValue(receptorBrightness, withinRange(receptorBrightness, *record.receptor->brightness));
  }
  // The base part, the post-processing, is applied after the two receptor sliders.
  OrxMappingBase::applyOperatorRecord(record);
}

void receptorMappingUI::saveSettings(orx::json::Object& parent) const {
  orx::writeOperator(operatorRecord(), orx::addObject(parent, "Receptor"));
}

void receptorMappingUI::loadSettings(const orx::json::Object& parent) {
  // A missing or non-object "Receptor" member leaves the panel unchanged.
  const orx::json::Value& section = orx::findMember(parent, "Receptor");
  if (section.type() == orx::json::Type::Object)
    applyOperatorRecord(orx::readOperator(section.getObj(), orx::OperatorKind::receptor));
}
