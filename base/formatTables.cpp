/*
 * Holds the program-wide tables of input and output formats as constant maps keyed by short names.
 * The raw extensions are written once, as two macros that string-literal concatenation splices
 * into both the DCRAW entry and the All entry. The TIFF and integer channel strings shared by
 * several output entries are named once. Keys sort bytewise, so "TIFF 16" comes before "TIFF 8"
 * and "PNG 16" before "PPM 16".
 */
#include "base/formatTables.h"

namespace orx {

namespace {
// These comma-separated names fill the toolkit's brace glob. The list includes tif, so TIFF files
// also match the raw entry.
#define RAW_EXT "3fr,arw,crw,cr2,cs1,dcr,dng,erf,iiq,k25,kdc,mef,mrw,nef,nrw,orf,pef,raf,raw,rw2,rwl,srf,sr2,srw,tif"
// The same extensions as RAW_EXT, in the chooser's "*.ext;" form; the two lists have to be edited
// together.
#define RAW_FILTER                                                                           \
  "*.3fr;*.arw;*.crw;*.cr2;*.cs1;*.dcr;*.dng;*.erf;*.iiq;*.k25;*.kdc;*.mef;*.mrw;*.nef;*.nrw;" \
  "*.orf;*.pef;*.raf;*.raw;*.rw2;*.rwl;*.srf;*.sr2;*.srw;*.tif"
}  // namespace

// Each entry is description, filter, glob. "All" joins every other entry's patterns in the same
// order in both forms.
const std::map<std::string, InputFormat> inputFormats = {
    {"JPEG", {"Joint Photographics Expert Group", "(*.jpg;*.jpeg)", "*.{jpg,jpeg}"}},
    {"TIFF", {"Tagged Image File Format", "(*.tif;*.tiff)", "*.{tif,tiff}"}},
    {"DCRAW", {"RAW File Formats", "(" RAW_FILTER ")", "*.{" RAW_EXT "}"}},
    {"RGBE", {"Radiance RGBE", "(*.hdr;*.rgbe)", "*.{hdr,rgbe}"}},
    {"OpenEXR", {"Open EXR", "(*.exr)", "*.exr"}},
    {"All",
     {"All", "(*.jpg;*.jpeg;*.tif;*.tiff;" RAW_FILTER ";*.hdr;*.rgbe;*.exr)",
      "*.{jpg,jpeg,tif,tiff," RAW_EXT ",hdr,rgbe,exr}"}},
};

namespace {
// These point to string literals of static storage, so the map entries that hold them stay valid
// for the whole run.
constexpr const char* tifFilter = "(*.tif;*.tiff)";
constexpr const char* tifGlob = "*.{tif,tiff}";
constexpr const char* tifDescription = "Tagged Image File Format";
constexpr const char* u8 = "8 bits unsigned integer";
constexpr const char* u16 = "16 bits unsigned integer";
}  // namespace

// Fields in order: group, codec file type, description, pixel type, shown channel text, filter,
// glob, extension. Several keys share one group and differ only in pixel type, like the four TIFF
// entries.
const std::map<std::string, OutputFormat> outputFormats = {
    {"RGBE", {"RGBE", "HDR", "Radiance RGBE", "FLOAT", "floating point", "(*.hdr;*.rgbe)", "*.{hdr,rgbe}", ".hdr"}},
    {"OpenEXR", {"OpenEXR", "EXR", "Open EXR", "HALF", "floating point", "(*.exr)", "*.exr", ".exr"}},
    {"TIFF FP", {"TIFF", "TIFF", tifDescription, "FLOAT", "floating point", tifFilter, tifGlob, ".tif"}},
    {"TIFF 32", {"TIFF", "TIFF", tifDescription, "UINT32", "32 bits unsigned integer", tifFilter, tifGlob, ".tif"}},
    {"TIFF 16", {"TIFF", "TIFF", tifDescription, "UINT16", u16, tifFilter, tifGlob, ".tif"}},
    {"TIFF 8", {"TIFF", "TIFF", tifDescription, "UINT8", u8, tifFilter, tifGlob, ".tif"}},
    {"PNG 16", {"PNG", "PNG", "Portable Network Graphic", "UINT16", u16, "(*.png)", "*.png", ".png"}},
    {"PNG 8", {"PNG", "PNG", "Portable Network Graphic", "UINT8", u8, "(*.png)", "*.png", ".png"}},
    {"PPM 16", {"PPM", "PPM", "Portable Pixmap Format", "UINT16", u16, "(*.ppm)", "*.ppm", ".ppm"}},
    {"PPM 8", {"PPM", "PPM", "Portable Pixmap Format", "UINT8", u8, "(*.ppm)", "*.ppm", ".ppm"}},
    {"BMP", {"BMP", "BMP", "Windows Bitmap", "UINT8", u8, "(*.bmp)", "*.bmp", ".bmp"}},
    {"JPEG", {"JPEG", "JPEG", "Joint Photographics Expert Group", "UINT8", u8, "(*.jpg;*.jpeg)", "*.{jpg,jpeg}", ".jpg"}},
};

}  // namespace orx
