// Reading the screen model back as text, for the unit tests.
#pragma once
#include <string>

#include "screen/textscreen.h"

namespace testing_support {

inline void AppendUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Screen row (1-based), columns first..last, as UTF-8.
inline std::string ModelRow(int row, int first = 1, int last = screen::kColumns) {
  std::string out;
  for (int c = first; c <= last; c++) AppendUtf8(screen::Screen.cells[row - 1][c - 1].ch, out);
  return out;
}

inline int ModelAttr(int row, int column) { return screen::Screen.cells[row - 1][column - 1].attr; }

}  // namespace testing_support
