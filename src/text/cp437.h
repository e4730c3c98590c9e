// Code page 437, the program's own character set: the Unicode character
// each of its bytes shows as, and the KeyCode of a typed character.
#pragma once
#include <cstdint>

namespace text {

// The Unicode character that shows code page 437 byte b, control bytes as
// their glyphs (0x1B the left arrow).
char32_t Cp437ToUnicode(unsigned char b);
// The code page 437 byte for a Unicode character, or -1 when it has none.
// Control characters map to themselves.
int UnicodeToCp437(char32_t u);

// The KeyCode of a character past ASCII typed at the keyboard: its code
// page 437 code; kKeyUnknown for a C1 control (nothing anyone types), for
// one the code page lacks, and for ASCII, which each keyboard maps itself.
uint16_t MapTypedCharacter(char32_t u);

}  // namespace text
