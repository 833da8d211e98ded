// The constant tables of input and output file formats, built before main and read from
// any thread. Format lookups are by exact key; iteration runs in byte order of the keys.
#pragma once
#include <map>
#include <string>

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

}  // namespace orx
