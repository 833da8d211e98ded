#include "image/codecs/codecErrors.h"

#include "base/i18n.h"

#include <stdexcept>

std::string orx::quoted(const std::string& path) { return "\"" + path + "\""; }

std::string orx::fileMessage(const char* format, const std::string& fileName) {
  std::string text = _(format);
  const std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, fileName);
  return text;
}

void orx::throwFileError(const char* format, const std::string& fileName) {
  throw std::runtime_error(fileMessage(format, fileName));
}

void orx::throwFileError(const char* format, const std::string& fileName,
                         const std::string& detail) {
  throw std::runtime_error(fileMessage(format, fileName) + " (" + detail + ")");
}
