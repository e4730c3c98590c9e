// Console key events to DOS KeyCodes. The events are written with the
// values Windows documents (virtual keys, control-key state bits), not
// with the mapping's own names, so a wrong constant shows here.
#include "platform/windows/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/keycodes.h"

namespace {

using platform::ConsoleKeyEvent;

// dwControlKeyState bits as documented for KEY_EVENT_RECORD.
constexpr uint32_t kRightAlt = 0x01, kLeftAlt = 0x02, kLeftCtrl = 0x08, kShift = 0x10;
constexpr uint32_t kNumLock = 0x20, kEnhanced = 0x100;
constexpr uint16_t kUnk = text::kKeyUnknown, kNone = platform::kNoKey;

uint16_t MapOne(bool down, uint16_t vk, uint32_t state, char16_t ch) {
  platform::ConsoleKeyState keyState = {};
  return platform::MapConsoleKey(keyState, ConsoleKeyEvent{down, vk, state, ch});
}

TEST(WindowsKeymapTest, EachConsoleKeyGivesItsDosCode) {
  struct Case {
    const char* key;
    uint16_t vk;
    uint32_t state;
    char16_t ch;
    uint16_t code;
  };
  const Case cases[] = {
      // The cursor block (enhanced) and the keypad with NumLock off.
      {"Up", 0x26, kEnhanced, 0, 0x4800}, {"Down", 0x28, kEnhanced, 0, 0x5000},
      {"Left", 0x25, kEnhanced, 0, 0x4B00}, {"Right", 0x27, kEnhanced, 0, 0x4D00},
      {"Home", 0x24, kEnhanced, 0, 0x4700}, {"End", 0x23, kEnhanced, 0, 0x4F00},
      {"PgUp", 0x21, kEnhanced, 0, 0x4900}, {"PgDn", 0x22, kEnhanced, 0, 0x5100},
      {"Ins", 0x2D, kEnhanced, 0, 0x5200}, {"Del", 0x2E, kEnhanced, 0, 0x5300},
      {"keypad Up", 0x26, 0, 0, 0x4800}, {"keypad Del", 0x2E, 0, 0, 0x5300},
      // Modifiers do not change an extended key, as on the terminals.
      {"Ctrl+Up", 0x26, kEnhanced | kLeftCtrl, 0, 0x4800},
      {"Shift+End", 0x23, kEnhanced | kShift, 0, 0x4F00},
      {"Alt+Left", 0x25, kEnhanced | kLeftAlt, 0, 0x4B00},
      {"F1", 0x70, 0, 0, 0x3B00}, {"F2", 0x71, 0, 0, 0x3C00}, {"F5", 0x74, 0, 0, 0x3F00},
      {"F10", 0x79, 0, 0, 0x4400}, {"F11", 0x7A, 0, 0, 0x8500}, {"F12", 0x7B, 0, 0, 0x8600},
      {"Shift+F3", 0x72, kShift, 0, 0x3D00},
      {"F13", 0x7C, 0, 0, kNone},
      // The control keys.
      {"Backspace", 0x08, 0, 0x08, 8}, {"Ctrl+Backspace", 0x08, kLeftCtrl, 0x7F, 8},
      {"Tab", 0x09, 0, 0x09, 9}, {"Shift+Tab", 0x09, kShift, 0x09, kUnk},
      {"Enter", 0x0D, 0, 0x0D, 13}, {"keypad Enter", 0x0D, kEnhanced, 0x0D, 13},
      {"Ctrl+Enter", 0x0D, kLeftCtrl, 0x0A, 13},
      {"Esc", 0x1B, 0, 0x1B, 27}, {"Space", 0x20, 0, u' ', 32},
      // Characters: ASCII as it is, the rest by code page 437.
      {"a", 0x41, 0, u'a', 'a'}, {"Shift+A", 0x41, kShift, u'A', 'A'},
      {"y", 0x59, 0, u'y', 0x79}, {"N", 0x4E, kShift, u'N', 0x4E},
      {"Ctrl+A", 0x41, kLeftCtrl, 0x01, 1},
      {"keypad 8, NumLock on", 0x68, kNumLock, u'8', '8'},
      {"e acute", 0x00, 0, u'\u00E9', 0x82}, {"u umlaut", 0xBA, 0, u'\u00FC', 0x81},
      {"pound", 0x33, kShift, u'\u00A3', 0x9C}, {"box drawing", 0, 0, u'\u2550', 0xCD},
      {"euro, not in 437", 0x45, kLeftCtrl | kRightAlt, u'\u20AC', kUnk},
      {"C1 control", 0, 0, u'\u0085', kUnk},
      {"DEL character", 0, 0, 0x7F, 8},
      // AltGr (Ctrl with right Alt) types characters; Alt alone makes a key
      // no routine takes, as DOS's Alt codes.
      {"AltGr+q = @", 0x51, kLeftCtrl | kRightAlt, u'@', '@'},
      {"Alt+a", 0x41, kLeftAlt, u'a', kUnk}, {"Alt+Enter", 0x0D, kLeftAlt, 0x0D, kUnk},
      {"Alt+Esc", 0x1B, kLeftAlt, 0x1B, kUnk},
      // Keys that make no key.
      {"Shift", 0x10, kShift, 0, kNone}, {"Ctrl", 0x11, kLeftCtrl, 0, kNone},
      {"Alt", 0x12, kLeftAlt, 0, kNone}, {"Caps Lock", 0x14, 0, 0, kNone},
      {"Windows key", 0x5B, kEnhanced, 0, kNone}, {"dead key", 0xDE, 0, 0, kNone},
      {"unknown, no character", 0x00, 0, 0, kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(MapOne(true, c.vk, c.state, c.ch), c.code) << c.key;
}

TEST(WindowsKeymapTest, ReleasesMakeNoKeyButTheEndOfAnAltCode) {
  EXPECT_EQ(MapOne(false, 0x26, kEnhanced, 0), kNone);
  EXPECT_EQ(MapOne(false, 0x41, 0, u'a'), kNone);
  EXPECT_EQ(MapOne(false, 0x12, 0, 0), kNone);

  // Alt+130 on the keypad, NumLock off then on: the digits come as keypad
  // keys with Alt held and make nothing; the release of Alt carries é.
  for (uint32_t numLock : {0u, kNumLock}) {
    std::vector<ConsoleKeyEvent> events = {
        {true, 0x12, kLeftAlt | numLock, 0},
        {true, static_cast<uint16_t>(numLock ? 0x61 : 0x23), kLeftAlt | numLock, 0},  // 1 / End
        {false, static_cast<uint16_t>(numLock ? 0x61 : 0x23), kLeftAlt | numLock, 0},
        {true, static_cast<uint16_t>(numLock ? 0x63 : 0x22), kLeftAlt | numLock, 0},  // 3 / PgDn
        {true, static_cast<uint16_t>(numLock ? 0x60 : 0x2D), kLeftAlt | numLock, 0},  // 0 / Ins
        {false, 0x12, numLock, u'\u00E9'},
    };
    platform::ConsoleKeyState state = {};
    std::vector<uint16_t> codes;
    for (const ConsoleKeyEvent& e : events) {
      uint16_t code = platform::MapConsoleKey(state, e);
      if (code != kNone) codes.push_back(code);
    }
    EXPECT_EQ(codes, std::vector<uint16_t>{0x82}) << "NumLock " << numLock;
  }
}

TEST(WindowsKeymapTest, CharacterPastTheBmpIsOneUnknownKey) {
  // U+1F600 comes as its two halves, one event each.
  platform::ConsoleKeyState state = {};
  EXPECT_EQ(platform::MapConsoleKey(state, {true, 0, 0, 0xD83D}), kNone);
  EXPECT_EQ(platform::MapConsoleKey(state, {true, 0, 0, 0xDE00}), kUnk);
  // The pair is done: the next key is itself.
  EXPECT_EQ(platform::MapConsoleKey(state, {true, 0x41, 0, u'a'}), 'a');
  // A first half whose second never comes is dropped for the key after it.
  EXPECT_EQ(platform::MapConsoleKey(state, {true, 0, 0, 0xD83D}), kNone);
  EXPECT_EQ(platform::MapConsoleKey(state, {true, 0x26, kEnhanced, 0}), 0x4800);
  EXPECT_EQ(state.highSurrogate, 0);
  // A second half alone is one key too.
  EXPECT_EQ(platform::MapConsoleKey(state, {true, 0, 0, 0xDC00}), kUnk);
}

}  // namespace

namespace {

// A stream of console mouse events, written with the values Windows
// documents for MOUSE_EVENT_RECORD (dwButtonState 1 left, 2 right; the
// wheel's turn in the high word, 120 a notch; dwEventFlags 1 moved, 2
// double click, 4 wheel, 8 horizontal wheel), through one state; the
// model events they give, as action@row,column, "-" for none. The model
// stands at buffer cell (2, 100) for model row 2: a 24-row window.
TEST(WindowsMouseTest, EachConsoleMouseEventGivesItsModelEvent) {
  struct Case {
    const char* what;
    uint32_t buttons, control, flags;
    int x, y;
    const char* gives;
  } cases[] = {
      {"left press at the window's top left", 0x1, 0, 0, 2, 100, "1@2,1"},
      {"its release", 0x0, 0, 0, 2, 100, "-"},
      {"left press at 80x25", 0x1, 0, 0, 81, 123, "1@25,80"},
      {"a move holding it", 0x1, 0, 0x1, 50, 110, "-"},
      {"right pressed as well", 0x3, 0, 0, 50, 110, "-"},
      {"all released", 0x0, 0, 0, 50, 110, "-"},
      {"right alone", 0x2, 0, 0, 10, 105, "-"},
      {"left with right held", 0x3, 0, 0, 10, 105, "1@7,9"},
      {"released", 0x0, 0, 0, 10, 105, "-"},
      {"double click's second press", 0x1, 0, 0x2, 10, 105, "1@7,9"},
      {"released", 0x0, 0, 0, 10, 105, "-"},
      {"wheel forward", 120u << 16, 0, 0x4, 5, 106, "2@8,4"},
      {"wheel back", 0xFF88u << 16, 0, 0x4, 5, 106, "3@8,4"},
      {"horizontal wheel", 120u << 16, 0, 0x8, 5, 106, "-"},
      {"shift click", 0x1, 0x10, 0, 5, 106, "-"},
      {"released", 0x0, 0x10, 0, 5, 106, "-"},
      {"ctrl click", 0x1, 0x08, 0, 5, 106, "-"},
      {"released", 0x0, 0, 0, 5, 106, "-"},
      {"click with NumLock and CapsLock on", 0x1, 0x20 | 0x80, 0, 5, 106, "1@8,4"},
      {"released", 0x0, 0, 0, 5, 106, "-"},
      {"click left of the model", 0x1, 0, 0, 0, 99, "1@1,-1"},
  };
  platform::ConsoleMouseState state = {};
  const platform::ConsoleOrigin origin = {2, 100, 1};
  for (const Case& c : cases) {
    screen::MouseEvent out = {};
    const bool acts = platform::MapConsoleMouse(state, {c.buttons, c.control, c.flags, c.x, c.y}, origin, out);
    const std::string got = acts ? std::to_string(out.action) + "@" + std::to_string(out.row) + "," +
                                       std::to_string(out.column)
                                 : "-";
    EXPECT_EQ(got, c.gives) << c.what;
  }
}

}  // namespace
