// The Profile window: the target file, the profiling program's command and output, Run.
#include "app/OrxMainWindow.h"

#include <FL/Fl_Text_Buffer.H>

#include "app/OrxApplication.h"
#include "app/OrxProfilingRun.h"

#include "base/i18n.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Text_Display.h"

// Builds the Profile window; every widget created between the window's construction and end()
// becomes one of its children, and the fields kept as members are the ones the accessors below
// read and write.
void OrxMainWindow::buildProfileWindow() {
  { profileWindow = new JoinedVisibilityWindow(435, 300, _("Profile"));
    profileWindow->box(FL_FLAT_BOX);
    profileWindow->color(FL_BACKGROUND_COLOR);
    profileWindow->labeltype(FL_NO_LABEL);
    // The window carries the application object as its user data.
    profileWindow->user_data(&app_);
    { trcOutputPath = new Orx_Output(15, 30, 330, 20, _("Please specify a filename for TRC Output"));
      trcOutputPath->align(FL_ALIGN_TOP_LEFT);
    } // Orx_Output* trcOutputPath
    { Orx_Button* o = new Orx_Button(350, 30, 70, 20, _("Browse..."));
      o->signal_clicked.connect([this](Fl_Widget*) { app_.profiling->saveProfileAs(); });
      // The path field gives up the width that widenToLabel reports for the Browse button, so the
      // two stay side by side when the translated label needs more room.
      trcOutputPath->size(trcOutputPath->w() - orx::widenToLabel(o, true), trcOutputPath->h());
    } // Orx_Button* o
    { Orx_Box* o = new Orx_Box(3, 70, 10, 20, _("ORXProfiler will be called with the following options:"));
      // The box is only 10 pixels wide; aligning its label to the right draws the sentence outside
      // the box, so the sentence is not clipped to it.
      o->align(FL_ALIGN_RIGHT);
    } // Orx_Box* o
    { profileCommandDisplay = new Orx_Text_Display(15, 90, 405, 160);
      profileCommandDisplay->box(FL_DOWN_BOX);
      profileCommandDisplay->color(51);
      profileCommandDisplay->textfont(FL_COURIER);
      profileCommandDisplay->textsize(12);
    } // Orx_Text_Display* profileCommandDisplay
    { Orx_Group* o = new Orx_Group(295, 260, 125, 25);
      { runProfilerButton = new Orx_Button(295, 260, 60, 25, _("Run"));
        runProfilerButton->signal_clicked.connect([this](Fl_Widget*) {
          // Run starts the profiler only when findProfiler returns true; otherwise the click does
          // nothing here.
          if (app_.profiling->findProfiler()) app_.profiling->runProfiler();
        });
      } // Orx_Button* runProfilerButton
      { Orx_Button* close = new Orx_Button(360, 260, 60, 25, _("Close"));
        close->signal_clicked.connect([this](Fl_Widget*) { profileWindow->hide(); });
        // Both buttons are fitted to their labels as one row with a 5-pixel gap.
        orx::fitRowToLabels({runProfilerButton, close}, 5, true);
      } // Orx_Button* close
      o->end();
    } // Orx_Group* o
    { Orx_Box* o = new Orx_Box(110, 241, 6, 0);
      o->hide();
      o->deactivate();
      // The hidden 6 x 0 box at (110, 241) is the resize point: widgets crossing it stretch,
      // widgets past it move. The path field (x 15 to 345) widens but stays at the top; the
      // command display (y 90 to 250) grows in both directions; the button row (x 295, y 260)
      // moves right and down.
      profileWindow->resizable(o);
    } // Orx_Box* o
    // While shown, the window is modal and takes the events of the other windows.
    profileWindow->set_modal();
    // The minimum size is the initial 435 x 300, with no maximum.
    profileWindow->size_range(435, 300);
    profileWindow->end();
  } // JoinedVisibilityWindow* profileWindow
}

std::string OrxMainWindow::profileTarget() const { return trcOutputPath->value(); }

void OrxMainWindow::setProfileTarget(const std::string& path) {
  trcOutputPath->value(path.c_str());
}

void OrxMainWindow::setProfilerRunnable(bool runnable) {
  if (runnable) runProfilerButton->activate();
  else runProfilerButton->deactivate();
}

void OrxMainWindow::showProfileText(Fl_Text_Buffer* text) { profileCommandDisplay->buffer(text); }

void OrxMainWindow::scrollProfileTextToEnd() {
  // Needs a buffer set by showProfileText first. Putting the cursor at the buffer's length and
  // then showing the insert position scrolls the last line of output into view.
  profileCommandDisplay->insert_position(profileCommandDisplay->buffer()->length());
  profileCommandDisplay->show_insert_position();
}

void OrxMainWindow::showProfileWindow() { profileWindow->show(); }
