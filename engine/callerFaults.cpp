/*
 * Reduces a vigra precondition message to its own sentence, then prefixes it with the name of the
 * failing entry point.
 */
#include "engine/callerFaults.h"

#include <algorithm>

std::string orx::preconditionSentence(const vigra::PreconditionViolation& violation) {
  std::string text = violation.what();
  const auto dropLeadingBreaks = [&text] {
    // When the text is all line breaks, find_first_not_of returns npos and the min erases
    // everything.
    text.erase(0, std::min(text.find_first_not_of('\n'), text.size()));
  };
  dropLeadingBreaks();
  const std::string banner = "Precondition violation!";
  if (text.compare(0, banner.size(), banner) == 0) text.erase(0, banner.size());
  dropLeadingBreaks();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Without NDEBUG vigra ends with "(file:line)" on a line of its own.
  const std::size_t last = text.rfind('\n');
  // Example: "sentence\n(file.cxx:42)" keeps only "sentence".
  if (last != std::string::npos && text.compare(last + 1, 1, "(") == 0 && text.back() == ')')
    text.erase(last);
  return text;
}

std::string orx::callerFault(const char* entry, const vigra::PreconditionViolation& violation) {
  return std::string(entry) + " failed: " + preconditionSentence(violation);
}
