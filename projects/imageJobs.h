// The two background jobs of a tab: making the thumbnail files of its images and reading
// their full metadata. A job holds no row or table: the GUI thread hands it a snapshot, the
// job worker writes files into the tab's folder and makes new images and texts, and posts
// them back; the GUI thread takes them into the tables and rows that still hold the images.
#pragma once
#include <string>
#include <vector>

#include "image/colour/colourHandles.h"
#include "image/model/Image.h"

class ImageData;
class OrxProjectBrowser;

namespace orx {

// Rules of the functions below: they run on any thread, touch no widget or table, and
// report a failure as false with a message naming the file. Thumbnail pixels are log2 of
// linear values with the brightest green at log2(65535).

// What the thumbnail job needs of a project's parameter set, copied on the GUI thread.
struct ThumbnailColour {
  std::string inputFormat;   // a key of orx::inputFormats: "JPEG", "DCRAW", ...
  IccBytes inputProfile;     // the set's input colour space
  IccBytes displayProfile;   // the set's display colour space
  bool linearInput = false;  // the input TRC is "(i) linear"
};

struct ThumbnailSize {
  int width = 0;
  int height = 0;
};

// The longer side becomes 160 and the other follows in integer arithmetic, but never below
// 2 pixels, which a thumbnail needs to be read back (a 4000 x 10 source gives 160 x 2).
ThumbnailSize thumbnailSize(int width, int height);
// Whether a thumbnail file of that size can be one the thumbnail job kept: 2 to 160 pixels
// a side (a small source gives a thumbnail of its own size).
bool isThumbnailSize(int width, int height);

// The display transform of the thumbnails made by decoding: 16-bit RGB to 16-bit RGB,
// relative colorimetric, without precalculation; with linearInput the input profile's
// curves count as identity. Null (with `message`) when a profile is unusable.
Transform thumbnailTransform(const ThumbnailColour& colour, std::string& message);

// Writes the thumbnail of the image file `source` to `target` as a JPEG file: JPEG sources
// (input format "JPEG") are reduced as they are, at most to their own size; "DCRAW" sources
// give the camera's embedded preview, taken in memory; any other file is decoded at the
// thumbnail's size and converted through `transform` (needed for these only). On failure
// no file is left at `target`.
bool writeThumbnail(const std::string& source, const ThumbnailColour& colour,
                    cmsHTRANSFORM transform, const std::string& target, std::string& message);

// Reads a thumbnail file back into a new image: a pyramid placed for its size as the plain
// loader places it, whose base level holds its pixels as halves, at most 65504. Sides below
// 2 pixels are refused.
bool readThumbnail(const std::string& path, Image& picture, std::string& message);

// What the thumbnail job makes for one row of a tab: the paths are each path of the tab at
// most once over all rows.
struct ThumbnailRowJob {
  std::string project;
  ThumbnailColour colour;
  std::vector<std::string> paths;
};

// The two background jobs of a tab (GUI thread). Each takes a snapshot of the tab (its
// generation and folder) and runs on the main loop's job worker; what it makes is taken into
// the tab's images table and rows on the GUI thread while the tab's generation holds, and
// the browser's signal_tables_changed follows a change of the table.
// Job 1, row by row: each row inactive while its thumbnails are made into private files of
// the tab's folder, which the GUI thread renames into place.
void queueThumbnailJob(OrxProjectBrowser& browser, std::vector<ThumbnailRowJob> rows);
// Job 2: the full metadata batch over `paths`, each file named as in `names` (one per
// path: the name its record gives), parsed into the rows' thumbnails.
void queueMetadataJob(OrxProjectBrowser& browser, std::vector<std::string> paths,
                      std::vector<std::string> names);

// The metadata fields of an image that the parser fills (imageMetadata.h).
struct ImageMetadata {
  float lightValue = 0;
  std::string whiteBalance;
  float redBalance = 1, blueBalance = 1;
  int orientation = 1;
  float xResolution = 0, yResolution = 0;
  std::string exifText;
  std::string infoText;
};
// The fields of a metadata file, parsed into a fresh image's data.
ImageMetadata readImageMetadata(const std::string& path);
// Copies the fields into `image` (GUI thread when a widget shows them).
void applyImageMetadata(const ImageMetadata& metadata, ImageData& image);
// The fields that `image` holds.
ImageMetadata imageMetadataOf(const ImageData& image);

}  // namespace orx
