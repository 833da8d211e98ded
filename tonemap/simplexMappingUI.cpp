/*
 * Builds the Simplex panel: the base panel plus a Defaults button, with Color Contrast hidden and
 * no tone-mapping controls of its own. Defaults sets Saturation to 1, then the base defaults.
 * Settings are kept in a "Simplex" object through the operator record.
 */
#include "tonemap/simplexMappingUI.h"

#include "base/i18n.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"

simplexMappingUI::simplexMappingUI(int X, int Y, int W, int H, const char* L)
    : OrxMappingBase(X, Y, W, H, L) {
  defaultsButton = buildHeader(_("Resets all Simplex mapping parameters to their default values."));
}

void simplexMappingUI::connectSignals() {
  defaultsButton->signal_clicked.connect([this](Fl_Widget*) {
    onDefaults();
    signal_changed.emit();
  });
  colorContrastSlider->hide();
  // The panel starts from the defaults without emitting signal_changed here.
  onDefaults();
}

void simplexMappingUI::onDefaults() {
  setValue(saturationSlider, 1.0);
  resetDefaults();
}

void simplexMappingUI::saveSettings(orx::json::Object& parent) const {
  orx::writeOperator(operatorRecord(), orx::addObject(parent, "Simplex"));
}

void simplexMappingUI::loadSettings(const orx::json::Object& parent) {
  const orx::json::Value& section = orx::findMember(parent, "Simplex");
  // A missing or non-object section is ignored.
  if (section.type() == orx::json::Type::Object)
    applyOperatorRecord(orx::readOperator(section.getObj(), orx::OperatorKind::simplex));
}
