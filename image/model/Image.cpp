/*
 * Each handle holds one reference on its registry entry, taken by addRef and given back by
 * release, and caches the entry's data pointer.
 */
#include "image/model/Image.h"

#include "image/model/OrxSharedImage.h"

orx::Image::Image() : shared(OrxSharedImage::createEmpty()), data(shared->data) {}

orx::Image::Image(const std::string& fileName)
    : shared(OrxSharedImage::get(fileName)), data(shared->data) {}

orx::Image::Image(const std::string& fileName, ImageFormatHandler handler)
    : shared(OrxSharedImage::get(fileName, handler)), data(shared->data) {}

orx::Image::Image(const Image& other) : shared(other.shared->addRef()), data(other.data) {}

orx::Image& orx::Image::operator=(const Image& other) {
  if (&other != this) {
    // The new reference is taken before the old one is released. Assigning a handle that shares
    // the same entry therefore never drops its count to zero in between.
    OrxSharedImage* previous = shared;
    shared = other.shared->addRef();
    data = other.data;
    previous->release();
  }
  return *this;
}

orx::Image::~Image() { shared->release(); }

const std::string& orx::Image::fileName() const { return shared->name; }
