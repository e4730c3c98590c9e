// Character widths from a table of our own, for a C run-time without
// wcwidth.
#pragma once

namespace text {

// Columns of a character: 0, 1 or 2; -1 for a control character.
int TableWidth(char32_t u);

}  // namespace text
