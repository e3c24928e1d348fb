#pragma once
// A 64-bit FNV-1a hash as 16 hexadecimal digits: a batch's entries and its
// outputs' first and last bytes are known by it. Not a cryptographic hash:
// it tells an edited entry or a changed file from the one recorded, nothing
// more.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

class TContentHash {
 public:
  void Add(std::string_view bytes);
  std::string Hex() const;

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace velmora
