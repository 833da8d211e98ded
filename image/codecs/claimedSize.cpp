/*
 * Checks a header's claimed size against the openable limits and builds the refusals. Each refusal
 * is a std::runtime_error whose translated sentence names the file and ends with the claimed size
 * in parentheses.
 */
#include "image/codecs/claimedSize.h"

#include <stdexcept>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "image/codecs/codecErrors.h"

// Example: 32768 x 32768 is exactly 2^30 pixels and passes, while 300000 x 10 is refused for its
// side alone.
bool orx::isClaimOpenable(std::uint64_t width, std::uint64_t height) {
  return width * height <= maxOpenablePixels && width <= maxOpenableSide &&
         height <= maxOpenableSide;
}

void orx::checkClaimedSize(const std::string& fileName, std::uint64_t width,
                           std::uint64_t height) {
  // Built first, so both refusals carry it, e.g. " (300000 x 10 pixels)".
  const std::string size = " (" + std::to_string(width) + " x " + std::to_string(height) +
                           _(" pixels") + ")";
  // The pixel count is tested before the sides, so a claim over both limits gets the gigapixel
  // message.
  if (width * height > maxOpenablePixels)
    throw std::runtime_error(
        fileMessage(N_("\"%s\" cannot be opened: its header claims more than a gigapixel."),
                    fileName) +
        size);
  static_assert(maxOpenableSide == 262144, "the message names the longest side");
  if (width > maxOpenableSide || height > maxOpenableSide)
    throw std::runtime_error(
        fileMessage(N_("\"%s\" cannot be opened: its header claims a side longer than 262144 "
                       "pixels."),
                    fileName) +
        size);
}

// An empty part selects the sentence about the whole file.
void orx::refuseClaimBeyondFile(const std::string& fileName, std::uint64_t width,
                                std::uint64_t height, std::uint64_t bytes) {
  refuseClaimBeyondFile(fileName, "", width, height, bytes);
}

void orx::refuseClaimBeyondFile(const std::string& fileName, const std::string& part,
                                std::uint64_t width, std::uint64_t height, std::uint64_t bytes) {
  // The part sentence has two "%s", more than fileMessage replaces, so it goes through
  // formatMessage with the format translated first.
  const std::string sentence =
      part.empty()
          ? fileMessage(N_("\"%s\" is damaged: its header claims more pixels than the file can "
                           "hold."),
                        fileName)
          : formatMessage(_("\"%s\" is damaged: the header of its part %s claims more pixels "
                            "than the file can hold."),
                          fileName, part);
  // Example: " (40000 x 30000 pixels in 1048576 bytes)".
  throw std::runtime_error(sentence + " (" + std::to_string(width) + " x " +
                           std::to_string(height) + _(" pixels in ") + std::to_string(bytes) +
                           _(" bytes") + ")");
}
