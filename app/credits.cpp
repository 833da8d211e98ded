#include "app/credits.h"

#include <FL/Fl.H>
#include <Imath/ImathConfig.h>
#include <OpenEXR/openexr_base.h>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <lcms2.h>
#include <openssl/crypto.h>
#include <png.h>
#include <sigc++config.h>
#include <tiffio.h>
#include <vigra/config_version.hxx>

#include <cctype>

#include "base/ExiftoolRedirector.h"
#include "base/i18n.h"

namespace orx {

namespace {

#define ORX_TEXT(token) #token
#define ORX_STRING(token) ORX_TEXT(token)

std::string dotted(int major, int minor, int patch) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// The first run of digits and dots in `text` from `from` on, e.g. "4.5.0" of
// "LIBTIFF, Version 4.5.0\nCopyright ..."; empty when there is none.
std::string versionIn(const std::string& text, std::size_t from = 0) {
  std::size_t start = from;
  while (start < text.size() && !std::isdigit(static_cast<unsigned char>(text[start]))) ++start;
  std::size_t end = start;
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
    ++end;
  while (end > start && text[end - 1] == '.') --end;
  return text.substr(start, end - start);
}

// What a program prints for `arguments`, whatever its exit status; empty when it cannot run.
std::string programOutput(const std::vector<std::string>& arguments) {
  std::string output;
  ExiftoolRedirector child(output);
  if (child.Open(arguments)) child.Wait();
  return output;
}

std::string freetypeVersion() {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0)
    return dotted(FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH);
  FT_Int major, minor, patch;
  FT_Library_Version(library, &major, &minor, &patch);
  FT_Done_FreeType(library);
  return dotted(major, minor, patch);
}

std::string openexrVersion() {
  int major, minor, patch;
  const char* extra = nullptr;
  exr_get_library_version(&major, &minor, &patch, &extra);
  return dotted(major, minor, patch) + (extra ? extra : "");
}

std::string littleCmsVersion() {
  // The encoded form is major * 1000 + minor * 10, e.g. 2140 for 2.14.
  const int v = cmsGetEncodedCMMversion();
  return std::to_string(v / 1000) + "." + std::to_string(v % 1000 / 10);
}

std::string fltkVersion() {
  const int v = Fl::api_version();  // major * 10000 + minor * 100 + patch
  return dotted(v / 10000, v / 100 % 100, v % 100);
}

std::string dcrawVersion() {
  // Its usage text names it: Raw photo decoder "dcraw" v9.28
  const std::string usage = programOutput({"dcraw"});
  const std::size_t name = usage.find("\"dcraw\" v");
  return name == std::string::npos ? std::string() : versionIn(usage, name);
}

std::string exiftoolVersion() { return versionIn(programOutput({"exiftool", "-ver"})); }

Credit credit(const std::string& name, const std::string& version, const char* notice) {
  const std::string shown = version.empty() ? std::string(_("version unknown"))
                                            : std::string(_("version")) + " " + version;
  return {name + ", " + shown, notice};
}

}  // namespace

std::string creditsText(const std::vector<Credit>& credits) {
  std::string text = "<center>Credits:</center><br>";
  for (std::size_t i = 0; i < credits.size(); ++i) {
    if (i > 0) text += "<br>";
    text += "  <center>" + credits[i].nameAndVersion + ", " + credits[i].notice + "</center>";
  }
  return text;
}

std::vector<Credit> installedCredits() {
  // The order of the first eight is the historic one; one line each, so that the view
  // shows as many as it can before it is scrolled.
  return {
      credit("Fast Light Tool Kit (FLTK)", fltkVersion(), "&copy; 1998-2021 Bill Spitzak and others"),
      credit("TIFF Library", versionIn(TIFFGetVersion()), "&copy; 1988-1997 Sam Leffler, SGI"),
      credit("libjpeg-turbo", ORX_STRING(LIBJPEG_TURBO_VERSION),
             "&copy; 1991-2020 Thomas G. Lane, Guido Vollbeding"),
      credit("libpng", png_get_libpng_ver(nullptr), "&copy; 1995-2022 The PNG Reference Library Authors"),
      credit("Little CMS", littleCmsVersion(), "&copy; 1998-2022 Marti Maria Saguer"),
      credit("Raw Photo Decoder (dcraw)", dcrawVersion(), "&copy; 1997-2018 Dave Coffin"),
      credit("FreeType", freetypeVersion(), "&copy; 1996-2022 The FreeType Project"),
      credit("exiftool", exiftoolVersion(), "&copy; 2003-2023 Phil Harvey"),
      credit("OpenEXR", openexrVersion(), "&copy; 2002-2018 Industrial Light &amp; Magic"),
      credit("Imath", IMATH_VERSION_STRING, "&copy; 2005 Industrial Light &amp; Magic"),
      credit("VIGRA", VIGRA_VERSION, "&copy; 1998-2013 Ullrich K&ouml;the"),
      credit("libsigc++", dotted(SIGCXX_MAJOR_VERSION, SIGCXX_MINOR_VERSION, SIGCXX_MICRO_VERSION),
             "&copy; 2003-2022 The libsigc++ Development Team"),
      credit("OpenSSL", OpenSSL_version(OPENSSL_VERSION_STRING),
             "&copy; 1995-2020 The OpenSSL Project Authors"),
  };
}

}  // namespace orx
