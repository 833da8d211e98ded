/*
 * Plays another program on the display with a second X connection of its own and a 1x1 window. The
 * constructor registers that connection with the toolkit's loop, so serve and answerRequests run
 * whenever the server sends it something. offer and drop set text_ and take a selection, then
 * answerRequests converts requests with text_ and records the drop target's XdndStatus and
 * XdndFinished in accepted_ and finished_. The destructor undoes the constructor in reverse.
 */
#include "tests/toolkit/TextSourceFixture.h"

// Before the X headers, whose macros the test framework's names would meet.
#include "tests/toolkit/DisplayFixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <vector>

namespace orxtest {

struct TextSource::Connection {
  Display* display = nullptr;
  Window window = 0;
  Atom atom(const char* name) const { return XInternAtom(display, name, False); }
};

TextSource::TextSource() : x_(new Connection) {
  fl_open_display();
  // A separate client, so the selection's owner is not the toolkit itself and every conversion
  // really crosses the server.
  x_->display = XOpenDisplay(DisplayString(fl_display));
  x_->window = XCreateSimpleWindow(x_->display, DefaultRootWindow(x_->display), 0, 0, 1, 1,
                                   0, 0, 0);
  // Without this watch nothing reads the connection, and the toolkit's conversion requests would
  // go unanswered.
  Fl::add_fd(ConnectionNumber(x_->display), FL_READ, serve, this);
}

TextSource::~TextSource() {
  // Unwatched before the close, so the loop never polls a closed descriptor.
  Fl::remove_fd(ConnectionNumber(x_->display));
  XDestroyWindow(x_->display, x_->window);
  XCloseDisplay(x_->display);
  delete x_;
}

void TextSource::offer(const std::string& text, bool clipboard) {
  text_ = text;
  XSetSelectionOwner(x_->display, clipboard ? x_->atom("CLIPBOARD") : XA_PRIMARY, x_->window,
                     CurrentTime);
  // Sends the ownership change before the toolkit's own round trip below.
  XSync(x_->display, False);
  // The toolkit drops its own copy of the selection once it reads that it lost it; the
  // event is queued for it after this round trip.
  XSync(fl_display, False);
  Fl::check();
}

bool TextSource::drop(Fl_Window* window, int x, int y, const std::string& text) {
  text_ = text;
  accepted_ = finished_ = false;
  XSetSelectionOwner(x_->display, x_->atom("XdndSelection"), x_->window, CurrentTime);
  const Window target = fl_xid(window);
  // XdndEnter carries the protocol version in the top byte of its first long, 5 << 24, followed by
  // up to three offered types.
  constexpr long version = 5;
  send(target, "XdndEnter", version << 24, long(x_->atom("text/plain;charset=utf-8")),
       long(x_->atom("UTF8_STRING")), 0);
  // Root coordinates packed as x in the high 16 bits and y in the low: a window at root (10, 20)
  // with the point (5, 5) gives 15 << 16 | 25.
  const long at = long(window->x_root() + x) << 16 | long(window->y_root() + y);
  send(target, "XdndPosition", 0, at, CurrentTime, long(x_->atom("XdndActionCopy")));
  // The drop is sent only after the target answered with acceptance.
  if (!xvfb::waitFor([this] { return accepted_; })) return false;
  send(target, "XdndDrop", 0, CurrentTime, 0, 0);
  return xvfb::waitFor([this] { return finished_; });
}

void TextSource::send(unsigned long window, const char* message, long l1, long l2, long l3,
                      long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = x_->display;
  e.xclient.window = window;
  e.xclient.message_type = x_->atom(message);
  // Format 32 makes the five data slots longs, and slot 0 always names the source window.
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(x_->window);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(x_->display, window, False, NoEventMask, &e);
  XFlush(x_->display);
}

void TextSource::serve(int, void* source) { static_cast<TextSource*>(source)->answerRequests(); }

// Answers every conversion with the text in the type asked for, any text type, and the
// list of those types for TARGETS; the drop target's answers are noted.
void TextSource::answerRequests() {
  Display* d = x_->display;
  const std::vector<Atom> types = {x_->atom("UTF8_STRING"), x_->atom("text/plain;charset=utf-8"),
                                   x_->atom("text/plain"), XA_STRING};
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ClientMessage) {
      // Bit 0 of the second long is the target's acceptance.
      if (e.xclient.message_type == x_->atom("XdndStatus")) accepted_ = e.xclient.data.l[1] & 1;
      if (e.xclient.message_type == x_->atom("XdndFinished")) finished_ = true;
      continue;
    }
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = r.requestor;
    answer.xselection.selection = r.selection;
    answer.xselection.target = r.target;
    answer.xselection.time = r.time;
    answer.xselection.property = r.property;
    bool isText = false;
    for (Atom t : types) isText = isText || t == r.target;
    if (r.target == x_->atom("TARGETS")) {
      XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
    } else if (isText) {
      ++requests;
      XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text_.data()), int(text_.size()));
    } else {
      // None tells the requestor the conversion failed.
      answer.xselection.property = None;
    }
    // The notify is sent in every case, so no requestor is left waiting.
    XSendEvent(d, r.requestor, False, NoEventMask, &answer);
    XFlush(d);
  }
}

}  // namespace orxtest
