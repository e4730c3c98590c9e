// The screen model as the console's character cells take it: one UTF-16
// unit and the DOS attribute byte per cell, and the cursor shape as the
// console's cursor size. Pure: no windows.h.
#pragma once
#include <cstdint>

#include "screen/textscreen.h"

namespace platform {

// CHAR_INFO's fields. The attribute's low byte is the DOS colour byte
// itself (background high nibble, text low); the two halves of a character
// two cells wide are marked as the console marks them.
struct ConsoleCell {
  char16_t character;
  uint16_t attributes;
};
constexpr uint16_t kLeadingHalf = 0x0100;   // COMMON_LVB_LEADING_BYTE
constexpr uint16_t kTrailingHalf = 0x0200;  // COMMON_LVB_TRAILING_BYTE

// One model row as console cells. A character two columns wide of the
// BMP fills its two cells as the leading and the trailing half. U+FFFD
// stands in for a character outside the BMP, which no single cell holds,
// and for one that would not take one cell alone (no width, or wide
// without its right half); a right half without its character is a blank.
void MakeConsoleRow(const screen::Cell* row, ConsoleCell* out);

// CONSOLE_CURSOR_INFO from a BIOS cursor shape (high byte the first, low
// byte the last scan line of an 8-line cell): the share of the cell it
// fills, 1 to 100 (0x0607 25, 0x0007 100); not visible when the first line
// has bit 0x20 set or comes after the last, as on a VGA.
struct ConsoleCursor {
  unsigned size;
  bool visible;
};
ConsoleCursor CursorFromShape(uint16_t shape);

}  // namespace platform
