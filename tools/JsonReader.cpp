/*
 * Parses JSON text into a tree of TJsonValue with a recursive-descent TReader that walks a
 * string_view by byte position while keeping a line and column for messages. ReadDocument skips a
 * byte order mark and surrounding space and requires exactly one value; ReadValue picks the
 * object, array, string, number or literal reader from the first character, and each reader
 * consumes its own text and leaves pos_ just after it. Every fault throws TJsonError, placed
 * either at the current position or at the start of a key or escape saved beforehand. Numbers are
 * kept as written; Whole converts them on request.
 */
#include "tools/JsonReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace velmora {

namespace {

// Deeper nesting than any file of ours has is refused rather than allowed to
// use up the stack.
constexpr int kMaxDepth = 256;

// Printable ASCII comes back in quotes, any other byte in hex: a tab gives "0x09".
std::string Printable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  return text;
}

// Encodes a code point in one to four bytes by range: U+00E9 gives 0xC3 0xA9. ReadEscapedCode
// yields at most U+10FFFF, so four bytes always suffice.
void AppendUtf8(std::string &out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence that starts `text`, or 0.
std::size_t Utf8Length(std::string_view text) {
  // Reads text[0] unchecked, so the text must not be empty; ReadString calls it only when not at
  // the end.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead < 0x80) return 1;
  // Leads 0x80 to 0xC1 (continuation bytes and overlong two-byte forms) and 0xF5 and up fall
  // through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The length is checked before any continuation byte is read. Only the second byte has a
  // narrowed range: E0 80 80 is refused because 0x80 is below 0xA0.
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((at(i) & 0xC0) != 0x80) return 0;
  return length;
}

class TReader {
 public:
  explicit TReader(std::string_view text) : text_(text) {}

  TJsonValue ReadDocument() {
    // The mark moves pos_ without Advance, so the column stays 1 for what follows.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    SkipSpace();
    if (AtEnd()) Fail("no JSON value");
    TJsonValue value = ReadValue(0);
    SkipSpace();
    if (!AtEnd()) Fail("unexpected " + Printable(Peek()) + " after the value");
    return value;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  // Both never return, which lets callers go on as if the check had passed.
  [[noreturn]] void Fail(const std::string &what) const { throw TJsonError(place_, what); }
  [[noreturn]] void FailAt(const TJsonPlace &place, const std::string &what) const {
    throw TJsonError(place, what);
  }

  // Moves on by one character (a whole UTF-8 sequence), keeping the place.
  void Advance(std::size_t bytes = 1) {
    // Only the first byte is tested for a newline, so a newline must always be advanced as a
    // single byte; callers also make sure pos_ is not at the end.
    if (text_[pos_] == '\n') {
      ++place_.Line;
      place_.Column = 1;
    } else {
      ++place_.Column;
    }
    pos_ += bytes;
  }

  void SkipSpace() {
    // Only the four JSON space characters are skipped, so a comment fails later as an unexpected
    // character.
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
      Advance();
  }

  void Expect(char wanted, const char *what) {
    if (AtEnd()) Fail(std::string("the text ends where ") + what + " was expected");
    if (Peek() != wanted) Fail("expected " + std::string(what) + ", not " + Printable(Peek()));
    Advance();
  }

  TJsonValue ReadValue(int depth) {
    // The value's place is taken before anything is consumed, so messages about it point at its
    // first character.
    if (AtEnd()) Fail("the text ends where a value was expected");
    TJsonValue value;
    value.Place = place_;
    const char c = Peek();
    if (c == '{' || c == '[') {
      // The check comes before a container is opened: ReadValue(0) opens the first, so 256 nested
      // containers pass and the 257th fails.
      if (depth >= kMaxDepth) Fail("nested too deeply");
      if (c == '{')
        ReadObject(value, depth + 1);
      else
        ReadArray(value, depth + 1);
    } else if (c == '"') {
      value.Kind = TJsonValue::TKind::String;
      value.Text = ReadString();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.Kind = TJsonValue::TKind::Number;
      value.Text = ReadNumber();
    } else if (ReadWord("true")) {
      value.Kind = TJsonValue::TKind::Bool;
      value.Bool = true;
    } else if (ReadWord("false")) {
      // False and null keep the defaults of Bool and Kind.
      value.Kind = TJsonValue::TKind::Bool;
    } else if (!ReadWord("null")) {
      Fail("unexpected " + Printable(c) + " where a value was expected");
    }
    return value;
  }

  bool ReadWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    const std::size_t end = pos_ + word.size();
    // A literal followed by a letter or digit is not taken: "nullable" makes ReadValue fail at
    // 'n'.
    if (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end]))) return false;
    for (std::size_t i = 0; i < word.size(); ++i) Advance();
    return true;
  }

  void ReadObject(TJsonValue &value, int depth) {
    value.Kind = TJsonValue::TKind::Object;
    Advance();  // {
    SkipSpace();
    // The empty object is handled first, so inside the loop a '}' can only follow a comma.
    if (!AtEnd() && Peek() == '}') {
      Advance();
      return;
    }
    for (;;) {
      SkipSpace();
      if (AtEnd() || Peek() != '"') {
        if (!AtEnd() && Peek() == '}') Fail("a comma before '}'");
        Expect('"', "a key in quotes");
      }
      TJsonMember member;
      member.KeyPlace = place_;
      member.Key = ReadString();
      // A linear search over the members read so far; the message points at the repeated key, not
      // at the current position.
      const bool twice = std::any_of(value.Members.begin(), value.Members.end(),
                                     [&](const TJsonMember &m) { return m.Key == member.Key; });
      if (twice) FailAt(member.KeyPlace, "the key '" + member.Key + "' is given twice");
      SkipSpace();
      Expect(':', "':'");
      SkipSpace();
      // The depth is passed on unchanged because ReadValue itself tests it before opening a nested
      // container.
      member.Value = ReadValue(depth);
      value.Members.push_back(std::move(member));
      SkipSpace();
      if (!AtEnd() && Peek() == ',') {
        Advance();
        continue;
      }
      Expect('}', "',' or '}'");
      return;
    }
  }

  void ReadArray(TJsonValue &value, int depth) {
    value.Kind = TJsonValue::TKind::Array;
    Advance();  // [
    SkipSpace();
    if (!AtEnd() && Peek() == ']') {
      Advance();
      return;
    }
    for (;;) {
      SkipSpace();
      // Reached only after a comma, since an empty array returned above.
      if (!AtEnd() && Peek() == ']') Fail("a comma before ']'");
      value.Items.push_back(ReadValue(depth));
      SkipSpace();
      if (!AtEnd() && Peek() == ',') {
        Advance();
        continue;
      }
      Expect(']', "',' or ']'");
      return;
    }
  }

  // Called only at '-' or a digit. The text is returned as written, so "-0.5e+3" keeps its form.
  std::string ReadNumber() {
    const std::size_t start = pos_;
    const auto digits = [&] {
      std::size_t count = 0;
      while (!AtEnd() && Peek() >= '0' && Peek() <= '9') Advance(), ++count;
      return count;
    };
    if (Peek() == '-') Advance();
    // "-" alone or "-x" fails here.
    if (AtEnd() || Peek() < '0' || Peek() > '9') Fail("a digit must follow '-'");
    if (Peek() == '0') {
      Advance();
      // A lone 0 is one integer part: "0.5" passes, "012" fails.
      if (!AtEnd() && Peek() >= '0' && Peek() <= '9') Fail("a number may not start with 0");
    } else {
      digits();
    }
    if (!AtEnd() && Peek() == '.') {
      Advance();
      if (digits() == 0) Fail("a digit must follow '.'");
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      Advance();
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) Advance();
      if (digits() == 0) Fail("a digit must follow the exponent's 'e'");
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  // Four hexadecimal digits after "\u".
  std::uint32_t ReadHex4() {
    // Accumulated digit by digit: "00e9" gives 0xE9.
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      if (AtEnd()) Fail("the text ends inside a \\u escape");
      const char c = Peek();
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) Fail("\\u takes four hexadecimal digits, not " + Printable(c));
      code = code * 16 + static_cast<std::uint32_t>(digit);
      Advance();
    }
    return code;
  }

  std::uint32_t ReadEscapedCode(const TJsonPlace &escape) {
    const std::uint32_t code = ReadHex4();
    // A low half may only follow a high one, which the code below reads at once.
    if (code >= 0xDC00 && code <= 0xDFFF) FailAt(escape, "a low surrogate without a high one");
    if (code < 0xD800 || code > 0xDBFF) return code;
    // A high surrogate takes the low one of its pair at once.
    if (text_.substr(pos_, 2) != "\\u") FailAt(escape, "a high surrogate without a low one");
    Advance(), Advance();
    const std::uint32_t low = ReadHex4();
    if (low < 0xDC00 || low > 0xDFFF) FailAt(escape, "a high surrogate without a low one");
    // A pair is combined as 0x10000 plus ten bits from each half: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600.
    return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }

  std::string ReadString() {
    Advance();  // "
    std::string out;
    for (;;) {
      if (AtEnd()) Fail("the text ends inside a string");
      const char c = Peek();
      if (c == '"') {
        Advance();
        return out;
      }
      // Raw newlines are refused too, so a string never spans lines and Advance's line counting
      // stays right.
      if (static_cast<unsigned char>(c) < 0x20)
        Fail("a control character (" + Printable(c) + ") inside a string; write it escaped");
      if (c != '\\') {
        // Unescaped bytes are checked as whole UTF-8 sequences and copied unchanged, each counted
        // as one column.
        const std::size_t length = Utf8Length(text_.substr(pos_));
        if (length == 0) Fail("a byte that is not UTF-8 (" + Printable(c) + ")");
        out.append(text_.substr(pos_, length));
        Advance(length);
        continue;
      }
      // Saved at the backslash so escape errors point where the escape begins.
      const TJsonPlace escape = place_;
      Advance();
      if (AtEnd()) Fail("the text ends inside a string");
      const char kind = Peek();
      Advance();
      switch (kind) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': AppendUtf8(out, ReadEscapedCode(escape)); break;
        default: FailAt(escape, "unknown escape '\\" + std::string(1, kind) + "'");
      }
    }
  }

  // The reader refers to the caller's text without copying it; ReadJson keeps the reader alive
  // only for the call.
  std::string_view text_;
  std::size_t pos_ = 0;
  TJsonPlace place_;
};

}  // namespace

