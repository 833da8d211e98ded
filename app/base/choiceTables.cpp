/*
 * Defines the input and output format tables, keyed by format name, and the fixed item arrays of
 * the toolkit's choice widgets. An input format gives a chooser filter and a glob for the same
 * files. An output format also gives the family, the codec file type, the pixel type and the
 * default extension. The item arrays are null-terminated menu tables whose labels are catalogue
 * keys, and they stay untranslated until translateItems has rewritten that table in place.
 */
#include "choiceTables.h"

#include <FL/Fl_Menu_Item.H>

#include <mutex>
#include <set>

#include "i18n.h"

namespace orx {

namespace {
// The raw extensions of RAW_FILTER in glob brace form, so the two lists must match. inputDevices
// strips the first ",tif" from the DCRAW glob, so no entry before "tif" may itself begin with
// "tif".
#define RAW_EXT "3fr,arw,crw,cr2,cs1,dcr,dng,erf,iiq,k25,kdc,mef,mrw,nef,nrw,orf,pef,raf,raw,rw2,rwl,srf,sr2,srw,tif"
// The chooser form of RAW_EXT: each extension written as "*.ext" and joined by ';'. Its last
// pattern is "*.tif", which is the first ";*.tif" that inputDevices removes for the DCRAW device.
#define RAW_FILTER                                                                           \
  "*.3fr;*.arw;*.crw;*.cr2;*.cs1;*.dcr;*.dng;*.erf;*.iiq;*.k25;*.kdc;*.mef;*.mrw;*.nef;*.nrw;" \
  "*.orf;*.pef;*.raf;*.raw;*.rw2;*.rwl;*.srf;*.sr2;*.srw;*.tif"
}  // namespace

// inputDevices looks up parameter-set formats here by exact key. "All" repeats every other
// format's patterns by hand, so a format added above is not included in it automatically.
const std::map<std::string, InputFormat> inputFormats = {
    {"JPEG", {"Joint Photographics Expert Group", "(*.jpg;*.jpeg)", "*.{jpg,jpeg}"}},
    {"TIFF", {"Tagged Image File Format", "(*.tif;*.tiff)", "*.{tif,tiff}"}},
    {"DCRAW", {"RAW File Formats", "(" RAW_FILTER ")", "*.{" RAW_EXT "}"}},
    {"RGBE", {"Radiance RGBE", "(*.hdr;*.rgbe)", "*.{hdr,rgbe}"}},
    {"OpenEXR", {"Open EXR", "(*.exr)", "*.exr"}},
    {"All",
     {"All", "(*.jpg;*.jpeg;*.tif;*.tiff;" RAW_FILTER ";*.hdr;*.rgbe;*.exr)",
      "*.{jpg,jpeg,tif,tiff," RAW_EXT ",hdr,rgbe,exr}"}},
};

namespace {
// Shared by the four TIFF output entries, which differ only in pixel type and channel text.
constexpr const char* tifFilter = "(*.tif;*.tiff)";
constexpr const char* tifGlob = "*.{tif,tiff}";
constexpr const char* tifDescription = "Tagged Image File Format";
constexpr const char* u8 = "8 bits unsigned integer";
constexpr const char* u16 = "16 bits unsigned integer";
}  // namespace

// Keys are the labels of outputFormatItems, and the group values are the labels of
// fileFormatPageItems. The map iterates in byte order ("BMP", "JPEG", "OpenEXR", "PNG 16", ...),
// so a choice index is not a position here; the item's label is the key.
const std::map<std::string, OutputFormat> outputFormats = {
    {"RGBE", {"RGBE", "HDR", "Radiance RGBE", "FLOAT", "floating point", "(*.hdr;*.rgbe)", "*.{hdr,rgbe}", ".hdr"}},
    {"OpenEXR", {"OpenEXR", "EXR", "Open EXR", "HALF", "floating point", "(*.exr)", "*.exr", ".exr"}},
    {"TIFF FP", {"TIFF", "TIFF", tifDescription, "FLOAT", "floating point", tifFilter, tifGlob, ".tif"}},
    {"TIFF 32", {"TIFF", "TIFF", tifDescription, "UINT32", "32 bits unsigned integer", tifFilter, tifGlob, ".tif"}},
    {"TIFF 16", {"TIFF", "TIFF", tifDescription, "UINT16", u16, tifFilter, tifGlob, ".tif"}},
    {"TIFF 8", {"TIFF", "TIFF", tifDescription, "UINT8", u8, tifFilter, tifGlob, ".tif"}},
    {"PNG 16", {"PNG", "PNG", "Portable Network Graphic", "UINT16", u16, "(*.png)", "*.png", ".png"}},
    {"PNG 8", {"PNG", "PNG", "Portable Network Graphic", "UINT8", u8, "(*.png)", "*.png", ".png"}},
    {"PPM 16", {"PPM", "PPM", "Portable Pixmap Format", "UINT16", u16, "(*.ppm)", "*.ppm", ".ppm"}},
    {"PPM 8", {"PPM", "PPM", "Portable Pixmap Format", "UINT8", u8, "(*.ppm)", "*.ppm", ".ppm"}},
    {"BMP", {"BMP", "BMP", "Windows Bitmap", "UINT8", u8, "(*.bmp)", "*.bmp", ".bmp"}},
    {"JPEG", {"JPEG", "JPEG", "Joint Photographics Expert Group", "UINT8", u8, "(*.jpg;*.jpeg)", "*.{jpg,jpeg}", ".jpg"}},
};

// Fills Fl_Menu_Item in member order: text, shortcut, callback, user data, flags, label type,
// label font, label size, label colour. Only the label and its size are non-zero.
#define ITEM(label, size) {label, 0, nullptr, nullptr, 0, 0, 0, size, 0}
// Terminator: its null text ends the table, both for the toolkit and for translateItems' loop.
#define END {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}

Fl_Menu_Item trcListItems[] = {ITEM(N_("none"), 12), ITEM(N_("(i) linear"), 12), END};
Fl_Menu_Item inputFormatItems[] = {ITEM("JPEG", 12), ITEM("TIFF", 12), ITEM("DCRAW", 12),
                                   ITEM("RGBE", 12), ITEM("OpenEXR", 12), END};
// Choice order runs from floating point down to 8 bits, unlike the key order of outputFormats.
Fl_Menu_Item outputFormatItems[] = {
    ITEM("RGBE", 12),   ITEM("OpenEXR", 12), ITEM("TIFF FP", 12), ITEM("TIFF 32", 12),
    ITEM("TIFF 16", 12), ITEM("PNG 16", 12), ITEM("PPM 16", 12),  ITEM("TIFF 8", 12),
    ITEM("PNG 8", 12),  ITEM("PPM 8", 12),   ITEM("BMP", 12),     ITEM("JPEG", 12),
    END};
Fl_Menu_Item fileFormatPageItems[] = {ITEM("RGBE", 12), ITEM("OpenEXR", 12), ITEM("TIFF", 12),
                                      ITEM("PNG", 12),  ITEM("PPM", 12),     ITEM("BMP", 12),
                                      ITEM("JPEG", 12), END};
Fl_Menu_Item interpolationQualityItems[] = {ITEM(N_("Bilinear"), 12), ITEM(N_("VNG"), 12),
                                            ITEM(N_("PPG"), 12), ITEM(N_("AHD"), 12), END};
Fl_Menu_Item rawColourSpaceItems[] = {ITEM(N_("sRGB"), 12), ITEM(N_("Adobe RGB"), 12),
                                      ITEM(N_("Wide RGB"), 12), ITEM(N_("ProPhoto RGB"), 12), END};
Fl_Menu_Item widgetThemeItems[] = {ITEM(N_("Default"), 12), ITEM(N_("Plastic"), 12),
                                   ITEM(N_("Gtk+"), 12), END};
Fl_Menu_Item languageItems[] = {ITEM(N_("Default"), 12), ITEM(N_("Deutsch"), 12),
                                ITEM(N_("English"), 12), ITEM(N_("Italiano"), 12), END};
Fl_Menu_Item creativeWeightingItems[] = {ITEM(N_("Constant"), 12), ITEM(N_("Triangle"), 12),
                                         ITEM(N_("Triangle 1"), 12), ITEM(N_("Triangle 2"), 12),
                                         ITEM(N_("Triangle 3"), 12), END};
Fl_Menu_Item creativeHistogramScalingItems[] = {ITEM(N_("Linear"), 12),
                                                ITEM(N_("Logarithmic"), 12), END};
Fl_Menu_Item averageWeightingItems[] = {ITEM(N_("Constant"), 12), ITEM(N_("Triangle"), 12),
                                        ITEM(N_("Triangle 1"), 12), ITEM(N_("Triangle 2"), 12),
                                        ITEM(N_("Triangle 3"), 12), END};
Fl_Menu_Item whiteBalanceSampleSizeItems[] = {ITEM(N_("Point Sample"), 10),
                                              ITEM(N_("3 by 3 average"), 10),
                                              ITEM(N_("5 by 5 average"), 10), END};
Fl_Menu_Item whiteBalanceModeItems[] = {ITEM(N_("As Shot"), 10), ITEM(N_("Custom"), 10), END};
Fl_Menu_Item exposureIntervalItems[] = {ITEM(N_("1.0 EV"), 10), ITEM(N_("1/2 EV"), 10),
                                        ITEM(N_("1/3 EV"), 10), END};

#undef ITEM
#undef END

// Replaces each label with its catalogue translation, stopping at the null-text terminator. The
// set remembers every table already done, because a second pass would look up translated text as
// if it were a key. Function-local statics are initialised once even when the first calls race,
// and the lock covers both the set and the label writes.
void translateItems(Fl_Menu_Item* items) {
  static std::set<Fl_Menu_Item*> translated;
  static std::mutex guard;
  std::lock_guard<std::mutex> lock(guard);
  // insert reports false when this table pointer is already in the set.
  if (!translated.insert(items).second) return;
  for (Fl_Menu_Item* item = items; item->text; ++item) item->text = _(item->text);
}

}  // namespace orx
