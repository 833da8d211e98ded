// The fixed choice item tables of the panels, built before main; labels are translated once,
// on the GUI thread.
#pragma once

struct Fl_Menu_Item;

namespace orx {

// Choice item tables: label and label size only, ending with an empty item. Labels are
// catalogue keys, translated when the table is first installed on a choice.
extern Fl_Menu_Item trcListItems[];
extern Fl_Menu_Item inputFormatItems[];
// Places in inputFormatItems: the raw decoder's, and the first of the formats whose samples
// are real numbers ("RGBE", "OpenEXR").
inline constexpr int dcrawInputFormat = 2;
inline constexpr int firstFloatInputFormat = 3;
extern Fl_Menu_Item outputFormatItems[];
extern Fl_Menu_Item fileFormatPageItems[];
extern Fl_Menu_Item interpolationQualityItems[];
extern Fl_Menu_Item rawColourSpaceItems[];
extern Fl_Menu_Item widgetThemeItems[];
extern Fl_Menu_Item languageItems[];
extern Fl_Menu_Item creativeWeightingItems[];
extern Fl_Menu_Item creativeHistogramScalingItems[];
extern Fl_Menu_Item averageWeightingItems[];
extern Fl_Menu_Item whiteBalanceSampleSizeItems[];
extern Fl_Menu_Item whiteBalanceModeItems[];
extern Fl_Menu_Item exposureIntervalItems[];

// Translates the labels of `items` once; later calls for the same table do nothing.
// GUI thread only.
void translateItems(Fl_Menu_Item* items);

}  // namespace orx
