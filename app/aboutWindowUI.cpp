/*
 * Builds the modal About window at a fixed 500 by 326 size: an icon, the product name, the version
 * line, a tagline, a credits view and a Close button. The credits view stays empty until the first
 * show fills it, and later shows reuse that text.
 */
#include "app/aboutWindowUI.h"

#include <FL/Fl_Help_View.H>
#include <FL/Fl_RGB_Image.H>

#include "app/credits.h"
#include "base/i18n.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/builtinImages.h"

aboutWindowUI::aboutWindowUI(const std::string& productName, const std::string& versionLine)
    : JoinedVisibilityWindow(500, 326, _("About")), productName(productName) {
  box(FL_FLAT_BOX);
  color(FL_BACKGROUND_COLOR);
  labeltype(FL_NO_LABEL);
  { Orx_Box* o = new Orx_Box(15, 16, 96, 96);
    const orx::BuiltinImage& b = orx::builtinImage(orx::BuiltinImageKind::About);
    // Static, so one image serves every instance and outlives the box, which keeps only a pointer
    // to it.
    static Fl_RGB_Image icon(b.pixels, b.width, b.height, b.depth);
    o->image(icon);
  } // Orx_Box* o
  { productNameBox = new Orx_Box(140, 25, 310, 18);
    // label() keeps the pointer, so it points into the member copy of the name; the version line
    // uses copy_label because its argument may not outlive the constructor.
    productNameBox->label(this->productName.c_str());
    productNameBox->labelsize(20);
  } // Orx_Box* productNameBox
  { versionBox = new Orx_Box(140, 55, 310, 20);
    versionBox->labelsize(16);
    versionBox->copy_label(versionLine.c_str());
  } // Orx_Box* versionBox
  { Orx_Box* o = new Orx_Box(140, 85, 310, 20, _("From a bracket of exposures to one picture."));
    o->labelsize(12);
  } // Orx_Box* o
  { creditsView = new Fl_Help_View(10, 135, 490, 150);
    creditsView->box(FL_FLAT_BOX);
    creditsView->color(FL_BACKGROUND_COLOR);
    creditsView->labeltype(FL_NO_LABEL);
    creditsView->textfont(0);
    creditsView->textsize(11);
  } // Fl_Help_View* creditsView
  { Orx_Button* o = new Orx_Button(205, 290, 80, 25, _("Close"));
    // Close only hides the window; it stays built for the next show.
    o->callback([](Fl_Widget* w, void*) { w->window()->hide(); });
  } // Orx_Button* o
  set_modal();
  end();
}

void aboutWindowUI::show() {
  // The flag makes the costly fill happen once for each window.
  if (!creditsFilled) {
    creditsView->value(orx::creditsText(orx::installedCredits()).c_str());
    creditsFilled = true;
  }
  JoinedVisibilityWindow::show();
}
