// What opening an image by path raises, with a text for the user. Failures inside the image
// and engine layers are std::runtime_error carrying a message that names the file or the call;
// the registry passes their text on in this type, which belongs to the same family.
#pragma once
#include <stdexcept>
#include <string>

class OrxException : public std::runtime_error {
 public:
  explicit OrxException(const std::string& message) : std::runtime_error(message) {}
};
