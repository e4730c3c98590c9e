// The table of widths, for a C run-time without wcwidth, agrees with the
// C library's widths for the characters names hold most.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "text/widths.h"

namespace {

TEST(WidthsTest, TableAgreesWithTheCLibraryOnCommonCharacters) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const char32_t samples[] = {
      U'A',    U'z',    U'~',    0x00E9,  0x00FC,  0x0416,  0x05D0,  0x0627,  // Latin, Cyrillic, Hebrew, Arabic
      0x0301,  0x0308,  0x200B,  0xFEFF,                                       // combining and format
      0x4E2D,  0xAC00,  0x3042,  0xFF21,  0x1F600, 0x20000,                    // wide, in the BMP and past it
      0x0007,  0x001B,  0x007F,  0x0085,                                       // controls
  };
  for (char32_t u : samples) EXPECT_EQ(text::TableWidth(u), wcwidth(static_cast<wchar_t>(u))) << std::hex << static_cast<unsigned>(u);
}

}  // namespace
