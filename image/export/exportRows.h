// The row steps that every export of log2 pixels shares: settling the encoder's pixel type,
// turning log2 pixels into output values, clamping and rounding them for the file's sample
// type, and handing each row to the encoder band by band. The writers stream: a few rows are
// all they hold besides the encoder's own buffers.
#pragma once
#include "image/model/OrientedImageView.h"

#include <Imath/half.h>
#include <lcms2.h>
#include <vigra/codec.hxx>
#include <vigra/rgbvalue.hxx>

#include <cstdint>
#include <string>
#include <vector>

namespace orx {

struct ColourTransformInfo;

// Raises vigra's precondition violation when the encoder's file type takes no three bands.
void requireThreeBands(vigra::Encoder& encoder);

// Prepares `encoder` for three bands of `pixelType`, negotiated against `sourceType` by the
// fixed ranking (pixelTypes.h); an empty name becomes the source type. Returns whether the
// output is narrowed. Raises vigra's precondition violation when the file type takes no three
// bands, or when the name is outside the ranking or has no writer ("BILEVEL", "INT8").
bool settleExportPixelType(vigra::Encoder& encoder, const char* sourceType, std::string& pixelType);

// Gives the encoder the image size and three bands and finalizes its settings. Raises vigra's
// precondition violation for an empty image, before the encoder is touched.
void beginRows(vigra::Encoder& encoder, int width, int height);

// Multiplier from linear light to output values: 1 / fullScale in single precision, times
// `maximum` (double, rounded to single) when narrowing.
float exportFactor(float fullScale, bool narrowing, double maximum);

// 2 to the power of a log2 half in single precision: std::exp2(float(value)), bit for bit, for
// every one of the 65536 bit patterns (not a number and infinities included).
float exp2OfHalf(half value);

// Widens displayed row y of the walk starting at `begin` into `row` (width pixels).
void readOrientedRow(const OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int width,
                     vigra::RGBValue<float>* row);

// Copies displayed rows y to y + count - 1 of the walk starting at `begin` into `rows`, one
// after the other, `width` pixels each. Where the walk steps by whole stored pixels, the
// stored buffer is read along its own rows, which displayed rows cross in orientations 5 to
// 8: reading those a row at a time would meet a new cache line and page at every pixel.
void turnRows(const OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int count,
              int width, vigra::RGBValue<half>* rows);

// readOrientedRow with each channel turned into linear light by exp2OfHalf.
void readLinearRow(const OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int width,
                   vigra::RGBValue<float>* row);

// The output value of transformed value v: v times `factor` in double, rounded to single.
inline float scaledOutput(float v, float factor) { return float(double(v) * double(factor)); }

// Turns linear pixels into output values in place: the colour transform (one pass for the row),
// then scaledOutput of each channel.
void transformRow(vigra::RGBValue<float>* row, int width, const ColourTransformInfo& colour,
                  float factor);

// Turns log2 pixels into output values in place: 2 to the power of each channel (single
// precision), then transformRow.
void exposeRow(vigra::RGBValue<float>* row, int width, const ColourTransformInfo& colour,
               float factor);

// The sample of type T that holds output value v. Integers: clamped to the type's range and
// rounded to the nearest, halves away from zero (in double precision); a value that is not a
// number gives 0. half: v when below 65504, else 65504 (also for not a number), no lower limit.
// float: v. double: v widened. Instantiated for the eight types of sampleTypes.h.
template <class T>
T exportSample(float value);

// Stores the row into the encoder's current scan line, band 0, 1, 2 in turn, each value as
// exportSample<T> and `getOffset()` samples apart, then moves the encoder to the next scan line.
template <class T>
void writeRowBands(vigra::Encoder& encoder, const vigra::RGBValue<float>* row, int width);

// The same with `width` pixels of samples already made, interleaved R, G, B.
template <class T>
void writeRowSamples(vigra::Encoder& encoder, const T* samples, int width);

// When the colour is not floatingPoint, every step before the 16-bit transform is a function
// of one half's bits, and every step after it a function of one 16-bit transform output: the
// two tables give, with no float work per pixel, the very samples that readLinearRow,
// transformRow and exportSample<T> give.
template <class T>
struct SampleTables {
  std::vector<cmsUInt16Number> input;  // by half bits: the transform's input sample
  std::vector<T> output;               // by transform output: the file's sample
  // With a transform that works on each channel alone: the file's sample straight from the
  // half's bits, channel c at c * 65536 + bits; empty otherwise.
  std::vector<T> direct;
  // Distinct for every set of tables made in the process, so that the transformed pixels a
  // thread keeps for tableRow never outlive the transform they came from.
  std::uint64_t generation = 0;
};

// The tables of `colour` (not floatingPoint) and `factor` (as for transformRow), for one of the
// eight sample types of sampleTypes.h.
template <class T>
SampleTables<T> sampleTables(const ColourTransformInfo& colour, float factor);

// Displayed row y of the walk from `begin` straight to `width` interleaved samples of T at
// `samples`, through `tables` and `colour`'s transform. Any thread; its scratch rows and the
// transformed pixels it met lately are the thread's own and kept for its next row, so that a
// colour met again skips the transform (with the same result). With the tables' direct part
// each sample is one look-up and the transform is not run.
template <class T>
void tableRow(const OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int width,
              const ColourTransformInfo& colour, const SampleTables<T>& tables, T* samples);

}  // namespace orx
