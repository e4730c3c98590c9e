// The text screen: an 80x25 model of character cells with text windows,
// a text position, colours, a cursor shape and the bells rung, plus the
// key queue. Pure memory: whoever owns the terminal draws the model, sends
// the bells and fills the key queue, through the one routine it installs.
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
  int bells;                    // rung and not yet sent (TakeBells)
};

// The one screen of the program.
extern TextScreen Screen;

constexpr uint16_t kCursorUnderline = 0x0607;
constexpr uint16_t kCursorBlock = 0x0007;

// Puts the model in its start state: blank cells in light grey on black,
// the whole screen as window, position (1, 1), underline cursor, no bell,
// empty key queue. The keyboard stays installed.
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
// code of an extended key. Whoever owns the keyboard (the terminal driver,
// a test's scripted keys) fills it through the routine it installs:
// fill(false) queues what was typed already and returns at once;
// fill(true) first brings the terminal up to date with the model (its
// bells, then its cells), then waits until at least one code is queued.
using KeyboardFill = void (*)(bool wait);
// Installs the keyboard; nullptr for none.
void InstallKeyboard(KeyboardFill fill);

bool KeyWaiting();
// Waits for a code through the keyboard; without one, a wait on an empty
// queue could never end and aborts.
int ReadCode();
uint16_t ReadKey();
// Queues one KeyCode (an extended key as 0 and its scan code).
void QueueKey(uint16_t key);
// Drops every queued code.
void ClearKeyQueue();
int QueuedCodes();

// The mouse: an event comes through the key queue as kKeyMouse, an
// extended code no key has, and ReadKey leaves its details in LastMouse.
// Only events that act come: a left click, a turn of the wheel.
constexpr uint16_t kKeyMouse = 0xFE00;
enum MouseAction { kMouseClick = 1, kMouseWheelUp = 2, kMouseWheelDown = 3 };
struct MouseEvent {
  int action;       // a MouseAction
  int row, column;  // the model's cell, from 1; beyond 25 or 80 outside it
};
// Queues one event as kKeyMouse; dropped whole when the queue is full.
void QueueMouse(const MouseEvent& event);
// The event of the last kKeyMouse read.
extern MouseEvent LastMouse;
// Puts key, the one just read, back at the head of the queue, so that the
// next ReadKey returns it again (kKeyMouse with LastMouse).
void PutBackKey(uint16_t key);

// Rings the bell: counted in the model, and sent (0x07) by the terminal's
// owner before it next waits or hands the terminal over.
void RingBell();
// The bells rung since the last call; the count starts again at 0.
int TakeBells();

}  // namespace screen
