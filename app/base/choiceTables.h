// The constant format tables and fixed choice tables, built before main and read from
// any thread. Format lookups are by exact key; iteration runs in byte order of the keys.
#pragma once
#include <map>
#include <string>

struct Fl_Menu_Item;

namespace orx {

struct InputFormat {
  const char* description;
  const char* filter;  // the chooser's filter: patterns in parentheses, separated by ';'
  const char* glob;    // the toolkit's glob pattern for the same files
};

struct OutputFormat {
  const char* group;        // format family: the page of the format and compression choices
  const char* fileType;     // the codec layer's file type name
  const char* description;
  const char* pixelType;    // UINT8, INT16, UINT16, INT32, UINT32, HALF, FLOAT or DOUBLE
  const char* channelText;  // shown as "Channel Type"
  const char* filter;
  const char* glob;
  const char* extension;    // default extension with its dot
};

extern const std::map<std::string, InputFormat> inputFormats;
extern const std::map<std::string, OutputFormat> outputFormats;

// Choice item tables: label and label size only, ending with an empty item. Labels are
// catalogue keys, translated when the table is first installed on a choice.
extern Fl_Menu_Item trcListItems[];
extern Fl_Menu_Item inputFormatItems[];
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
