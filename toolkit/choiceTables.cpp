/*
 * Holds the choice tables as mutable arrays of toolkit menu items, filled before main by two local
 * macros, and translates their labels in place. A panel calls translateItems on a table before
 * installing it on a choice; only the first call per table rewrites the labels, so every later
 * user of that table sees the translated text.
 */
#include "toolkit/choiceTables.h"

#include <FL/Fl_Menu_Item.H>

#include <mutex>
#include <set>

#include "base/i18n.h"

namespace orx {

// Fills the toolkit item fields in order: text, shortcut, callback, user data, flags, label type,
// font, size and colour; only label and size vary. END is the all-null item whose null text ends
// each table and stops the loop in translateItems.
#define ITEM(label, size) {label, 0, nullptr, nullptr, 0, 0, 0, size, 0}
#define END {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}

Fl_Menu_Item trcListItems[] = {ITEM(N_("none"), 12), ITEM(N_("(i) linear"), 12), END};
// The order fixes the places the header names: JPEG 0, TIFF 1, DCRAW 2 (dcrawInputFormat), RGBE 3
// (firstFloatInputFormat), OpenEXR 4. An inserted entry shifts them.
Fl_Menu_Item inputFormatItems[] = {ITEM("JPEG", 12), ITEM("TIFF", 12), ITEM("DCRAW", 12),
                                   ITEM("RGBE", 12), ITEM("OpenEXR", 12), END};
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
// These three tables draw their labels at size 10, the others at 12.
Fl_Menu_Item whiteBalanceSampleSizeItems[] = {ITEM(N_("Point Sample"), 10),
                                              ITEM(N_("3 by 3 average"), 10),
                                              ITEM(N_("5 by 5 average"), 10), END};
Fl_Menu_Item whiteBalanceModeItems[] = {ITEM(N_("As Shot"), 10), ITEM(N_("Custom"), 10), END};
Fl_Menu_Item exposureIntervalItems[] = {ITEM(N_("1.0 EV"), 10), ITEM(N_("1/2 EV"), 10),
                                        ITEM(N_("1/3 EV"), 10), END};

#undef ITEM
#undef END

void translateItems(Fl_Menu_Item* items) {
  static std::set<Fl_Menu_Item*> translated;
  static std::mutex guard;
  std::lock_guard<std::mutex> lock(guard);
  // Tables are remembered by address, so a second call cannot pass already translated labels back
  // through the catalogue as keys. Format names without N_ still go through _() here.
  if (!translated.insert(items).second) return;
  for (Fl_Menu_Item* item = items; item->text; ++item) item->text = _(item->text);
}

}  // namespace orx
