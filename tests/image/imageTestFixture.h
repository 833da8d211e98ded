// Shared helpers of the image tests: the shared test material, scratch folders, raw bytes of
// files, and every sample of a decoder as doubles.
#pragma once
#include <vigra/codec.hxx>

#include <string>
#include <vector>

namespace orxtest {

// A file of the shared test material, e.g. testData("hdr/Desk.exr").
std::string testData(const std::string& relative);

// A new empty folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
  const std::string& folder() const { return path; }

 private:
  std::string path;
};

// The whole file as text or as bytes (std::vector<unsigned char>, e.g. an ICC profile); raises
// std::runtime_error when it cannot be read or written.
template <class Bytes = std::string>
Bytes readBytes(const std::string& fileName);
void writeBytes(const std::string& fileName, const std::string& bytes);
void writeBytes(const std::string& fileName, const std::vector<unsigned char>& bytes);

// Every sample of the decoder's image, row by row, band after band within a row
// (index (y * width + x) * bands + b), whatever its pixel type. Closes the decoder.
std::vector<double> readAllSamples(vigra::Decoder& decoder);

}  // namespace orxtest
