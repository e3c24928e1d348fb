// JSON string literals of arbitrary bytes: escapes where JSON demands them,
// valid UTF-8 unchanged, and each byte outside a valid UTF-8 sequence
// replaced, so that a strict JSON reader accepts every report.
#include <gtest/gtest.h>

#include <string>

#include "media/JsonText.h"

namespace velmora {
namespace {

struct Case {
  std::string text;
  std::string json;
};

TEST(JsonString, EscapesWhatJsonDemandsAndKeepsValidUtf8) {
  const Case cases[] = {
      {"", R"("")"},
      {"plain text 123", R"("plain text 123")"},
      {"say \"hi\" C:\\dir", R"("say \"hi\" C:\\dir")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
      {"/ stays", R"("/ stays")"},
      {"中文 é \xF0\x9F\x8E\xAC", "\"中文 é \xF0\x9F\x8E\xAC\""},  // 2, 3 and 4 bytes
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},  // the largest
  };
  for (const Case &c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonString, ReplacesEveryByteOutsideAValidSequence) {
  const std::string r = "\\ufffd";
  const Case cases[] = {
      {"\x80", r},                          // a continuation byte alone
      {"\xFF\xFE", r + r},                  // never in UTF-8
      {"\xC0\xAF", r + r},                  // overlong '/'
      {"\xE0\x80\xAF", r + r + r},          // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},          // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF5\x80", r + r},                  // a lead byte past the range
      {"\xE4\xB8", r + r},                  // cut off at the end
      {"\xE4(\xE4\xB8\xAD", r + "(\xE4\xB8\xAD"},  // cut off before a valid one
      {"ok\xC3", "ok" + r},
  };
  for (const Case &c : cases) EXPECT_EQ(JsonString(c.text), "\"" + c.json + "\"") << c.json;
}

}  // namespace
}  // namespace velmora
