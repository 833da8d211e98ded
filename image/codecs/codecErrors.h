// Failures of the codec layer become std::runtime_error texts that name the file and say what is
// wrong with it, whatever the library underneath raised.
#pragma once
#include <string>

namespace orx {

// `path` in double quotes, as messages name a file.
std::string quoted(const std::string& path);

// `format` with its one "%s" replaced by `fileName`; the format is translated first.
std::string fileMessage(const char* format, const std::string& fileName);
[[noreturn]] void throwFileError(const char* format, const std::string& fileName);
// Appends a library's own explanation, such as OpenEXR's, to the message.
[[noreturn]] void throwFileError(const char* format, const std::string& fileName,
                                 const std::string& detail);

}  // namespace orx
