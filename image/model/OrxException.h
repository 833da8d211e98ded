// The system's one exception type: opening an image by path raises it with a text for the user.
#pragma once
#include <exception>
#include <string>

class OrxException : public std::exception {
 public:
  explicit OrxException(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }

 private:
  std::string message;
};
