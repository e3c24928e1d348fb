/*
 * Collects the SPS and PPS ids that an H.264 setup block declares, and finds an id from 1 to 31
 * that neither uses. The block is read first as an avcC record. If that parse fails, it is read as
 * NAL units after start codes. Each unit loses its emulation-prevention bytes before its
 * Exp-Golomb id is read from the start of its payload.
 */
#include "merge/ParameterSetIds.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Reads Exp-Golomb codes from a NAL unit's payload (emulation prevention
// bytes taken out).
class TBitReader {
 public:
  explicit TBitReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int Bit() {
    // Past the last byte it returns -1, which ends any code being read.
    if (position_ >= bytes_.size() * 8) return -1;
    const int bit = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return bit;
  }
  // May move past the end, after which Bit returns -1.
  void Skip(std::size_t bits) { position_ += bits; }
  // ue(v); -1 when the data ends first.
  int Unsigned() {
    // Counts leading zeros, then reads that many bits after the 1 and subtracts one. For bits
    // 00101: two zeros, value 1→10→101 = 5, result 4.
    int zeros = 0;
    int bit = 0;
    while ((bit = Bit()) == 0)
      if (++zeros > 31) return -1;
    if (bit < 0) return -1;
    long value = 1;
    for (int i = 0; i < zeros; ++i) {
      const int bit = Bit();
      if (bit < 0) return -1;
      value = (value << 1) | bit;
    }
    return static_cast<int>(value - 1);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

std::vector<std::uint8_t> Payload(const std::string &nal) {
  std::vector<std::uint8_t> bytes;
  int zeros = 0;
  // Index 0 is the NAL header, which is left out of the payload.
  for (std::size_t i = 1; i < nal.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(nal[i]);
    // A 0x03 after two zeros is dropped, so 00 00 03 01 becomes 00 00 01.
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    bytes.push_back(byte);
  }
  return bytes;
}

constexpr int kSequenceSet = 7;
constexpr int kPictureSet = 8;

void Note(const std::string &nal, TParameterSetIds &ids) {
  if (nal.empty()) return;
  // The low five bits of the NAL header give the unit type; 7 is SPS and 8 is PPS.
  const int type = static_cast<std::uint8_t>(nal[0]) & 0x1F;
  TBitReader reader(Payload(nal));
  if (type == kSequenceSet) {
    // The SPS id follows three 8-bit fields.
    reader.Skip(24);  // profile, constraint flags, level
    if (const int id = reader.Unsigned(); id >= 0) ids.Sequence.insert(id);
  } else if (type == kPictureSet) {
    if (const int id = reader.Unsigned(); id >= 0) ids.Picture.insert(id);
  }
}

int Byte(const std::string &s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// An avcC record: version 1, then the SPS count in the low five bits of
// byte 5 and each set after a 16-bit length; the PPS count follows them.
bool ReadRecord(const std::string &setup, TParameterSetIds &ids) {
  if (setup.size() < 7 || Byte(setup, 0) != 1) return false;
  std::size_t at = 5;
  for (int kind = 0; kind < 2; ++kind) {
    if (at >= setup.size()) return false;
    // The SPS count uses the low five bits and the PPS count the whole byte.
    int count = kind == 0 ? Byte(setup, at) & 0x1F : Byte(setup, at);
    ++at;
    for (; count > 0; --count) {
      if (at + 2 > setup.size()) return false;
      // Each set's length is 16-bit big-endian.
      const std::size_t length = (Byte(setup, at) << 8) | Byte(setup, at + 1);
      at += 2;
      // A truncated record fails the whole parse.
      if (at + length > setup.size()) return false;
      Note(setup.substr(at, length), ids);
      at += length;
    }
  }
  return true;
}

// Sets after start codes (00 00 01).
void ReadStartCodes(const std::string &setup, TParameterSetIds &ids) {
  std::size_t start = setup.find(std::string("\0\0\1", 3));
  while (start != std::string::npos) {
    start += 3;
    std::size_t next = setup.find(std::string("\0\0\1", 3), start);
    std::string nal = setup.substr(start, next == std::string::npos ? std::string::npos : next - start);
    while (!nal.empty() && nal.back() == '\0') nal.pop_back();
    Note(nal, ids);
    start = next;
  }
}

}  // namespace

TParameterSetIds H264ParameterSetIds(const std::string &setup) {
  TParameterSetIds ids;
  if (!ReadRecord(setup, ids)) {
    // Ids from a failed record parse are discarded so they do not mix with the start-code reading.
    ids = {};
    ReadStartCodes(setup, ids);
  }
  return ids;
}

int FreeParameterSetId(const TParameterSetIds &ids) {
  // Id 0 is never offered. The result is -1 when every id from 1 to 31 appears in either set.
  for (int id = 1; id <= 31; ++id)
    if (!ids.Sequence.count(id) && !ids.Picture.count(id)) return id;
  return -1;
}

}  // namespace velmora
