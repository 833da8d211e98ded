/*
 * Builds the Navigator window and connects it to the rest of the program. There are two pages in
 * the same 600x420 area: the navigator page (the canvas, the Zoom button and the panorama
 * switches) and the Preview, and only one of them is shown at a time. attachModules must run
 * before connectWhiteBalanceTool. It sets the display lookups and wires the signals of the panels,
 * the canvases and the panorama switches to the update slots. Switching pages moves the
 * white-balance picker onto the shown canvas and points it at that page's merged pyramid in
 * `session`. The functions further down pass the first row's orientation and the reference size on
 * to the canvases.
 */
#include "views/navigatorUI.h"

#include <sigc++/adaptors/hide.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/parallel.h"
#include "pyramid/pyramidReduction.h"
#include "image/model/Image.h"
#include "image/model/ImageData.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/windowSizing.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/OrxPSImageUI.h"
#include "views/OrxWhiteBalanceTool.h"
#include "views/OrxXYReader.h"
#include "views/Preview.h"
#include "views/canvasLines.h"
#include "base/i18n.h"

namespace {

// White at 2^16 with the ratio of white to black kept.
void whiteAtFullScale(DisplayLut& lut) {
  // The ratio is kept: with white 1000 and black 10 (ratio 100), black becomes 655.36 and white
  // becomes 65536.
  lut.blackLevel = 65536.0 / (lut.whiteLevel / lut.blackLevel);
  lut.whiteLevel = 65536.0;
  lut.rebuild();
}

void moveAfter(Fl_Widget* widget, Orx_Group* group, Fl_Widget* anchor) {
  // Inserts the widget at the index just after the anchor in the group's child list.
  group->insert(*widget, group->find(anchor) + 1);
}

}  // namespace

navigatorUI::navigatorUI(int W, int H, const char* L) : JoinedVisibilityWindow(W, H, L) {
  buildWidgets();
}

navigatorUI::~navigatorUI() {
  // Takes the canvases out of the set that is redrawn after a task, so that set holds no pointers
  // to them once the window is gone.
  for (Fl_Widget* canvas : canvases()) redrawAfterTask.erase(canvas);
  // Removes the destroy callback that would otherwise write into this deleted window.
  if (whiteBalanceTool) whiteBalanceTool->remove_destroy_notify_callback(this);
}

void navigatorUI::buildWidgets() {
  box(FL_FLAT_BOX);
  color(FL_BACKGROUND_COLOR);
  selection_color(FL_BACKGROUND_COLOR);
  labeltype(FL_NO_LABEL);
  labelsize(14);
  { navigatorGroup = new Orx_Group(0, 0, 600, 420);
    { navigator = new OrxImageNavigator(0, 0, 600, 400);
      navigator->box(FL_FLAT_BOX);
      navigator->color(FL_BACKGROUND_COLOR);
      navigator->selection_color(FL_BACKGROUND_COLOR);
    } // OrxImageNavigator* navigator
    { zoomButton = new Orx_Button(0, 400, 45, 20, _("Zoom"));
      zoomButton->tooltip(_("Zoom in."));
      zoomButton->labelsize(12);
    } // Orx_Button* zoomButton
    { panoramaSwitches = new OrxPSImageUI(45, 400, 150, 20);
      panoramaSwitches->box(FL_NO_BOX);
    } // OrxPSImageUI* panoramaSwitches
    { resizeAnchor = new Orx_Box(598, 398, 1, 1);
      resizeAnchor->hide();
      navigatorGroup->resizable(resizeAnchor);
    } // Orx_Box* resizeAnchor
    navigatorGroup->end();
  } // Orx_Group* navigatorGroup
  { preview = new Preview(0, 0, 600, 420);
    preview->box(FL_NO_BOX);
    preview->align(FL_ALIGN_TOP);
    preview->end();
  } // Preview* preview
  set_non_modal();
  end();
  resizable(this);
  // A canvas drawn during a task only copies its last picture, which a resize or a new
  // level may have made stale.
  for (Fl_Widget* canvas : canvases()) redrawAfterTask.insert(canvas);
}

std::array<Fl_Widget*, 3> navigatorUI::canvases() const {
  return {navigator, preview->scroll, preview->thumbnail};
}