const TJsonValue *TJsonValue::Find(std::string_view key) const {
  for (const TJsonMember &member : Members)
    if (member.Key == key) return &member.Value;
  return nullptr;
}

std::optional<std::int64_t> TJsonValue::Whole() const {
  if (Kind != TKind::Number) return std::nullopt;
  std::int64_t value = 0;
  // from_chars for integers reads only an optional minus and digits, so "25.00" and "1e3" stop
  // early and fail the end check; an out-of-range value sets ec. "25" gives 25.
  const auto result = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (result.ec != std::errc() || result.ptr != Text.data() + Text.size()) return std::nullopt;
  return value;
}

const char *JsonKindName(TJsonValue::TKind kind) {
  switch (kind) {
    case TJsonValue::TKind::Null: return "null";
    case TJsonValue::TKind::Bool: return "true or false";
    case TJsonValue::TKind::Number: return "a number";
    case TJsonValue::TKind::String: return "a string";
    case TJsonValue::TKind::Array: return "an array";
    case TJsonValue::TKind::Object: return "an object";
  }
  // Reached only for a value outside the enumerators.
  return "a value";
}

// A new reader for each call; the tree it returns holds its own strings, so it does not depend on
// `text` afterwards.
TJsonValue ReadJson(std::string_view text) { return TReader(text).ReadDocument(); }

}  // namespace velmora
