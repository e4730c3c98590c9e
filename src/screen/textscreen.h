// The text screen: an 80x25 model of character cells with text windows,
// a text position, colours and a cursor shape, plus the keyboard queue.
// Pure memory: the platform draws the model and fills the key queue.
#pragma once
#include <cstdint>

#include "text/keycodes.h"  // what ReadKey returns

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
