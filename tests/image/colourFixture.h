// Profiles and files made for the colour tests: small ICC profiles of the kinds the
// profile list must tell apart, a scratch folder, and the shared real profiles.
#pragma once
#include "colourHandles.h"

#include <string>

namespace orx::test {

// A profile described only by lookup tables (no tone curves, no colorants) for
// `space` with `channels` device channels; Lab connection space, output class.
Profile createLutProfile(cmsColorSpaceSignature space, int channels);

// Writes the serialised profile to `path`; fails the test when it cannot.
void saveProfile(cmsHPROFILE profile, const std::string& path);
void writeBytes(const std::string& path, const IccBytes& bytes);
IccBytes readBytes(const std::string& path);  // the whole file; empty when unreadable

// The real profiles of the shared test material.
std::string realProfileDirectory(const char* folder);  // "colord" or "icc-profiles-free"

// A fresh folder below the system's temporary folder, removed with its files at the end.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace orx::test
