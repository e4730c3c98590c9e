// The line editor under any keys: it ends with ENTER or ESC only, keeps the
// text within its field and its bytes printable, draws only in the field,
// and leaves the text position in the field.
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include "fuzz_input.h"
#include "screen/lineedit.h"
#include "screen/textscreen.h"
#include "scripted_keyboard.h"
#include "text/characters.h"
#include "text/cp437.h"
#include "text/utf8.h"

using namespace screen;
using namespace text;

namespace {

// Edits a field of width bytes starting as initial (width bytes) with the
// keys and then the terminator; the window and origin come from the input.
void EditField(fuzz::Input& layout, const std::vector<uint16_t>& keys, uint16_t terminator,
               const char* initial, int width) {
  ResetScreen();
  // Something in every cell, so that a stray write shows.
  for (int r = 0; r < kRows; r++)
    for (int c = 0; c < kColumns; c++)
      Screen.cells[r][c] = Cell{static_cast<char32_t>(U'A' + (r * kColumns + c) % 26),
                                static_cast<uint8_t>((r + c) & 0x7F)};
  SetForeground(layout.Byte());
  SetBackground(layout.Byte());
  // A window the field fits in with a column to spare: the text position
  // after the last character must be inside it too.
  int top = layout.Range(1, kRows);
  int bottom = layout.Range(top, kRows);
  int left = layout.Range(1, kColumns - width);
  int right = layout.Range(left + width, kColumns);
  SetWindow(top, left, bottom, right);
  int originRow = layout.Range(1, bottom - top + 1);
  int originColumn = layout.Range(1, right - left + 1 - width);
  SetPosition(originRow, originColumn);
  const int rowOnScreen = top + originRow - 1, columnOnScreen = left + originColumn - 1;
  TextScreen before = Screen;

  // Exactly width + 1 bytes, so that ASan sees a write past the field.
  std::vector<char> store(initial, initial + width);
  store.push_back('\0');
  char* text = new char[store.size()];
  std::memcpy(text, store.data(), store.size());

  std::vector<uint16_t> script = keys;
  script.push_back(terminator);
  testing_support::ScriptKeys(script);
  uint16_t result = EditLine(text);

  FUZZ_CHECK(result == kKeyEnter || result == kKeyEsc, "result %u", result);
  FUZZ_CHECK(QueuedCodes() == 0, "%d codes left queued", QueuedCodes());
  FUZZ_CHECK(Screen.windowTop == top && Screen.windowLeft == left && Screen.windowBottom == bottom &&
                 Screen.windowRight == right, "the window changed");
  int row, column;
  GetPosition(row, column);
  FUZZ_CHECK(row == originRow && column >= originColumn && column <= originColumn + width,
             "position %d,%d after a field of %d at %d,%d", row, column, width, originRow,
             originColumn);
  FUZZ_CHECK(Screen.cursorShape == kCursorUnderline, "cursor shape 0x%04X", Screen.cursorShape);

  if (result == kKeyEsc) {
    // Width 0 has no room for the marker beside the NUL.
    if (width > 0)
      FUZZ_CHECK(text[0] == kCancelMarker && text[1] == '\0', "ESC left \"%s\"", text);
    else
      FUZZ_CHECK(text[0] == '\0', "ESC left a width-0 field unterminated");
  } else {
    int length = static_cast<int>(strnlen(text, static_cast<size_t>(width) + 1));
    FUZZ_CHECK(length <= width, "text of %d in a field of %d", length, width);
    FUZZ_CHECK(length == 0 || text[length - 1] != ' ', "trailing blank in \"%s\"", text);
    for (int i = 0; i < length; i++) {
      unsigned char b = static_cast<unsigned char>(text[i]);
      FUZZ_CHECK(b >= 32 && b <= 254, "byte 0x%02X at %d", b, i);
    }
    // The field shows the text as returned, blank beyond it.
    for (int i = 0; i < width; i++) {
      const Cell& cell = Screen.cells[rowOnScreen - 1][columnOnScreen - 1 + i];
      char32_t want = i < length ? Cp437ToUnicode(static_cast<unsigned char>(text[i])) : U' ';
      FUZZ_CHECK(cell.ch == want, "field column %d shows U+%04X, text has U+%04X", i,
                 static_cast<unsigned>(cell.ch), static_cast<unsigned>(want));
      FUZZ_CHECK(cell.attr == ((Screen.background << 4) | Screen.foreground),
                 "field column %d in colour 0x%02X", i, cell.attr);
    }
  }
  // Nothing outside the field was touched.
  for (int r = 0; r < kRows; r++)
    for (int c = 0; c < kColumns; c++) {
      bool inField = r == rowOnScreen - 1 && c >= columnOnScreen - 1 && c < columnOnScreen - 1 + width;
      if (inField) continue;
      FUZZ_CHECK(Screen.cells[r][c].ch == before.cells[r][c].ch &&
                     Screen.cells[r][c].attr == before.cells[r][c].attr,
                 "cell %d,%d outside the field changed", r + 1, c + 1);
    }
  delete[] text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpScreenRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 3 bytes of choices, 16 of layout (window, origin and colours of the
  // two fields), then the keys.
  constexpr size_t kHead = 19;
  size_t head = size < kHead ? size : kHead;
  fuzz::Input choices(data, head < 3 ? head : 3);
  fuzz::Input layout(data + (head < 3 ? head : 3), head < 3 ? 0 : head - 3);
  fuzz::Input in(data + head, size - head);
  uint8_t choice = choices.Byte();
  uint16_t terminator = choice & 1 ? kKeyEsc : kKeyEnter;
  int narrow = choices.Byte() % kEntryWidth;
  uint8_t fill = choices.Byte();
  std::vector<uint16_t> keys;
  while (!in.Empty()) keys.push_back(fuzz::NextKey(in));

  char blanks[kEntryWidth];
  std::memset(blanks, ' ', sizeof blanks);
  EditField(layout, keys, terminator, blanks, kEntryWidth);

  // The narrow field starts with printable text from the fill seed, blanks
  // among it, or blank.
  std::vector<char> initial(static_cast<size_t>(narrow), ' ');
  if (!(choice & 2))
    for (int i = 0; i < narrow; i++) {
      unsigned v = (fill + 37u * static_cast<unsigned>(i)) % 256u;
      if (v >= 32 && v <= 254) initial[static_cast<size_t>(i)] = static_cast<char>(v);
    }
  EditField(layout, keys, terminator, initial.data(), narrow);
  return 0;
}
