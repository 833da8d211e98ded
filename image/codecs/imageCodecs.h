// The codec facade: every image file the system reads or writes goes through these functions.
// "EXR" goes to the system's own OpenEXR codec (three HALF channels out, R, G, B as float in),
// "HDR" files are read by the system's strict RGBE reader, and every other format goes to vigra's
// codec layer, whose encoders and decoders are returned inside a guard.
//
// Shared rules: a decoder is positioned before the first scan line (call nextScanline, then
// currentScanlineOfBand); an encoder has its file name and the export settings applied and waits
// for size, bands and pixel type. Failures are std::exception only: vigra's ContractViolation
// from the layer itself, std::runtime_error naming the file otherwise, for instance a JPEG
// that ends early, a TIFF that libtiff reports damaged, or a damaged OpenEXR or RGBE file.
// A guarded decoder or encoder is used by one thread at a time; different ones may run at once.
#pragma once
#include <vigra/codec.hxx>

#include <memory>
#include <string>

namespace vigra {
class ImageExportInfo;
}

namespace orx {

class ImageImportInfo;

// The format is found from the file's first bytes, else from its extension.
std::unique_ptr<vigra::Decoder> decoder(const std::string& fileName);
std::unique_ptr<vigra::Decoder> decoder(const ImageImportInfo& info);

// The format is the settings' file type, else the one of the file name's extension; the
// settings' compression applies (for "EXR" one of the names above; for vigra's codecs as vigra
// reads it), and for vigra's codecs also resolution, position and ICC profile.
std::unique_ptr<vigra::Encoder> encoder(const vigra::ImageExportInfo& info);

// Sizes OpenEXR's global thread pool to orx::workerThreadCount() on the first call only, so
// that every OpenEXR file is read and written with the same pool. The functions here call it;
// code that opens OpenEXR files itself calls it first.
void startExrThreads();

// Whether files of `fileType` ("EXR", "TIFF", ...) hold images of `bands` bands.
bool isBandNumberSupported(const std::string& fileType, int bands);

}  // namespace orx
