// Profiles made for the colour tests: small ICC profiles of the kinds the profile list must
// tell apart, and the shared real profiles. Scratch folders and file bytes: imageTestFixture.h.
#pragma once
#include "image/colour/colourHandles.h"

#include <string>

namespace orx::test {

// A profile described only by lookup tables (no tone curves, no colorants) for
// `space` with `channels` device channels; Lab connection space, output class.
Profile createLutProfile(cmsColorSpaceSignature space, int channels);

// Writes the serialised profile to `path`; fails the test when it cannot.
void saveProfile(cmsHPROFILE profile, const std::string& path);

// The real profiles of the shared test material.
std::string realProfileDirectory(const char* folder);  // "colord" or "icc-profiles-free"

}  // namespace orx::test
