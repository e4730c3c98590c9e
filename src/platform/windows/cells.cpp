// Model cells to console cells, and cursor shapes to cursor sizes.
#include "platform/windows/cells.h"

#include "text/characters.h"

namespace platform {

namespace {

// Whether the character at column c is the left half of a character two
// columns wide: its right half follows it.
bool IsWidePair(const screen::Cell* row, int c) {
  return c + 1 < screen::kColumns && text::IsWidePair(row[c].ch, row[c + 1].ch);
}

}  // namespace

void MakeConsoleRow(const screen::Cell* row, ConsoleCell* out) {
  for (int c = 0; c < screen::kColumns; c++) {
    const char32_t ch = row[c].ch;
    ConsoleCell cell = {u' ', row[c].attr};
    if (ch == text::kWideTail) {
      // The second cell of a wide character of the BMP; else nothing to show.
      if (c > 0 && IsWidePair(row, c - 1) && row[c - 1].ch < 0x10000)
        cell = {static_cast<char16_t>(row[c - 1].ch), static_cast<uint16_t>(row[c].attr | kTrailingHalf)};
    } else if (ch >= 0x10000 || (ch >= 0xD800 && ch <= 0xDFFF)) {
      cell.character = u'\xFFFD';  // no single cell holds it
    } else if (IsWidePair(row, c)) {
      cell = {static_cast<char16_t>(ch), static_cast<uint16_t>(row[c].attr | kLeadingHalf)};
    } else if (const int columns = text::CharacterWidth(ch); columns == 0 || columns == 2) {
      cell.character = u'\xFFFD';  // it would take other than one cell alone
    } else if (ch >= 0x20) {
      cell.character = static_cast<char16_t>(ch);
    }
    out[c] = cell;
  }
}

ConsoleCursor CursorFromShape(uint16_t shape) {
  const int first = shape >> 8;
  const int last = shape & 0xFF;
  if ((first & 0x20) || first > last) return {1, false};
  int size = (last - first + 1) * 100 / 8;
  if (size < 1) size = 1;
  if (size > 100) size = 100;
  return {static_cast<unsigned>(size), true};
}

}  // namespace platform
