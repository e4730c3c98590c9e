// Names between KELVOR's UTF-8 and Windows' UTF-16: every name the system
// gives comes back to it unchanged, unpaired surrogates included.
#include "platform/windows/wide.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::u16string Widen(const std::string& s, bool* whole = nullptr) {
  std::u16string out;
  bool ok = platform::WidenUtf8(s.c_str(), out);
  if (whole) *whole = ok;
  return out;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  platform::NarrowUtf16(s.data(), s.size(), out);
  return out;
}

TEST(WindowsWideTest, CharactersOfEveryLengthConvertBothWays) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"KELVOR.$$$", u"KELVOR.$$$"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xE2\x86\x90\xE4\xB8\xAD", u"\u2190\u4E2D"},
      {"\xF0\x9F\x98\x80x", u"\U0001F600x"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      // Unpaired surrogates, as Windows names may hold them.
      {"a\xED\xA0\xBD", std::u16string{u'a', 0xD83D}},
      {"\xED\xB8\x80z", std::u16string{0xDE00, u'z'}},
  };
  for (const Case& c : cases) {
    bool whole = false;
    EXPECT_EQ(Widen(c.utf8, &whole), c.utf16) << c.utf8;
    EXPECT_TRUE(whole) << c.utf8;
    EXPECT_EQ(Narrow(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(WindowsWideTest, BytesThatStartNoCharacterBecomeTheReplacementAndAreTold) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong '/': no way to reach another name
      {"\xE0\x80\xAF", u"\uFFFD"},           // overlong, three bytes
      {"\xF4\x90\x80\x80", u"\uFFFD"},       // past U+10FFFF
      {"\xC3", u"\uFFFD"},                   // cut short at the end
      {"\xE2\x86" "x", u"\uFFFDx"},          // cut short: the next character stays
      {"\x80", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    bool whole = true;
    EXPECT_EQ(Widen(c.utf8, &whole), c.utf16) << c.utf8;
    EXPECT_FALSE(whole) << c.utf8;
  }
}

TEST(WindowsWideTest, AnyRunOfUnitsComesBackUnchanged) {
  std::mt19937 random(11);
  // Units from the ranges that differ: ASCII, two and three bytes, both
  // halves of surrogates, the top of the BMP.
  const char16_t kPicks[] = {u'a', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF,
                             0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  for (int round = 0; round < 5000; round++) {
    std::u16string units;
    int length = static_cast<int>(random() % 8);
    for (int i = 0; i < length; i++) units += kPicks[random() % (sizeof kPicks / sizeof kPicks[0])];
    std::string utf8 = Narrow(units);
    bool whole = false;
    ASSERT_EQ(Widen(utf8, &whole), units) << utf8;
    ASSERT_TRUE(whole);
  }
}

}  // namespace
