/*
 * FNV-1a: each byte is XORed into the value, which is then multiplied by the 64-bit FNV prime; Hex
 * prints 16 zero-padded digits.
 */
#include "tools/ContentHash.h"

#include <cstdio>

namespace velmora {

void TContentHash::Add(std::string_view bytes) {
  for (const char c : bytes) {
    value_ ^= static_cast<unsigned char>(c);
    value_ *= 0x100000001b3ULL;
  }
}

std::string TContentHash::Hex() const {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value_));
  return text;
}

}  // namespace velmora
