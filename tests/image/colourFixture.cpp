/*
 * Builds ICC test profiles with Little CMS. createLutProfile gives an output-class profile whose
 * only transforms are flat CLUT pipelines in both directions, with no tone curves. saveProfile
 * writes any profile to a file through serializeProfile, and realProfileDirectory names the shared
 * folders of real profiles.
 */
#include "tests/image/colourFixture.h"

#include "image/colour/iccProfiles.h"
#include "tests/image/imageTestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace orx::test {

namespace {

// A CLUT stage of two grid points per input whose outputs are all mid-grey values.
cmsStage* flatClut(int inputs, int outputs) {
  // Two grid points per input give 2^inputs nodes, each holding `outputs` values: 3 inputs and 3
  // outputs make 8 * 3 = 24 entries.
  const int cells = (1 << inputs) * outputs;
  std::vector<cmsUInt16Number> table(std::size_t(cells), 0x8000);
  return cmsStageAllocCLut16bit(nullptr, 2, cmsUInt32Number(inputs), cmsUInt32Number(outputs),
                                table.data());
}

void writeLut(cmsHPROFILE profile, cmsTagSignature tag, int inputs, int outputs) {
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), cmsUInt32Number(outputs));
  cmsPipelineInsertStage(lut, cmsAT_BEGIN, flatClut(inputs, outputs));
  // cmsWriteTag stores its own copy of the pipeline, so the pipeline is freed here.
  cmsWriteTag(profile, tag, lut);
  cmsPipelineFree(lut);
}

}  // namespace

Profile createLutProfile(cmsColorSpaceSignature space, int channels) {
  Profile profile(cmsCreateProfilePlaceholder(nullptr));
  cmsSetProfileVersion(profile.get(), 2.1);
  cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
  cmsSetColorSpace(profile.get(), space);
  cmsSetPCS(profile.get(), cmsSigLabData);
  cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
  writeLut(profile.get(), cmsSigAToB0Tag, channels, 3);
  writeLut(profile.get(), cmsSigBToA0Tag, 3, channels);
  return profile;
}

void saveProfile(cmsHPROFILE profile, const std::string& path) {
  IccBytes bytes;
  ASSERT_TRUE(serializeProfile(profile, bytes)) << path;
  orxtest::writeBytes(path, bytes);
}

std::string realProfileDirectory(const char* folder) {
  return orxtest::testData(std::string("icc/") + folder);
}

}  // namespace orx::test
