// The order in which the module panels list the images of a series: darkest first, so that
// the rows of every panel line up and the first row is the alignment's reference.
#pragma once
#include <vector>

#include "image/model/Image.h"

namespace orx {

// By the negated light value when every image has one, else by the mean of the green
// histogram, so that one kind of key orders the whole list. Equal light values (one camera's
// tags copied onto every frame) by the mean, which tells what the frames show; then by file
// name.
std::vector<Image> darkestFirst(const std::vector<Image>& images);

}  // namespace orx
