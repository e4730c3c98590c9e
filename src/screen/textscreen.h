// The text screen: an 80x25 model of character cells with text windows,
// a text position, colours and a cursor shape, plus the keyboard queue.
// Pure memory: the platform draws the model and fills the key queue.
#pragma once
#include <cstdint>

namespace screen {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// One character cell. The character is a Unicode code point; the attribute
// is the DOS colour byte, background in the high nibble, text in the low.
struct Cell {
  char32_t ch;
  uint8_t attr;
};

struct TextScreen {
  Cell cells[kRows][kColumns];
  int windowTop, windowLeft, windowBottom, windowRight;  // screen coordinates
  int row, column;              // text position, screen coordinates
  uint8_t foreground, background;
  uint16_t cursorShape;         // 0x0607 underline, 0x0007 block
};

// The one screen of the program.
extern TextScreen Screen;

// Key codes of the extended keys (scan code shifted left 8 bits).
constexpr uint16_t kKeyHome = 0x4700, kKeyUp = 0x4800, kKeyPgUp = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00, kKeyRight = 0x4D00, kKeyEnd = 0x4F00;
constexpr uint16_t kKeyDown = 0x5000, kKeyPgDn = 0x5100, kKeyIns = 0x5200;
constexpr uint16_t kKeyDel = 0x5300, kKeyF1 = 0x3B00, kKeyF10 = 0x4400;
constexpr uint16_t kKeyF11 = 0x8500, kKeyF12 = 0x8600;
// A key no routine takes: an unknown escape sequence or a character that
// code page 437 lacks.
constexpr uint16_t kKeyUnknown = 0xFF00;
constexpr uint16_t kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27;

constexpr uint16_t kCursorUnderline = 0x0607;
constexpr uint16_t kCursorBlock = 0x0007;

// Puts the model in its start state: blank cells in light grey on black,
// the whole screen as window, position (1, 1), underline cursor, empty
// key queue.
void ResetScreen();

void SetWindow(int top, int left, int bottom, int right);
void SetPosition(int row, int column);
void GetPosition(int& row, int& column);
// Writes a NUL-terminated code page 437 text at the position.
void WriteText(const char* text);
// Writes a NUL-terminated text of code points at the position.
void WriteText(const char32_t* text);
void SetForeground(int colour);
void SetBackground(int colour);
void SetCursorShape(uint16_t shape);

// Keyboard: a queue of codes as a PC BIOS gives them, 0 before the scan
// code of an extended key.
bool KeyWaiting();
int ReadCode();
uint16_t ReadKey();
// Queues one KeyCode (an extended key as 0 and its scan code).
void QueueKey(uint16_t key);
// Drops every queued code.
void ClearKeyQueue();
int QueuedCodes();

// Writes 0x07, the bell.
void RingBell();

}  // namespace screen
