// Owning handles for Little CMS objects and the byte array that carries ICC profiles.
// Whoever receives one of these owns the object; `.get()` lends the raw handle to code
// that only uses it (a canvas's display lookup, an export), `.release()` hands it on.
#pragma once
#include <lcms2.h>

#include <memory>
#include <vector>

namespace orx {

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
struct ToneCurveFreer {
  void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};

using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;
using ToneCurve = std::unique_ptr<cmsToneCurve, ToneCurveFreer>;

// The bytes of a serialised ICC profile, as read from a file or embedded in an image.
using IccBytes = std::vector<unsigned char>;

}  // namespace orx