void navigatorUI::attachModules(NavigatorAligner* alignerPanel, NavigatorExposer* exposerPanel,
                                NavigatorCompressor* compressorPanel) {
  // The signals of the canvases and the panels are connected after the panel pointers are set,
  // because every slot reads them.
  zoomButton->signal_clicked.connect(sigc::hide(sigc::mem_fun(*this, &navigatorUI::showPreview)));
  navigator->showViewRect = false;
  navigator->redraw();
  // Only the navigator's and the scroll canvas's lookups are moved to full-scale white here; the
  // thumbnail's is left unchanged.
  whiteAtFullScale(navigator->lut);
  navigator->redraw();
  preview->connectCanvases();
  preview->hide();
  whiteAtFullScale(preview->scroll->lut);
  preview->scroll->redraw();
  aligner = alignerPanel;
  exposer = exposerPanel;
  compressor = compressorPanel;
  session.holdShownLevels();
  showNoImages();

  // Both the shifts and the alignment tab re-render the whole chain from alignment onwards.
  aligner->alignmentChangedSignal().connect(
      sigc::mem_fun(*this, &navigatorUI::onAlignmentChanged));
  exposer->modeChangedSignal().connect(sigc::mem_fun(*this, &navigatorUI::onExposerLevelsChanged));
  exposer->changedSignal().connect(sigc::mem_fun(*this, &navigatorUI::onExposureChanged));
  // An anchor needs the HDR pyramid from the reference size down.
  exposer->anchorChangedSignal().connect(
      sigc::mem_fun(*this, &navigatorUI::onExposerLevelsChanged));
  // A new operator may require a different luminance pyramid mode, so the pyramid modes are
  // checked again before anything is re-rendered.
  compressor->operatorSelectedSignal().connect(
      sigc::mem_fun(*this, &navigatorUI::onCompressorLevelsChanged));
  compressor->operatorChangedSignal().connect(
      sigc::mem_fun(*this, &navigatorUI::onToneMappingChanged));
  compressor->postProcessingChangedSignal().connect(
      sigc::mem_fun(*this, &navigatorUI::onPostProcessingChanged));
  navigator->signal_resized.connect(sigc::mem_fun(*this, &navigatorUI::onNavigatorResized));
  navigator->signal_view_changed.connect(
      sigc::hide(sigc::mem_fun(*this, &navigatorUI::showPreview)));
  preview->scaleSlider->signal_changed.connect(
      sigc::hide(sigc::mem_fun(*this, &navigatorUI::updatePreview)));
  preview->zoomButton->signal_clicked.connect(
      sigc::hide(sigc::mem_fun(*this, &navigatorUI::showNavigator)));
  OrxImageScroll* scroll = preview->scroll;
  // When the scroll canvas scrolls, the navigator's view follows it.
  scroll->signal_view_x_changed.connect(sigc::mem_fun(*navigator, &OrxCanvasNavigator::setViewX));
  scroll->signal_view_y_changed.connect(sigc::mem_fun(*navigator, &OrxCanvasNavigator::setViewY));
  scroll->signal_scrolled.connect(sigc::hide(sigc::mem_fun(*this, &navigatorUI::updatePreview)));
  // The four coordinates are dropped, and track_obj disconnects the slot when this window is
  // destroyed.
  scroll->signal_view_rect_changed.connect(sigc::track_obj(
      [this](double, double, double, double) { onPreviewGeometryChanged(); }, *this));
  scroll->signal_clicked.connect(sigc::mem_fun(*this, &navigatorUI::showNavigator));
  scroll->signal_wheel.connect(sigc::hide(sigc::mem_fun(*this, &navigatorUI::updatePreview)));
  preview->thumbnail->signal_view_changed.connect(
      sigc::hide(sigc::mem_fun(*this, &navigatorUI::updatePreview)));
  panoramaSwitches->panoramaSwitch->signal_clicked.connect(
      sigc::mem_fun(*this, &navigatorUI::onPanoramaToggled));
  panoramaSwitches->zenithSwitch->signal_clicked.connect(
      sigc::mem_fun(*this, &navigatorUI::onZenithToggled));
  panoramaSwitches->nadirSwitch->signal_clicked.connect(
      sigc::mem_fun(*this, &navigatorUI::onNadirToggled));
  // These connections are kept so that onPanoramaToggled can block them while it clears the
  // scene's poles. That way the buttons keep their own values while 360 Panorama is off.
  orx::PanoramaSwitches& state = panorama;
  state.pano360Changed.connect(sigc::mem_fun(*panoramaSwitches, &OrxPSImageUI::setPanorama));
  Orx_Light_Button* zenith = panoramaSwitches->zenithSwitch;
  Orx_Light_Button* nadir = panoramaSwitches->nadirSwitch;
  zenithFollowsState =
      state.zenithChanged.connect(sigc::track_obj([zenith](bool on) { zenith->value(on); }, *zenith));
  nadirFollowsState =
      state.nadirChanged.connect(sigc::track_obj([nadir](bool on) { nadir->value(on); }, *nadir));

  // What a task's end did not carry out (a task not started here) waits for the idle loop.
  signal_idle.connect(sigc::track_obj([this] { applyDeferredChanges(); }, *this));

  session.setTiling(16, 128, 128);
}

