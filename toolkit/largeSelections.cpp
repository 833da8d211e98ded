#include "toolkit/largeSelections.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "toolkit/Dialogs.h"

namespace orx {

namespace {

// One transfer at a time: the toolkit waits for one conversion at a time, and a new one
// replaces what is left of the last.
struct Transfer {
  XSelectionEvent notify{};  // the owner's answer, given to the toolkit once the text is whole
  Atom type = None;          // the text's type, as its pieces name it
  std::string text;
  bool refused = false;      // the pieces left are taken and dropped, and the toolkit gets none
};
std::optional<Transfer> transfer;

// Bytes of one request that changes a property, with room for the request's own fields.
std::size_t requestBytes() {
  long units = XExtendedMaxRequestSize(fl_display);
  if (units == 0) units = XMaxRequestSize(fl_display);
  return std::min<std::size_t>(std::size_t(units) * 4 - 1024, std::size_t(1) << 20);
}

Atom atom(const char* name) { return XInternAtom(fl_display, name, False); }

// The source and target windows of the last drop, whose text may be refused.
Window dropSource = None, dropTarget = None;

// Tells the source of a drop that the drop was not taken, as the toolkit would once it
// read the text.
void finishRefusedDrop() {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = dropSource;
  e.xclient.message_type = atom("XdndFinished");
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(dropTarget);
  XSendEvent(fl_display, dropSource, False, NoEventMask, &e);
}

// The text, put where the owner's answer named, as an owner that sends it in one piece puts
// it (only once the owner is done with that property: the toolkit finishes a drop only when
// the text comes in it). A refused text gets the answer of a refused conversion, so the
// paste or drop changes nothing; since the toolkit does not finish a drop so answered, the
// program tells the drop's source. The answer is queued ahead of every other event, so the
// toolkit reads it next.
void giveToToolkit(const Transfer& t) {
  XSelectionEvent n = t.notify;
  if (t.refused) {
    n.property = None;
    if (n.selection == atom("XdndSelection") && dropSource != None) finishRefusedDrop();
  } else {
    const Atom type = t.type != None ? t.type : n.target;  // none when the text is empty
    const auto* bytes = reinterpret_cast<const unsigned char*>(t.text.data());
    const std::size_t step = requestBytes();
    XChangeProperty(fl_display, n.requestor, n.property, type, 8, PropModeReplace, bytes,
                    int(std::min(step, t.text.size())));
    for (std::size_t at = step; at < t.text.size(); at += step)
      XChangeProperty(fl_display, n.requestor, n.property, type, 8, PropModeAppend,
                      bytes + at, int(std::min(step, t.text.size() - at)));
  }
  XEvent event{};
  event.xselection = n;
  XPutBackEvent(fl_display, &event);
}

void alertTooLarge(void*) {
  alert(formatMessage(_("The pasted or dropped text is larger than %s MB and was not taken."),
                      std::to_string(largestPastedText >> 20)));
}

void refuse(Transfer& t, bool tell) {
  t.refused = true;
  t.text = std::string();
  if (tell) Fl::add_timeout(0.0, alertTooLarge);
}

void onStalled(void*) {
  if (transfer) {
    refuse(*transfer, false);
    giveToToolkit(*transfer);
  }
  transfer.reset();
}

void awaitPiece() {
  Fl::remove_timeout(onStalled);
  Fl::add_timeout(pieceTimeout, onStalled);
}

void endTransfer() {
  Fl::remove_timeout(onStalled);
  giveToToolkit(*transfer);
  transfer.reset();
}

// The pieces are announced by property changes on the requestor's window.
void watchProperties(Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(fl_display, window, &attributes) &&
      !(attributes.your_event_mask & PropertyChangeMask))
    XSelectInput(fl_display, window, attributes.your_event_mask | PropertyChangeMask);
}

// True when the owner answered with an incremental transfer, which this then starts.
bool beginTransfer(const XSelectionEvent& notify) {
  if (notify.property == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, notify.requestor, notify.property, 0, 1, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success)
    return false;
  // The owner's estimate of the size, a lower bound; owners may give none.
  const long estimate = format == 32 && count == 1 ? reinterpret_cast<long*>(data)[0] : 0;
  if (data) XFree(data);
  if (type != atom("INCR")) return false;
  transfer.emplace();
  transfer->notify = notify;
  if (estimate < 0 || std::size_t(estimate) > largestPastedText)
    refuse(*transfer, true);
  else
    transfer->text.reserve(std::size_t(estimate));
  watchProperties(notify.requestor);
  XDeleteProperty(fl_display, notify.requestor, notify.property);  // asks for the first piece
  XFlush(fl_display);
  awaitPiece();
  return true;
}

// The next piece, taken off the property, which asks the owner for the one after it; an
// empty piece ends the text.
void takePiece(Transfer& t) {
  const XSelectionEvent& n = t.notify;
  const long room = long((largestPastedText - t.text.size()) / 4 + 1);  // in 32-bit units
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(fl_display, n.requestor, n.property, 0, room, False,
                                       AnyPropertyType, &type, &format, &count, &after,
                                       &data) == Success;
  XDeleteProperty(fl_display, n.requestor, n.property);
  XFlush(fl_display);
  if (!t.refused) {
    if (!read || (count > 0 && format != 8))
      refuse(t, false);
    else if (after > 0 || t.text.size() + count > largestPastedText)
      refuse(t, true);
    else if (count > 0) {
      t.type = type;
      t.text.append(reinterpret_cast<const char*>(data), count);
    }
  }
  if (data) XFree(data);
  if (read && count == 0 && after == 0)
    endTransfer();
  else
    awaitPiece();
}

bool isPieceOf(const XPropertyEvent& e, const Transfer& t) {
  return e.state == PropertyNewValue && e.window == t.notify.requestor &&
         e.atom == t.notify.property;
}

// Runs before the toolkit handles an event; true keeps the event from it.
int onSystemEvent(void* event, void*) {
  const XEvent* xe = static_cast<const XEvent*>(event);
  if (xe->type == SelectionNotify) return beginTransfer(xe->xselection);
  if (xe->type == ClientMessage && xe->xclient.message_type == atom("XdndDrop")) {
    dropSource = Window(xe->xclient.data.l[0]);
    dropTarget = xe->xclient.window;
  }
  if (xe->type == PropertyNotify && transfer && isPieceOf(xe->xproperty, *transfer)) {
    takePiece(*transfer);
    return 1;
  }
  return 0;
}

}  // namespace

void receiveLargeSelections() {
  static bool receiving = false;
  if (receiving) return;
  fl_open_display();
  Fl::add_system_handler(onSystemEvent, nullptr);
  receiving = true;
}

}  // namespace orx
