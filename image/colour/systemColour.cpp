#include "image/colour/systemColour.h"

#include "base/paths.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

namespace orx {

namespace {

// The property holds at most a few megabytes; the server caps a larger request.
constexpr long maxPropertyLongs = 1L << 24;

std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> parts;
  std::istringstream in(list);
  std::string part;
  while (std::getline(in, part, ':'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string profileAtomName(int screen) {
  return screen == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(screen);
}

IccBytes rootWindowProfile(Display* display) {
  const int screen = DefaultScreen(display);
  const Atom property = XInternAtom(display, profileAtomName(screen).c_str(), True);
  if (property == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display, RootWindow(display, screen), property, 0, maxPropertyLongs,
                         False, AnyPropertyType, &type, &format, &count, &remaining, &data);
  IccBytes bytes;
  if (status == Success && data && format == 8) bytes.assign(data, data + count);
  if (data) XFree(data);
  return bytes;
}

}  // namespace

std::vector<std::string> colourDirectories() {
  if (const char* list = std::getenv(colourDirectoriesVariable)) return splitList(list);
  return {"/usr/share/color/icc", userDataDirectory() + "/icc"};
}

// The connection is opened once and kept (opening one costs more than the read, and every
// open of images applies its parameter set again), while DISPLAY names the same server.
IccBytes displayProfileBytes() {
  static std::mutex lock;
  static Display* display = nullptr;
  static std::string server;
  const std::lock_guard<std::mutex> hold(lock);
  const char* named = std::getenv("DISPLAY");
  const std::string wanted = named ? named : "";
  if (display && wanted != server) {
    XCloseDisplay(display);
    display = nullptr;
  }
  if (!display) {
    display = XOpenDisplay(nullptr);
    server = wanted;
    if (!display) return {};
  }
  return rootWindowProfile(display);
}

}  // namespace orx
