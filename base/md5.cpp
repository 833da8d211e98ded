/*
 * Hashes the bytes with OpenSSL's one-shot EVP digest and spells each digest byte as two
 * upper-case hexadecimal digits.
 */
#include "base/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

std::string orx::md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr))
    throw std::runtime_error("orx::md5Hex(): the MD5 digest is not available");
  static const char hex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first, so the byte 0xA7 becomes "A7".
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}
