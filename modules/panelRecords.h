// The alignment and HDR-creation panels filled into their records and from them
// (engine/records/blendingRecords.h). GUI thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/records/blendingRecords.h"

class ORXAlignerUI;
class ORXExposerUI;

namespace orx {

// The shown mode and one Tripod layer per image of `images` that has a row, in that order,
// from the first row of that image.
AlignerRecord alignerRecord(ORXAlignerUI& aligner, const std::vector<std::string>& images);
// The shown mode, then the Tripod layers paired with the rows by position in `images`.
void applyAlignerRecord(ORXAlignerUI& aligner, const AlignerRecord& record,
                        const std::vector<std::string>& images);

// The shown mode and every mode's section; each layer carries its row's image as "Path".
// The Average and Separation exposure is left out while the panel has no rows: it could not
// offer "Exif", so the images decide when the project opens.
ExposerRecord exposerRecord(ORXExposerUI& exposer);
// The shown mode, then the Average, Separation and Creative sections. A section's layers pair
// with the rows by "Path" when one layer's path is a row's image, else by position below
// `imageCount`.
void applyExposerRecord(ORXExposerUI& exposer, const ExposerRecord& record,
                        std::size_t imageCount);

}  // namespace orx
