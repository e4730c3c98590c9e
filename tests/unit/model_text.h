// Reading the screen model back as text, for the unit tests.
#pragma once
#include <string>

#include "text/characters.h"
#include "text/utf8.h"
#include "screen/textscreen.h"

namespace testing_support {

inline void AppendUtf8(char32_t u, std::string& out) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(text::EncodeUtf8(u, bytes)));
}

// Screen row (1-based), columns first..last, as UTF-8.
inline std::string ModelRow(int row, int first = 1, int last = screen::kColumns) {
  std::string out;
  for (int c = first; c <= last; c++) {
    char32_t ch = screen::Screen.cells[row - 1][c - 1].ch;
    if (ch != text::kWideTail) AppendUtf8(ch, out);  // a right half adds nothing
  }
  return out;
}

inline int ModelAttr(int row, int column) { return screen::Screen.cells[row - 1][column - 1].attr; }

}  // namespace testing_support
