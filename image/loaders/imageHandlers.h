// The format handlers of the registry (OrxSharedImage) for files the system reads itself; the
// open road and the project manager install one of them before opening images.
#pragma once
#include <string>

class ImageData;

namespace orx {

// All four are ImageFormatHandler functions: they use only the file name, never throw, and
// refuse a file by returning null with the reason printed and in `refusal` (imageLoading.h).
// Every one refuses an image of 2^31 pixels or more with "Error: Image is too big to open.".

// Any RGB or RGB + mask file of the codec layer, through the response tables (FileImageLoader).
ImageData* fileImageHandler(const char* fileName, const unsigned char* header, int headerLength,
                            std::string& refusal);
// The same without tables into one full-size level (PlainImageLoader).
ImageData* plainImageHandler(const char* fileName, const unsigned char* header, int headerLength,
                            std::string& refusal);
// The system's log2 OpenEXR cache files (LogExrImageLoader).
ImageData* logExrImageHandler(const char* fileName, const unsigned char* header, int headerLength,
                            std::string& refusal);
// Camera raw files whose extension the "DCRAW" input format lists and that dcraw identifies,
// decoded with the current raw settings (RawImageLoader).
ImageData* rawImageHandler(const char* fileName, const unsigned char* header, int headerLength,
                            std::string& refusal);

}  // namespace orx
