// The largest image a file's header may claim, checked before anything of the image is
// allocated, by the loaders and, for formats whose library would allocate on the header
// alone, by the codec facade before it hands the file over.
#pragma once
#include <cstdint>
#include <string>

namespace orx {

// A claim beyond a gigapixel is far more often damage than a photograph.
inline constexpr std::uint64_t maxOpenablePixels = std::uint64_t(1) << 30;
// The preview pyramid's placement tables of one side grow with that side whatever the
// other: a line of half a gigapixel would keep the loader busy for minutes and gigabytes.
inline constexpr std::uint64_t maxOpenableSide = std::uint64_t(1) << 18;

// Whether `width` x `height` holds at most maxOpenablePixels, no side longer than
// maxOpenableSide.
bool isClaimOpenable(std::uint64_t width, std::uint64_t height);
// Raises std::runtime_error naming `fileName` and the size unless isClaimOpenable.
void checkClaimedSize(const std::string& fileName, std::uint64_t width, std::uint64_t height);

// Raises std::runtime_error naming `fileName`, the size and the file's `bytes`: its header
// claims more pixels than a file of that length can hold, which is damage.
[[noreturn]] void refuseClaimBeyondFile(const std::string& fileName, std::uint64_t width,
                                        std::uint64_t height, std::uint64_t bytes);
// The same for one part of a file of several (OpenEXR's), `part` naming it ("2 \"beauty\""),
// and `width` x `height` being that part's claim; an empty `part` says it of the file.
[[noreturn]] void refuseClaimBeyondFile(const std::string& fileName, const std::string& part,
                                        std::uint64_t width, std::uint64_t height,
                                        std::uint64_t bytes);

}  // namespace orx
