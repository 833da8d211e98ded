// The device list and filter text of the open chooser, the device an extension picks and
// the orientation tables.
#include "app/inputDevices.h"

#include <gtest/gtest.h>

using namespace orx;

namespace {

// Four sets, each a name and a type; the position of a set in this list is the index that a device
// built from it carries, and only "MyCam" shares its type with another set.
const std::vector<InputSet> sets = {{"Generic JPEG", "JPEG"},
                                    {"MyCam", "JPEG"},
                                    {"Generic TIFF", "TIFF"},
                                    {"Generic DCRAW", "DCRAW"}};

// The same raw extensions twice: as the semicolon patterns of a chooser label and as the comma
// list of the brace glob after the tab.
const std::string rawPatterns =
    "*.3fr;*.arw;*.crw;*.cr2;*.cs1;*.dcr;*.dng;*.erf;*.iiq;*.k25;*.kdc;*.mef;*.mrw;*.nef;*.nrw;"
    "*.orf;*.pef;*.raf;*.raw;*.rw2;*.rwl;*.srf;*.sr2;*.srw";
const std::string rawGlob =
    "3fr,arw,crw,cr2,cs1,dcr,dng,erf,iiq,k25,kdc,mef,mrw,nef,nrw,orf,pef,raf,raw,rw2,rwl,srf,sr2,srw";

// The chooser's last line, expected identically in all four cases: MyCam adds no second jpg to it,
// and it ends with a second *.tif and the hdr, rgbe and exr patterns whatever rawInTif is.
std::string allLine() {
  return "All (*.jpg;*.jpeg;*.tif;*.tiff;" + rawPatterns +
         ";*.tif;*.hdr;*.rgbe;*.exr)\t*.{jpg,jpeg,tif,tiff," + rawGlob + ",tif,hdr,rgbe,exr}\n";
}

TEST(InputDevices, FilterTextFollowsTheCustomAndRawTiffSwitches) {
  const std::string jpeg = "Generic JPEG (*.jpg;*.jpeg)\t*.{jpg,jpeg}\n";
  const std::string myCam = "MyCam (*.jpg;*.jpeg)\t*.{jpg,jpeg}\n";
  const std::string tiff = "Generic TIFF (*.tif;*.tiff)\t*.{tif,tiff}\n";
  const std::string rawNoTif = "Generic DCRAW (" + rawPatterns + ")\t*.{" + rawGlob + "}\n";
  // With rawInTif set, the raw device also lists tif, last in both the label and the glob.
  const std::string rawTif =
      "Generic DCRAW (" + rawPatterns + ";*.tif)\t*.{" + rawGlob + ",tif}\n";
  const struct {
    bool custom, rawInTif;
    std::string text;
    std::vector<int> indices;
  } cases[] = {
      {false, false, jpeg + tiff + rawNoTif + allLine(), {0, 2, 3}},
      {false, true, jpeg + tiff + rawTif + allLine(), {0, 2, 3}},
      {true, false, jpeg + myCam + tiff + rawNoTif + allLine(), {0, 1, 2, 3}},
      {true, true, jpeg + myCam + tiff + rawTif + allLine(), {0, 1, 2, 3}},
  };
  // With custom off, MyCam is left out but the others keep their set positions, so the indices
  // read 0, 2, 3 and not 0, 1, 2.
  for (const auto& c : cases) {
    const std::vector<InputDevice> devices = inputDevices(sets, c.custom, c.rawInTif);
    EXPECT_EQ(chooserFilterText(devices), c.text) << c.custom << c.rawInTif;
    std::vector<int> indices;
    for (const InputDevice& d : devices) indices.push_back(d.index);
    EXPECT_EQ(indices, c.indices);
  }
}

TEST(InputDevices, AnExtensionPicksTheFirstDeviceListingItAsAWholePattern) {
  // MyCam is listed here, so jpg matches devices 0 and 1 and must pick 0; tif matches only the
  // TIFF device because rawInTif is off.
  const std::vector<InputDevice> devices = inputDevices(sets, true, false);
  const struct {
    const char* path;
    int device;  // -1: none
  } cases[] = {
      {"/a/photo.jpg", 0},      {"/a/PHOTO.JPEG", 0},   {"/a/photo.TIF", 2},
      {"/a/photo.tiff", 2},     {"/a/IMG_1.CR2", 3},    {"/a/photo.ti", -1},
      {"/a/photo.f", -1},       {"/a/photo.jp", -1},    {"/a/photo.pg", -1},
      {"/a/photo.jpg.txt", -1}, {"/a/noextension", -1}, {"/a.b/noextension", -1},
      {"/a/photo.", -1},        {"/a/photo.exr", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(deviceForExtension(devices, fileExtension(c.path)), c.device) << c.path;
  EXPECT_EQ(deviceNamed(devices, "Generic TIFF"), 2);
  EXPECT_EQ(deviceNamed(inputDevices(sets, false, false), "MyCam"), -1);
}

TEST(InputDevices, OrientationTablesComposeLikeTurnsAndFlips) {
  // Codes 1 to 8; the first argument selects the step: 0 a clockwise turn, 1 a counterclockwise
  // turn, 2 a half turn, 3 and 4 flips.
  for (int old = 1; old <= 8; ++old) {
    int turned = old;
    for (int i = 0; i < 4; ++i) turned = turnedOrientation(0, turned);
    EXPECT_EQ(turned, old) << "four clockwise turns of " << old;
    EXPECT_EQ(turnedOrientation(1, turnedOrientation(0, old)), old) << "cw, ccw of " << old;
    EXPECT_EQ(turnedOrientation(3, turnedOrientation(3, old)), old) << "two flips of " << old;
    EXPECT_EQ(turnedOrientation(4, turnedOrientation(4, old)), old) << "two flips of " << old;
    EXPECT_EQ(turnedOrientation(2, old), turnedOrientation(0, turnedOrientation(0, old)))
        << "half turn of " << old;
  }
  EXPECT_EQ(turnedOrientation(0, 1), 6);
  EXPECT_EQ(turnedOrientation(0, 0), 6);  // an invalid code counts as 1
  // An out-of-range 9 is expected to give 4 under flip 4.
  EXPECT_EQ(turnedOrientation(4, 9), 4);
}

}  // namespace
