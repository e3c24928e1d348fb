#pragma once
// A small, strict JSON reader for the files velmora-join reads (a batch's
// manifest and its state): objects, arrays, strings with every escape
// (\u with surrogate pairs made into UTF-8), numbers, true, false and null.
// Anything else is refused with the line and column where it goes wrong:
// comments, trailing commas, a key given twice, text that is not UTF-8, a
// lone surrogate, a control character inside a string, text after the value.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Where a value or a fault is in the text: 1-based, columns counted in
// characters (a UTF-8 sequence is one).
struct TJsonPlace {
  int Line = 1;
  int Column = 1;
};

class TJsonError : public std::runtime_error {
 public:
  TJsonError(const TJsonPlace &place, const std::string &what)
      : std::runtime_error(what), Place(place) {}
  TJsonPlace Place;
};

struct TJsonMember;

struct TJsonValue {
  enum class TKind { Null, Bool, Number, String, Array, Object };
  TKind Kind = TKind::Null;
  TJsonPlace Place;
  bool Bool = false;
  // A string's text (UTF-8), or a number as it is written ("25.00").
  std::string Text;
  std::vector<TJsonValue> Items;     // an array's values
  std::vector<TJsonMember> Members;  // an object's members, in the order written

  // The member named `key`, or null.
  const TJsonValue *Find(std::string_view key) const;
  // A number that is a whole number within 64 bits, or nothing.
  std::optional<std::int64_t> Whole() const;
};

struct TJsonMember {
  std::string Key;
  TJsonPlace KeyPlace;
  TJsonValue Value;
};

// The kind as a word for messages: "a string", "an object", ...
const char *JsonKindName(TJsonValue::TKind kind);

// Reads one JSON value filling the whole text (spaces around it aside; a
// UTF-8 byte order mark first is skipped). Raises TJsonError.
TJsonValue ReadJson(std::string_view text);

}  // namespace velmora
