/*
 * Holds the mode panels in the order they were added and shows one of them at a time, the one the
 * subclass's shownMode() picks. Each setter stores its value and forwards it to the modes present
 * at that moment, so modes have to be added before the settings are passed down. Image-menu
 * commands and the info helpers act on the shown mode alone.
 */
#include "modules/OrxModulePanel.h"

#include <FL/Fl_Text_Buffer.H>

#include <cstdlib>
#include <string>

#include "modules/OrxModePanel.h"
#include "modules/Orx_Image_Layer.h"
#include "modules/moveChildrenBy.h"
#include "toolkit/OrxInfoBox.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Tabs.h"

OrxModulePanel::OrxModulePanel(int W, int H, const char* L) : Orx_Group(0, 0, W, H, L) {}

Orx_Tabs* OrxModulePanel::beginTabs() {
  Orx_Tabs* o = new Orx_Tabs(0, 0, 416, 30);
  o->selection_color(12);
  o->labelsize(12);
  return o;
}

// The mode stays hidden until onTabChanged shows it; it joins modes_ so later settings reach it.
void OrxModulePanel::settle(OrxModePanel* mode) {
  mode->box(FL_NO_BOX);
  mode->color(49);
  orx::moveChildrenBy(mode);
  mode->hide();
  modes_.push_back(mode);
}

void OrxModulePanel::finishBuilding(int X, int Y) {
  { Orx_Box* o = new Orx_Box(405, 506, 1, 1);
    o->hide();
    resizable(o);
  } // Orx_Box* resize anchor
  // Closes the group left open since construction, before the move, so every child built at (0, 0)
  // moves along with the panel.
  end();
  position(X, Y);
}

void OrxModulePanel::clearSettings() {
  // Resets only the panel's own copies; values already passed to the modes stay as they are.
  displayTransform_ = nullptr;
  displayRange_ = minResponse_ = maxResponse_ = 0;
}

void OrxModulePanel::onTabChanged() {
  // Hides every mode first, so only the newly shown one is visible whichever tab was open before.
  for (OrxModePanel* mode : modes_) mode->hide();
  shownMode()->show();
}

OrxWidgetBrowser* OrxModulePanel::visibleLayerList() const { return shownMode()->layerList(); }

void OrxModulePanel::setMinResponse(double value) {
  minResponse_ = value;
  for (OrxModePanel* mode : modes_) mode->setMinResponse(value);
}

void OrxModulePanel::setMaxResponse(double value) {
  maxResponse_ = value;
  for (OrxModePanel* mode : modes_) mode->setMaxResponse(value);
}

void OrxModulePanel::setDisplayRange(double ev) {
  displayRange_ = ev;
  for (OrxModePanel* mode : modes_) mode->setDisplayRange(ev);
}

void OrxModulePanel::setInfoTarget(Fl_Text_Buffer* buffer) {
  for (OrxModePanel* mode : modes_)
    for (int i = 0; i < mode->rowCount(); ++i) mode->row(i)->infoBox->textBuffer = buffer;
}

void OrxModulePanel::showFirstRowInfo(Fl_Text_Buffer* buffer) const {
  const OrxModePanel* mode = shownMode();
  if (!buffer || mode->rowCount() == 0) return;
  // Fl_Text_Buffer::text() returns a malloc'd copy, hence the free; a null copy compares as an
  // empty string.
  char* text = buffer->text();
  const std::string shown = text ? text : "";
  std::free(text);
  // When any row's click text is already shown, the buffer is left alone, so the row last clicked
  // stays visible.
  for (int i = 0; i < mode->rowCount(); ++i) {
    const std::string* rowText = mode->row(i)->infoBox->clickText;
    if (rowText && *rowText == shown) return;
  }
  // Otherwise the first row's text replaces the buffer's contents; a first row without click text
  // leaves it unchanged.
  if (const std::string* first = mode->row(0)->infoBox->clickText) buffer->text(first->c_str());
}

void OrxModulePanel::selectedImages(std::vector<orx::Image>& images) const {
  const OrxModePanel* mode = shownMode();
  // Walks from the last row to the first, so the images are appended bottom-up.
  for (int i = mode->rowCount() - 1; i >= 0; --i)
    if (mode->row(i)->selected) images.push_back(mode->row(i)->image);
}

void OrxModulePanel::selectAll() { shownMode()->selectAll(); }
void OrxModulePanel::deselectAll() { shownMode()->deselectAll(); }
