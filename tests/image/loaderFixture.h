// Helpers of the loader tests: the toolkit's thread support that background tasks need, opening
// a file with one handler installed, small files written through the codec facade, and the
// pixels of a loaded image.
#pragma once
#include "image/model/Image.h"
#include "image/model/OrxSharedImage.h"

#include <string>
#include <vector>

namespace orxtest {

// Turns on the toolkit's thread support once, as the application does at start.
void initLoading();

// Opens `fileName` with `handler` as the only handler; OrxException passes through.
orx::Image openWith(ImageFormatHandler handler, const std::string& fileName);
// The message of the OrxException that opening raises; "" when the file opens.
std::string openFailure(ImageFormatHandler handler, const std::string& fileName);

// Writes a width x height image of `bands` bands through the codec facade; `samples` are row by
// row, band after band within a pixel, converted to `pixelType` ("UINT8", ..., "DOUBLE").
void writeImage(const std::string& fileName, int width, int height, int bands,
                const std::string& pixelType, const std::vector<double>& samples);

// Channel c of pixel (x, y) of the base window, as float.
float basePixel(const orx::Image& image, int x, int y, int c);

}  // namespace orxtest
