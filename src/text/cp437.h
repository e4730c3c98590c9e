// Code page 437, the program's own character set, and the Unicode
// character each of its bytes shows as.
#pragma once

namespace text {

// The Unicode character that shows code page 437 byte b, control bytes as
// their glyphs (0x1B the left arrow).
char32_t Cp437ToUnicode(unsigned char b);
// The code page 437 byte for a Unicode character, or -1 when it has none.
// Control characters map to themselves.
int UnicodeToCp437(char32_t u);

}  // namespace text
