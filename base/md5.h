// MD5 digests that name the per-image cache files.
#pragma once
#include <string>

namespace orx {
// The RFC 1321 digest of all bytes of `bytes`, as 32 upper-case hexadecimal digits.
std::string md5Hex(const std::string& bytes);
}  // namespace orx
