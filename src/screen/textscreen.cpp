// The text screen model and the key queue.
#include "screen/textscreen.h"

#include <cstdlib>
#include <cstring>

#include "text/cp437.h"

namespace screen {

TextScreen Screen;
MouseEvent LastMouse;

namespace {

// Room for far more codes than a person types between two reads.
constexpr int kQueueSize = 1 << 16;

// The keyboard as the model sees it: the codes typed and not yet read,
// and the routine that brings more.
struct KeyQueue {
  unsigned char codes[kQueueSize];
  int head = 0;  // next code to read
  int tail = 0;  // next free place
  KeyboardFill fill = nullptr;
  bool afterPrefix = false;  // the last code read was an extended key's 0
};
KeyQueue Keys;

// The mouse events of the kKeyMouse codes queued, in the same order.
constexpr int kMouseQueueSize = 256;
struct MouseQueue {
  MouseEvent events[kMouseQueueSize];
  int head = 0;
  int tail = 0;
};
MouseQueue Mice;

constexpr unsigned char kMouseScan = kKeyMouse >> 8;

uint8_t CurrentAttr() {
  return static_cast<uint8_t>((Screen.background << 4) | Screen.foreground);
}

// Moves the window's rows up by one and blanks its bottom row.
void ScrollWindow() {
  const size_t width = static_cast<size_t>(Screen.windowRight - Screen.windowLeft + 1);
  for (int r = Screen.windowTop; r < Screen.windowBottom; r++)
    std::memmove(&Screen.cells[r - 1][Screen.windowLeft - 1], &Screen.cells[r][Screen.windowLeft - 1],
                 width * sizeof(Cell));
  for (int c = Screen.windowLeft; c <= Screen.windowRight; c++)
    Screen.cells[Screen.windowBottom - 1][c - 1] = Cell{U' ', CurrentAttr()};
}

void NewLine() {
  Screen.column = Screen.windowLeft;
  if (Screen.row < Screen.windowBottom)
    Screen.row++;
  else
    ScrollWindow();
}

void PutChar(char32_t ch) {
  if (ch == U'\n') {
    NewLine();
    return;
  }
  Screen.cells[Screen.row - 1][Screen.column - 1] = Cell{ch, CurrentAttr()};
  if (Screen.column < Screen.windowRight)
    Screen.column++;
  else
    NewLine();
}

}  // namespace

void ResetScreen() {
  for (auto& line : Screen.cells)
    for (auto& cell : line) cell = Cell{U' ', 0x07};
  Screen.windowTop = 1;
  Screen.windowLeft = 1;
  Screen.windowBottom = kRows;
  Screen.windowRight = kColumns;
  Screen.row = 1;
  Screen.column = 1;
  Screen.foreground = 7;
  Screen.background = 0;
  Screen.cursorShape = kCursorUnderline;
  Screen.bells = 0;
  ClearKeyQueue();
}

void SetWindow(int top, int left, int bottom, int right) {
  if (top < 1 || left < 1 || bottom > kRows || right > kColumns ||
      top > bottom || left > right)
    return;
  Screen.windowTop = top;
  Screen.windowLeft = left;
  Screen.windowBottom = bottom;
  Screen.windowRight = right;
  Screen.row = top;
  Screen.column = left;
}

void SetPosition(int row, int column) {
  // Compared with the window's size first, so no sum can overflow.
  if (row < 1 || column < 1 || row > Screen.windowBottom - Screen.windowTop + 1 ||
      column > Screen.windowRight - Screen.windowLeft + 1)
    return;
  Screen.row = Screen.windowTop + row - 1;
  Screen.column = Screen.windowLeft + column - 1;
}

void GetPosition(int& row, int& column) {
  row = Screen.row - Screen.windowTop + 1;
  column = Screen.column - Screen.windowLeft + 1;
}

void WriteText(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    PutChar(*p == '\n' ? U'\n' : text::Cp437ToUnicode(*p));
}

void WriteText(const char32_t* text) {
  for (; *text; text++) PutChar(*text);
}

void SetForeground(int colour) { Screen.foreground = static_cast<uint8_t>(colour & 0x0F); }

void SetBackground(int colour) { Screen.background = static_cast<uint8_t>(colour & 0x07); }

void SetCursorShape(uint16_t shape) { Screen.cursorShape = shape; }

void InstallKeyboard(KeyboardFill fill) { Keys.fill = fill; }

bool KeyWaiting() {
  if (Keys.head == Keys.tail && Keys.fill != nullptr) Keys.fill(false);
  return Keys.head != Keys.tail;
}

int ReadCode() {
  while (Keys.head == Keys.tail) {
    if (Keys.fill == nullptr) std::abort();
    Keys.fill(true);
  }
  int code = Keys.codes[Keys.head];
  Keys.head = (Keys.head + 1) % kQueueSize;
  // A mouse code takes its event with it, however it is read.
  if (Keys.afterPrefix && code == kMouseScan && Mice.head != Mice.tail) {
    LastMouse = Mice.events[Mice.head];
    Mice.head = (Mice.head + 1) % kMouseQueueSize;
  }
  Keys.afterPrefix = !Keys.afterPrefix && code == 0;
  return code;
}

uint16_t ReadKey() {
  int code = ReadCode();
  if (code != 0) return static_cast<uint16_t>(code);
  return static_cast<uint16_t>(ReadCode() << 8);
}

namespace {
void QueueCode(unsigned char code) {
  int next = (Keys.tail + 1) % kQueueSize;
  if (next == Keys.head) return;  // full: the key is lost, as on a PC
  Keys.codes[Keys.tail] = code;
  Keys.tail = next;
}
}  // namespace

void QueueKey(uint16_t key) {
  if (key >= 0x100) {
    // An extended key takes two places; keep it whole or drop it whole.
    if ((Keys.tail + 2) % kQueueSize == Keys.head ||
        (Keys.tail + 1) % kQueueSize == Keys.head)
      return;
    QueueCode(0);
    QueueCode(static_cast<unsigned char>(key >> 8));
  } else {
    QueueCode(static_cast<unsigned char>(key));
  }
}

void QueueMouse(const MouseEvent& event) {
  if ((Mice.tail + 1) % kMouseQueueSize == Mice.head) return;
  const int before = QueuedCodes();
  QueueKey(kKeyMouse);
  if (QueuedCodes() == before) return;  // the key queue was full
  Mice.events[Mice.tail] = event;
  Mice.tail = (Mice.tail + 1) % kMouseQueueSize;
}

void PutBackKey(uint16_t key) {
  const int places = key >= 0x100 ? 2 : 1;
  if (QueuedCodes() + places >= kQueueSize - 1) return;
  if (key == kKeyMouse) {
    if ((Mice.tail + 1) % kMouseQueueSize == Mice.head) return;
    Mice.head = (Mice.head - 1 + kMouseQueueSize) % kMouseQueueSize;
    Mice.events[Mice.head] = LastMouse;
  }
  Keys.head = (Keys.head - places + kQueueSize) % kQueueSize;
  if (places == 2) {
    Keys.codes[Keys.head] = 0;
    Keys.codes[(Keys.head + 1) % kQueueSize] = static_cast<unsigned char>(key >> 8);
  } else {
    Keys.codes[Keys.head] = static_cast<unsigned char>(key);
  }
  Keys.afterPrefix = false;
}

void ClearKeyQueue() {
  Keys.head = Keys.tail = 0;
  Keys.afterPrefix = false;
  Mice.head = Mice.tail = 0;
}

int QueuedCodes() { return (Keys.tail - Keys.head + kQueueSize) % kQueueSize; }

void RingBell() { Screen.bells++; }

int TakeBells() {
  int bells = Screen.bells;
  Screen.bells = 0;
  return bells;
}

}  // namespace screen