void navigatorUI::connectWhiteBalanceTool(OrxWhiteBalanceTool* tool) {
  whiteBalanceTool = tool;
  // The application may delete the tool first; the idle loop still reaches this window.
  tool->add_destroy_notify_callback(this, [](void* self) -> void* {
    static_cast<navigatorUI*>(self)->whiteBalanceTool = nullptr;
    return nullptr;
  });
  OrxImageScroll* scroll = preview->scroll;
  // Picker moves are forwarded to the scroll canvas's event handler. The slot ends when the scroll
  // canvas is destroyed.
  tool->picker->signal_moved.connect(
      sigc::track_obj([scroll](int event) { return scroll->handle(event); }, *scroll));
  // A white-balance change is handled like a tone-mapping change: renderSettings reads the tool's
  // red and blue offsets.
  tool->signal_changed.connect(sigc::mem_fun(*this, &navigatorUI::onToneMappingChanged));
}

void navigatorUI::computeNavigatorGeometry() {
  // Without images there is no size to place the navigator set on, so the session keeps its
  // current placement.
  if (imagesLoaded) session.placeNavigator({exposer->imageWidth(), exposer->imageHeight()});
}

int shownOrientation(const NavigatorExposer& exposer) {
  // Without rows the result is 1, so the caller never reads layerImage(0) of an empty list.
  return exposer.layerCount() == 0 ? 1 : exposer.layerImage(0).data->exifOrientation();
}

void navigatorUI::propagateOrientation() {
  // Without rows the canvases keep their last orientation, unlike shownOrientation, which would
  // give 1.
  if (exposer->layerCount() == 0) return;
  const int orientation = shownOrientation(*exposer);
  navigator->orientation = orientation;
  preview->thumbnail->orientation = orientation;
  preview->scroll->orientation = orientation;
  if (whiteBalanceTool) whiteBalanceTool->orientation = orientation;
}

void navigatorUI::updateDisplaySize() {
  // Both canvases take the navigator's orientation, so propagateOrientation must run first. For
  // example, a 400x300 reference shown in orientation 6 gives a 300x400 image.
  const vigra::Diff2D ref = session.navigatorGeometry().referenceSize;
  for (OrxImageNavigator* canvas : {navigator, preview->thumbnail}) {
    orx::orientedSize(ref.x, ref.y, navigator->orientation, canvas->imageWidth,
                      canvas->imageHeight);
    canvas->fitImage();
  }
}

// Applies the same transform to all three lookups, so the pages stay consistent.
void navigatorUI::setDisplayTransform(cmsHTRANSFORM transform, bool monotone) {
  if (!transform) return;
  for (DisplayLut* lut : {&navigator->lut, &preview->scroll->lut, &preview->thumbnail->lut})
    lut->setTransform(transform, monotone);
  navigator->redraw();
  preview->scroll->redraw();
  preview->thumbnail->redraw();
}

