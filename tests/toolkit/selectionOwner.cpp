// Another program on the display that offers a large text, as an editor or a file manager
// beside the program does: it holds a selection, or drags the text over a window and drops
// it, and sends the text in pieces of about a megabyte (a quarter of the largest request's
// length in 32-bit units), announced without an estimate of the whole unless one is given,
// as common owners send it. A process of its own, so that a receiver that waits for the
// pieces inside its event handling gets them.
//
//   selectionOwner CLIPBOARD|PRIMARY UNIT BYTES ESTIMATE
//   selectionOwner XdndSelection UNIT BYTES ESTIMATE WINDOW X Y
//
// The text is UNIT repeated up to BYTES; ESTIMATE 0 announces none. It prints "ready" once
// it holds the selection, and ends with status 0 once the text went whole to a requestor,
// or for a drop once the target finished it, whether it took the text or not; with 1 when
// the target refused the drag. The drop is at the root coordinates X, Y over WINDOW.
// Without an event for a minute it ends with status 3.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Owner {
  Display* d = XOpenDisplay(nullptr);
  Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  std::string text;
  long estimate = 0;
  // The transfer in pieces under way: requestor, property, type, bytes sent.
  Window requestor = None;
  Atom property = None, type = None;
  std::size_t sent = 0;

  Atom atom(const char* name) const { return XInternAtom(d, name, False); }
  std::size_t piece() const {
    const long units = XExtendedMaxRequestSize(d);
    return std::size_t(units ? units : XMaxRequestSize(d)) / 4;
  }

  // Answers a conversion: the list of types, or the text, in pieces when it is long.
  void answer(const XSelectionRequestEvent& r) {
    XEvent a{};
    a.xselection.type = SelectionNotify;
    a.xselection.requestor = r.requestor;
    a.xselection.selection = r.selection;
    a.xselection.target = r.target;
    a.xselection.time = r.time;
    a.xselection.property = r.property;
    const std::vector<Atom> types = {atom("UTF8_STRING"), atom("text/plain;charset=utf-8"),
                                     atom("text/plain"), XA_STRING};
    bool isText = false;
    for (Atom t : types) isText = isText || t == r.target;
    if (r.target == atom("TARGETS")) {
      XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
    } else if (isText && text.size() > piece()) {
      XSelectInput(d, r.requestor, PropertyChangeMask);
      XChangeProperty(d, r.requestor, r.property, atom("INCR"), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&estimate), estimate ? 1 : 0);
      requestor = r.requestor;
      property = r.property;
      type = r.target;
      sent = 0;
    } else if (isText) {
      XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
      ++sent;  // no transfer under way: the text went whole
    } else {
      a.xselection.property = None;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, &a);
    XFlush(d);
  }

  // The next piece, once the requestor deleted the last one; an empty piece ends the text.
  // True once the text went whole.
  bool sendNextPiece(const XPropertyEvent& e) {
    if (e.state != PropertyDelete || e.window != requestor || e.atom != property) return false;
    const std::size_t size = std::min(piece(), text.size() - sent);
    XChangeProperty(d, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data() + sent), int(size));
    XFlush(d);
    sent += size;
    if (size > 0) return false;
    XSync(d, False);  // the last piece out before the owner may end
    requestor = None;
    return true;
  }

  void send(Window target, const char* message, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(message);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(window);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  }

  // The next event; false after a minute without one.
  bool next(XEvent& e) {
    while (!XPending(d)) {
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(d), &fds);
      timeval minute = {60, 0};
      if (select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &minute) <= 0) return false;
    }
    XNextEvent(d, &e);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 8) return 2;
  Owner owner;
  if (!owner.d) return 2;
  const std::string unit = argv[2];
  const std::size_t bytes = std::strtoul(argv[3], nullptr, 10);
  while (owner.text.size() < bytes) owner.text += unit;
  owner.text.resize(bytes);
  owner.estimate = std::strtol(argv[4], nullptr, 10);
  const bool drop = argc == 8;
  XSetSelectionOwner(owner.d, owner.atom(argv[1]), owner.window, CurrentTime);
  XSync(owner.d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  const Window target = drop ? Window(std::strtoul(argv[5], nullptr, 10)) : None;
  if (drop) {
    constexpr long version = 5;
    owner.send(target, "XdndEnter", version << 24, long(owner.atom("text/plain;charset=utf-8")),
               long(owner.atom("UTF8_STRING")), 0);
    const long at = std::strtol(argv[6], nullptr, 10) << 16 | std::strtol(argv[7], nullptr, 10);
    owner.send(target, "XdndPosition", 0, at, CurrentTime, long(owner.atom("XdndActionCopy")));
  }
  bool whole = false, dropped = false;
  for (XEvent e; owner.next(e);) {
    if (e.type == SelectionRequest) {
      owner.answer(e.xselectionrequest);
      whole = whole || (owner.sent > 0 && owner.requestor == None);
    } else if (e.type == PropertyNotify) {
      whole = owner.sendNextPiece(e.xproperty) || whole;
    } else if (e.type == ClientMessage && e.xclient.message_type == owner.atom("XdndStatus")) {
      if (!(e.xclient.data.l[1] & 1)) return 1;
      if (!dropped) owner.send(target, "XdndDrop", 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (e.type == ClientMessage && e.xclient.message_type == owner.atom("XdndFinished")) {
      return 0;
    }
    if (whole && !drop) return 0;
  }
  return 3;
}
