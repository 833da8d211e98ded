// The colour-management state that the whole program shares while a parameter set is
// current: input and display profiles, the display transform, the response tables, the
// input profile's ICC bytes and the input device's exposure range. Applying a set
// replaces all of it; the application owns one instance for the run and hands the
// transform, tables and range to the views, loaders and module panels.
#pragma once
#include "image/colour/ResponseTables.h"
#include "image/colour/colourHandles.h"

#include <string>
#include <vector>

namespace orx {

// The values of the current parameter set that colour management reads.
struct ColourSettings {
  enum class Trc { none, linear, file };  // the input "TRC" choice: "none", "(i) linear", a file

  int inputColourSpace = 1;        // index into iccProfiles(); 1 is "(i) sRGB G2.2"
  bool preserveEmbeddedProfile = true;
  bool rawInput = false;           // the input "File Format" is "DCRAW"
  int rawOutputColourSpace = 2;    // raw decoder's output space: 0 sRGB, 1 Adobe, 2 Wide, 3 ProPhoto
  int displayColourSpace = 1;      // index into iccProfiles()
  bool useSystemDisplayProfile = true;
  Trc trc = Trc::none;
  std::string trcPath;             // with Trc::file: "<TRC Files Directory>/<item label>"
  double minGreenResponse = 0.01;  // fractions of full scale, 0 to 1
  double maxGreenResponse = 0.9;
};

// Runs on the GUI thread. The transform and table addresses handed out stay valid until
// the next apply() (transform) or for the object's life (tables).
class ColourState {
 public:
  // Makes the state of `settings`:
  // - input profile: the listed input colour space; with "preserve embedded profile",
  //   the linear built-in of the raw decoder's output space for raw input, else the
  //   profile of embeddedProfileBytes when there are any and it is a matrix-shaper RGB
  //   profile; embeddedProfileBytes then hold the input profile's bytes;
  // - display profile: the screen's own when asked for and usable, else the listed one;
  // - display transform (createDisplayTransform), response tables from the input
  //   profile's curves or the TRC choice, and the exposure range from the green table.
  // A listed profile file that can no longer be opened is replaced by the built-in sRGB.
  // Returns the warnings to show the user, in order; usually none.
  std::vector<std::string> apply(const ColourSettings& settings);

  cmsHPROFILE inputProfile() const { return inputProfile_.get(); }
  cmsHPROFILE displayProfile() const { return displayProfile_.get(); }
  // Null before the first apply; deleted and replaced by every apply.
  cmsHTRANSFORM displayTransform() const { return displayTransform_.get(); }
  // displayChannelsMonotone of the display transform's profiles.
  bool displayTransformMonotone() const { return displayMonotone_; }
  ResponseTables& responseTables() { return tables_; }
  const ResponseTables& responseTables() const { return tables_; }
  ExposureRange exposureRange() const { return exposureRange_; }

  // The ICC bytes of the input profile, embedded by saving when the output device
  // preserves the input profile. The open road first puts the opened image's embedded
  // profile here (empty when it has none); apply() replaces them.
  IccBytes embeddedProfileBytes;

 private:
  void chooseInputProfile(const ColourSettings& settings, std::vector<std::string>& warnings);
  bool useEmbeddedProfile(std::vector<std::string>& warnings);
  void makeDisplayTransform(const ColourSettings& settings, std::vector<std::string>& warnings);
  void fillResponseTables(const ColourSettings& settings, std::vector<std::string>& warnings);

  Profile inputProfile_;
  Profile displayProfile_;
  Transform displayTransform_;
  bool displayMonotone_ = false;
  ResponseTables tables_;
  ExposureRange exposureRange_;
};

}  // namespace orx
