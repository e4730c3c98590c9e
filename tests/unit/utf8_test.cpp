// The one UTF-8 decoder and encoder: every character round trip, and the
// malformed forms refused at their first bad byte.
#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace {

int Decode(const std::string& bytes, char32_t& cp) {
  return text::DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.c_str()), cp);
}

TEST(Utf8Test, EveryCharacterComesBackFromItsEncoding) {
  for (char32_t u = 1; u <= 0x10FFFF; u++) {
    if (u >= 0xD800 && u < 0xE000) continue;
    char bytes[5] = {};
    int length = text::EncodeUtf8(u, bytes);
    char32_t back = 0;
    ASSERT_EQ(Decode(bytes, back), length) << std::hex << static_cast<unsigned>(u);
    ASSERT_EQ(back, u);
    ASSERT_EQ(text::Utf8Length(static_cast<unsigned char>(bytes[0])), length);
  }
}

TEST(Utf8Test, MalformedFormsAreRefused) {
  const char* const refused[] = {
      "\x80",              // a continuation alone
      "\xc0\xaf",          // overlong forms
      "\xc1\xbf",
      "\xe0\x9f\xbf",
      "\xf0\x8f\xbf\xbf",
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // past U+10FFFF
      "\xf5\x80\x80\x80",
      "\xe2\x82",          // cut short by the end of the text
      "\xe2\x82x",
  };
  for (const char* bytes : refused) {
    char32_t cp = 0;
    EXPECT_EQ(Decode(bytes, cp), 0) << testing::PrintToString(std::string(bytes));
  }
}

}  // namespace
