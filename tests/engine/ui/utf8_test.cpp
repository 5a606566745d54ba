/*
 * Runs byte strings through the UTF-8 decoder and code points through the encoder, comparing each
 * result with exact expected text. Malformed input has to come out as U+FFFD instead of failing.
 */
#include "engine/ui/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DecodesValidAndReplacesMalformedSequences) {
  const struct {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"", U""},
      {"abc", U"abc"},
      {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},  // été
      {"\xE2\x82\xAC", U"\u20AC"},              // euro sign
      {"\xF0\x9F\x98\x80", U"\U0001F600"},      // four bytes
      {"\xFF", U"\uFFFD"},                      // never a lead byte
      {"a\xC3", U"a\uFFFD"},                    // truncated at the end
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a UTF-16 surrogate
      {"\x80x", U"\uFFFDx"},                    // stray continuation byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eng::utf8_decode(c.in), c.out) << c.in;
    // The length must count code points as the decoder yields them, replacements included: "a\xC3"
    // has length 2.
    EXPECT_EQ(eng::utf8_length(c.in), c.out.size()) << c.in;
  }
}

TEST(Utf8, EncodeRoundTripsAndReplacesUnencodable) {
  const std::u32string text = U"a\u00E9\u20AC\U0001F600\n|";
  EXPECT_EQ(eng::utf8_decode(eng::utf8_encode(text)), text);
  // 0x110000 is one past the last code point and 0xD800 is a surrogate; both become EF BF BD, the
  // bytes of U+FFFD.
  EXPECT_EQ(eng::utf8_encode(std::u32string(1, char32_t{0x110000})), "\xEF\xBF\xBD");
  EXPECT_EQ(eng::utf8_encode(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
}

}  // namespace
