// The JSON reader of manifests and state files: what it reads, and where it
// says a text goes wrong.
#include <gtest/gtest.h>

#include "tools/JsonReader.h"

namespace velmora {
namespace {

// The value written back compactly: strings in brackets with their bytes as
// read, numbers as written.
std::string Dump(const TJsonValue &value) {
  using TKind = TJsonValue::TKind;
  // Strings are wrapped in angle brackets, so an empty string shows as "<>" and can't be mistaken
  // for other output.
  switch (value.Kind) {
    case TKind::Null: return "null";
    case TKind::Bool: return value.Bool ? "true" : "false";
    // Number values keep their written text, so "-12.50e+3" comes back unchanged, not reformatted.
    case TKind::Number: return value.Text;
    case TKind::String: return "<" + value.Text + ">";
    case TKind::Array: {
      std::string text = "[";
      // A comma goes before every item except the first. Once anything follows "[", text.size() is
      // above 1.
      for (const TJsonValue &item : value.Items) text += (text.size() > 1 ? "," : "") + Dump(item);
      return text + "]";
    }
    case TKind::Object: {
      std::string text = "{";
      for (const TJsonMember &member : value.Members)
        text += (text.size() > 1 ? "," : "") + member.Key + ":" + Dump(member.Value);
      return text + "}";
    }
  }
  // Reached only for a Kind outside the cases above.
  return "?";
}

TEST(JsonReader, ReadsEveryKindOfValue) {
  const std::pair<const char *, const char *> cases[] = {
      {"null", "null"},
      {" true ", "true"},
      {"\n\tfalse\r\n", "false"},
      {"0", "0"},
      {"-12.50e+3", "-12.50e+3"},
      {"1E-2", "1E-2"},
      {"\"\"", "<>"},
      {"\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "<a\"b\\c/d\b\f\n\r\t>"},
      {"\"\\u0041\\u00e9\\u4e2d\"", "<A\xC3\xA9\xE4\xB8\xAD>"},
      {"\"\\ud83c\\udfac\"", "<\xF0\x9F\x8E\xAC>"},  // a surrogate pair: U+1F3AC
      {"\"\xE4\xB8\xAD\xE6\x96\x87\"", "<\xE4\xB8\xAD\xE6\x96\x87>"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1, [2, []], {\"a\": {}}]", "[1,[2,[]],{a:{}}]"},
      {"{\"b\": 1, \"a\": [true, null]}", "{b:1,a:[true,null]}"},  // members keep their order
      {"\xEF\xBB\xBF[1]", "[1]"},                                  // a byte order mark first
  };
  for (const auto &[text, dump] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Dump(ReadJson(text)), dump);
  }
}

TEST(JsonReader, KnowsWhereEachValueAndKeyIs) {
  const TJsonValue value = ReadJson("[\n  {\"sources\": [\"a\"],\n   \"préset\": 4}\n]");
  const TJsonValue &entry = value.Items.at(0);
  EXPECT_EQ(entry.Place.Line, 2);
  EXPECT_EQ(entry.Place.Column, 3);
  ASSERT_EQ(entry.Members.size(), 2u);
  EXPECT_EQ(entry.Members[1].KeyPlace.Line, 3);
  EXPECT_EQ(entry.Members[1].KeyPlace.Column, 4);
  // Columns count characters: "é" is one.
  EXPECT_EQ(entry.Members[1].Value.Place.Column, 14);
  EXPECT_EQ(entry.Find("préset")->Whole(), 4);
  EXPECT_EQ(entry.Find("preset"), nullptr);
  // Whole gives a value only for an integer; 2.5 yields nullopt.
  EXPECT_EQ(ReadJson("2.5").Whole(), std::nullopt);
  // 2^53 + 1 has no exact double, so this checks that the integer is read exactly.
  EXPECT_EQ(ReadJson("-9007199254740993").Whole(), -9007199254740993LL);
}

TEST(JsonReader, RefusesWhatIsNotStrictJsonSayingWhere) {
  struct Case {
    const char *text;
    int line, column;
    const char *says;
  };
  const Case cases[] = {
      {"", 1, 1, "no JSON value"},
      {"   \n  ", 2, 3, "no JSON value"},
      {"[1, 2", 1, 6, "the text ends where ',' or ']' was expected"},
      {"[1 2]", 1, 4, "expected ',' or ']', not '2'"},
      {"[1,]", 1, 4, "a comma before ']'"},
      {"{\"a\": 1,}", 1, 9, "a comma before '}'"},
      {"{a: 1}", 1, 2, "expected a key in quotes, not 'a'"},
      {"{\"a\" 1}", 1, 6, "expected ':', not '1'"},
      {"{\"a\": 1, \"a\": 2}", 1, 10, "the key 'a' is given twice"},
      {"[1] x", 1, 5, "unexpected 'x' after the value"},
      {"// note\n[]", 1, 1, "unexpected '/' where a value was expected"},
      {"[True]", 1, 2, "unexpected 'T' where a value was expected"},
      {"[nul]", 1, 2, "unexpected 'n' where a value was expected"},
      {"[truex]", 1, 2, "unexpected 't' where a value was expected"},
      {"01", 1, 2, "a number may not start with 0"},
      {"-", 1, 2, "a digit must follow '-'"},
      {"1.", 1, 3, "a digit must follow '.'"},
      {"1e+", 1, 4, "a digit must follow the exponent's 'e'"},
      {"\"abc", 1, 5, "the text ends inside a string"},
      {"\"a\tb\"", 1, 3, "a control character (0x09) inside a string"},
      {"[\n\"\\x\"]", 2, 2, "unknown escape '\\x'"},
      {"\"\\u12g4\"", 1, 6, "\\u takes four hexadecimal digits, not 'g'"},
      {"\"\\ud83c\"", 1, 2, "a high surrogate without a low one"},
      {"\"\\ud83c\\u0041\"", 1, 2, "a high surrogate without a low one"},
      {"\"\\udfac\"", 1, 2, "a low surrogate without a high one"},
      {"\"\xC3(\"", 1, 2, "a byte that is not UTF-8 (0xc3)"},
      {"\"\xC0\xAF\"", 1, 2, "a byte that is not UTF-8 (0xc0)"},      // overlong
      {"\"\xED\xA0\x80\"", 1, 2, "a byte that is not UTF-8 (0xed)"},  // a surrogate's bytes
      {"[\"\xE4\xB8\xAD\" 1]", 1, 6,
       "expected ',' or ']', not '1'"},  // after a character of 3 bytes
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ReadJson(c.text);
      // Reached only if ReadJson returns instead of throwing.
      ADD_FAILURE() << "read";
    } catch (const TJsonError &error) {
      // Each case's error Place is where the problem was found. For "[1, 2", that is column 6,
      // just past the last character.
      EXPECT_EQ(error.Place.Line, c.line);
      EXPECT_EQ(error.Place.Column, c.column);
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

TEST(JsonReader, RefusesNestingDeeperThanAnyFileOfOurs) {
  // 200 levels of nesting are accepted.
  EXPECT_NO_THROW(ReadJson(std::string(200, '[') + std::string(200, ']')));
  // 100000 opening brackets are refused with TJsonError.
  EXPECT_THROW(ReadJson(std::string(100000, '[')), TJsonError);
}

}  // namespace
}  // namespace velmora