void navigatorUI::setDisplayDynamicRange(double ev) {
  // The negated test also refuses NaN. With ev = 10, f = 1024, so a white level of 65536 gives a
  // black level of 64.
  if (!(ev > 0)) return;
  const double f = std::exp2(ev);
  for (DisplayLut* lut : {&navigator->lut, &preview->scroll->lut, &preview->thumbnail->lut}) {
    lut->blackLevel = lut->whiteLevel / f;
    lut->rebuild();
  }
  navigator->redraw();
  preview->scroll->redraw();
  preview->thumbnail->redraw();
}

void navigatorUI::updateMaskOverlay() {
  // The navigator tints outside the base level of the navigator set's mask only while the
  // Separation Mask switch is shown and on.
  navigator->mask =
      exposer->separationMaskShown() ? orx::baseLevelOf(session.navigatorSet().mask) : nullptr;
  navigator->redraw();
}

void navigatorUI::updatePreviewMaskOverlay() {
  preview->scroll->mask =
      exposer->separationMaskShown() ? orx::baseLevelOf(session.previewSet().mask) : nullptr;
  // The thumbnail is redrawn too, although only the scroll canvas's mask changes.
  preview->scroll->redraw();
  preview->thumbnail->redraw();
}

void navigatorUI::showPreview() {
  navigatorGroup->hide();
  copy_label(_("Preview"));
  // The thumbnail opens at the navigator's view position, so the preview shows the same place.
  preview->thumbnail->setViewX(navigator->viewX);
  preview->thumbnail->setViewY(navigator->viewY);
  // The picker is moved before the preview is shown, so its events go to the scroll canvas from
  // the first draw on.
  attachPickerToPreview();
  preview->show();
  session.forgetRenderedPreview();
  updatePreview();
}

void navigatorUI::showNavigator() {
  preview->hide();
  navigator->showViewRect = false;
  navigator->redraw();
  copy_label(_("Navigator"));
  navigatorGroup->show();
  // Sets the navigator's view rectangle from the scroll's offset and view size, as fractions of
  // its zoomed size. That function returns early while the zoomed size is zero.
  showViewRectOfPreview();
  attachPickerToNavigator();
}

void navigatorUI::attachPickerToNavigator() {
  if (!whiteBalanceTool) return;
  // The picker samples the merged pyramid of the page it sits on. Resizing it to zero puts it back
  // on the canvas's new rectangle.
  whiteBalanceTool->pyramid = &session.navigatorSet().hdr;
  whiteBalanceTool->picker->canvas = navigator;
  whiteBalanceTool->picker->resize(0, 0, 0, 0);
  moveAfter(whiteBalanceTool->picker, navigatorGroup, navigator);
}

void navigatorUI::attachPickerToPreview() {
  if (!whiteBalanceTool) return;
  whiteBalanceTool->pyramid = &session.previewSet().hdr;
  whiteBalanceTool->picker->canvas = preview->scroll;
  whiteBalanceTool->picker->resize(0, 0, 0, 0);
  moveAfter(whiteBalanceTool->picker, preview->canvasGroup, preview->scroll);
}

void navigatorUI::showNoImages() {
  imagesLoaded = 0;
  // The chain passes the tone-mapping panels an input range only where it changes, and a
  // module reset gives them a fresh editor's limits: the next images' range must reach
  // them even where it equals the last images'.
  forgetMeasurements();
  // The session's placement is cleared along with the canvases, so that the next rebuildViews
  // places everything again.
  session.placeNowhere();
  navigator->label(_("No images loaded."));
  navigator->deactivate();
  navigator->redraw();
  navigatorGroup->deactivate();
  preview->scroll->label(_("No images loaded."));
  preview->scroll->deactivate();
  preview->scroll->redraw();
  preview->thumbnail->showViewRect = false;
  preview->thumbnail->redraw();
  preview->thumbnail->deactivate();
  preview->thumbnail->redraw();
  preview->zoomGroup->deactivate();
  preview->readoutGroup->deactivate();
}


void navigatorUI::buildPreviewSet(orx::PipelinePyramids& set, const orx::PreviewGeometry& g) {
  // Passes on the current layout (the image count and the three panel pyramid modes) and the
  // scene, so the set matches what the passes will read.
  session.buildSet(set, g, setLayout(), scene);
}
