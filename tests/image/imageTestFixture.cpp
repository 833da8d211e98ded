/*
 * Builds paths into the shared test material, makes throwaway folders, moves whole files in and
 * out as bytes, and flattens a vigra decoder's image into doubles. readAllSamples walks the
 * decoder's scanlines in order and, from the decoder's pixel-type string, picks the appendRow
 * instantiation that copies each band into place. The ScratchFolder constructor creates the folder
 * on disk and the destructor deletes it with everything inside. readBytes is instantiated here
 * only for std::string and std::vector<unsigned char>.
 */
#include "tests/image/imageTestFixture.h"

#include <Imath/half.h>
#include <vigra/sized_int.hxx>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Appends one scanline after the rows already in out. Each band is read through its own pointer,
// which steps by the decoder's offset, so band b of pixel x lands at start + x * bands + b. For
// example, with 2 pixels of 3 bands the row is stored as R0 G0 B0 R1 G1 B1.
template <class T>
void appendRow(vigra::Decoder& d, std::vector<double>& out) {
  const unsigned w = d.getWidth(), bands = d.getNumBands(), offset = d.getOffset();
  const std::size_t start = out.size();
  out.resize(start + std::size_t(w) * bands);
  for (unsigned b = 0; b < bands; ++b) {
    const T* s = static_cast<const T*>(d.currentScanlineOfBand(b));
    for (unsigned x = 0; x < w; ++x, s += offset) out[start + std::size_t(x) * bands + b] = double(*s);
  }
}

}  // namespace

std::string orxtest::testData(const std::string& relative) {
  return std::string(ORX_TESTDATA_DIR) + "/" + relative;
}

orxtest::ScratchFolder::ScratchFolder() {
  // mkdtemp overwrites the trailing XXXXXX in place and creates the folder, so the edited string
  // becomes the path; it needs a writable buffer, hence pattern.data().
  std::string pattern = (std::filesystem::temp_directory_path() / "orximageXXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path = pattern;
}

orxtest::ScratchFolder::~ScratchFolder() {
  std::error_code ignored;  // a folder that cannot be removed must not fail the test run
  std::filesystem::remove_all(path, ignored);
}

template <class Bytes>
Bytes orxtest::readBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + fileName);
  // Reads the whole stream into a string first, then copies it into whichever byte container was
  // asked for.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Bytes(bytes.begin(), bytes.end());
}
// Other Bytes types have no definition and fail at link time.
template std::string orxtest::readBytes<std::string>(const std::string&);
template std::vector<unsigned char> orxtest::readBytes<std::vector<unsigned char>>(
    const std::string&);

void orxtest::writeBytes(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Closing before the check means a failed flush of buffered bytes also sets the fail state and
  // raises.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + fileName);
}

void orxtest::writeBytes(const std::string& fileName, const std::vector<unsigned char>& bytes) {
  writeBytes(fileName, std::string(bytes.begin(), bytes.end()));
}

std::vector<double> orxtest::readAllSamples(vigra::Decoder& d) {
  std::vector<double> out;
  const std::string type = d.getPixelType();
  for (unsigned y = 0; y < d.getHeight(); ++y) {
    // The decoder exposes a row only after nextScanline, so it is called before every row, the
    // first one included.
    d.nextScanline();
    // The type is fixed for the file, so an unlisted type throws on the first row, before anything
    // is appended.
    if (type == "UINT8") appendRow<vigra::UInt8>(d, out);
    else if (type == "INT16") appendRow<vigra::Int16>(d, out);
    else if (type == "UINT16") appendRow<vigra::UInt16>(d, out);
    else if (type == "INT32") appendRow<vigra::Int32>(d, out);
    else if (type == "UINT32") appendRow<vigra::UInt32>(d, out);
    else if (type == "HALF") appendRow<half>(d, out);
    else if (type == "FLOAT") appendRow<float>(d, out);
    else if (type == "DOUBLE") appendRow<double>(d, out);
    else throw std::runtime_error("unexpected pixel type " + type);
  }
  d.close();
  return out;
}
