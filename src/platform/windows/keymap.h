// Console key events to DOS KeyCodes. Pure: the Windows values read here
// are spelled out (the console driver checks them against windows.h), so
// the mapping is tested on every platform.
#pragma once
#include <cstdint>

#include "screen/textscreen.h"

namespace platform {

// Virtual keys (VK_*) and control-key state bits of a KEY_EVENT_RECORD.
constexpr uint16_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10;
constexpr uint16_t kVkControl = 0x11, kVkMenu = 0x12, kVkEscape = 0x1B;
constexpr uint16_t kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr uint16_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr uint16_t kVkInsert = 0x2D, kVkDelete = 0x2E, kVkClear = 0x0C;
constexpr uint16_t kVkNumpad0 = 0x60, kVkNumpad9 = 0x69, kVkF1 = 0x70, kVkF12 = 0x7B;
constexpr uint32_t kRightAltPressed = 0x0001, kLeftAltPressed = 0x0002;
constexpr uint32_t kRightCtrlPressed = 0x0004, kLeftCtrlPressed = 0x0008;
constexpr uint32_t kShiftPressed = 0x0010, kEnhancedKey = 0x0100;

// What a KEY_EVENT_RECORD tells of one key event.
struct ConsoleKeyEvent {
  bool down;             // bKeyDown
  uint16_t virtualKey;   // wVirtualKeyCode
  uint32_t controlState; // dwControlKeyState
  char16_t character;    // uChar.UnicodeChar, 0 for none
};

// What lasts from one event to the next: the first half of a character
// outside the BMP, which comes as two events.
struct ConsoleKeyState {
  char16_t highSurrogate;
};

// The event makes no key (a release, a modifier, a digit of an Alt code).
constexpr uint16_t kNoKey = 0;

// The KeyCode of one console key event, or kNoKey. The extended keys by
// their virtual key whatever the modifiers (Up 0x4800 ... F12 0x8600);
// Backspace 8, Enter 13 (Ctrl+Enter too), Esc 27; Shift+Tab, and Alt with
// any of these or a character, are keys no routine takes (DOS gave them
// extended codes); a character that code page 437 has becomes its code,
// any other kKeyUnknown. A key without a character that is none of these (a dead
// key, a Windows key, a media key) makes no key. An Alt code typed on the
// keypad comes as the character on the release of Alt.
uint16_t MapConsoleKey(ConsoleKeyState& state, const ConsoleKeyEvent& event);



// Button, event and control-key bits of a MOUSE_EVENT_RECORD.
constexpr uint32_t kLeftButtonPressed = 0x0001;
constexpr uint32_t kMouseMoved = 0x0001, kDoubleClick = 0x0002, kMouseWheeled = 0x0004;

// What a MOUSE_EVENT_RECORD tells of one mouse event.
struct ConsoleMouseEvent {
  uint32_t buttonState;   // dwButtonState: buttons held; the wheel's turn in the high word
  uint32_t controlState;  // dwControlKeyState
  uint32_t flags;         // dwEventFlags
  int x, y;               // dwMousePosition, a cell of the screen buffer
};

// What lasts from one event to the next: the buttons held.
struct ConsoleMouseState {
  uint32_t buttons;
};

// Where the model stands in the screen buffer: the buffer cell that shows
// model row firstRow + 1, column 1, and the rows left out at the top.
struct ConsoleOrigin {
  int x, y, firstRow;
};

// The model's event for one console mouse event; false when it does
// nothing. A press of the left button (the second of a double click
// too) is a click, the wheel turned forward Up, back Down; other
// buttons, releases, moves, the horizontal wheel, and any with Shift, Alt
// or Ctrl do nothing.
bool MapConsoleMouse(ConsoleMouseState& state, const ConsoleMouseEvent& event, const ConsoleOrigin& origin,
                     screen::MouseEvent& out);

}  // namespace platform
