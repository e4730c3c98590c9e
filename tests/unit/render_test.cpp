// Frame drawing: the bytes sent, read back through a real terminal emulator.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "platform/render.h"
#include "screen/cp437.h"
#include "screen/textscreen.h"

using namespace screen;

namespace {

// A terminal emulator of 80x25 fed with what the renderer sends.
struct Emulator {
  VTerm* vt;
  VTermScreen* vs;
  Emulator() {
    vt = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt, 1);
    vs = vterm_obtain_screen(vt);
    vterm_screen_reset(vs, 1);
  }
  ~Emulator() { vterm_free(vt); }
  void Feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
  VTermScreenCell CellAt(int r, int c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(vs, VTermPos{r, c}, &cell);
    return cell;
  }
  int Index(const VTermColor& colour) {
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -1;
  }
};

// The ANSI colour index a DOS colour shows as.
int AnsiIndex(int dos) { return platform::AnsiColour(dos & 7) + (dos & 8); }

// Every cell and the cursor of the emulator equal the model's.
void ExpectEmulatorShowsModel(Emulator& em) {
  for (int r = 0; r < kRows; r++) {
    for (int c = 0; c < kColumns; c++) {
      VTermScreenCell cell = em.CellAt(r, c);
      const Cell& want = Screen.cells[r][c];
      char32_t got = cell.chars[0] ? cell.chars[0] : U' ';
      ASSERT_EQ(got, want.ch) << "cell " << r + 1 << "," << c + 1;
      ASSERT_EQ(em.Index(cell.bg), AnsiIndex(want.attr >> 4)) << "bg " << r + 1 << "," << c + 1;
      if (want.ch != U' ') {
        ASSERT_EQ(em.Index(cell.fg), AnsiIndex(want.attr & 15)) << "fg " << r + 1 << "," << c + 1;
      }
    }
  }
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(em.vt), &pos);
  EXPECT_EQ(pos.row + 1, Screen.row);
  EXPECT_EQ(pos.col + 1, Screen.column);
}

// The program's start: light grey on a blue screen, nothing sent yet.
void StartBlueScreen(platform::FrontBuffer& front) {
  platform::InvalidateFront(front);
  ResetScreen();
  SetBackground(1);
  SetForeground(7);
  for (int i = 0; i < 52; i++) WriteText("\n");
}

uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

TEST(RenderTest, RandomFramesReadBackExactlyInAnEmulator) {
  Emulator em;
  platform::FrontBuffer front;
  StartBlueScreen(front);
  uint32_t seed = 12345;
  for (int frame = 0; frame < 200; frame++) {
    int ops = 1 + static_cast<int>(Next(seed) % 12);
    for (int op = 0; op < ops; op++) {
      switch (Next(seed) % 6) {
        case 0: {
          int top = 1 + static_cast<int>(Next(seed) % 25), left = 1 + static_cast<int>(Next(seed) % 80);
          int bottom = top + static_cast<int>(Next(seed) % (26 - top));
          int right = left + static_cast<int>(Next(seed) % (81 - left));
          SetWindow(top, left, bottom, right);
          break;
        }
        case 1:
          SetPosition(1 + static_cast<int>(Next(seed) % 25), 1 + static_cast<int>(Next(seed) % 80));
          break;
        case 2:
          SetForeground(static_cast<int>(Next(seed) % 16));
          break;
        case 3:
          SetBackground(static_cast<int>(Next(seed) % 8));
          break;
        default: {
          char text[40];
          int n = static_cast<int>(Next(seed) % 39);
          for (int k = 0; k < n; k++) {
            unsigned v = Next(seed) % 10;
            text[k] = v == 0 ? '\n' : v < 4 ? ' ' : static_cast<char>(1 + Next(seed) % 255);
          }
          text[n] = 0;
          WriteText(text);
        }
      }
    }
    std::string bytes;
    platform::RenderFrame(Screen, front, true, bytes);
    em.Feed(bytes);
    ExpectEmulatorShowsModel(em);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "frame " << frame;
      return;
    }
  }
}

// What the terminal should show for a model cell: a wide character with
// its right half, a blank for a right half alone, the substitute for a wide
// character without its right half. 0: the right half of a pair, skipped.
char32_t ShownFor(int r, int c) {
  char32_t ch = Screen.cells[r][c].ch;
  bool leadBefore = c > 0 && Screen.cells[r][c - 1].ch != kWideTail &&
                    Screen.cells[r][c - 1].ch >= 0x1100 && wcwidth(static_cast<wchar_t>(Screen.cells[r][c - 1].ch)) == 2;
  if (ch == kWideTail) return leadBefore ? 0 : U' ';
  if (ch >= 0x1100 && wcwidth(static_cast<wchar_t>(ch)) == 2)
    return c + 1 < kColumns && Screen.cells[r][c + 1].ch == kWideTail ? ch : kSubstitute;
  return ch;
}

TEST(RenderTest, WideCharactersAndTheirHalvesReadBackExactly) {
  Emulator em;
  platform::FrontBuffer front;
  StartBlueScreen(front);
  const char* const names[] = {"中文文件名", "a中b", "日本語のファイル名.txt", "x", "한국어",
                               "e\xcc\x81", "plain name", "\xf0\x9f\x98\x80smile"};
  uint32_t seed = 99;
  for (int frame = 0; frame < 300; frame++) {
    int ops = 1 + static_cast<int>(Next(seed) % 6);
    for (int op = 0; op < ops; op++) {
      SetForeground(static_cast<int>(Next(seed) % 16));
      SetPosition(1 + static_cast<int>(Next(seed) % 25), 1 + static_cast<int>(Next(seed) % 80));
      char32_t cells[64];
      int n = DecodeForScreen(names[Next(seed) % 8], cells, 63);
      int keep = static_cast<int>(Next(seed) % (n + 1));  // a cut may split a pair
      cells[keep] = 0;
      WriteText(cells);
    }
    std::string bytes;
    platform::RenderFrame(Screen, front, true, bytes);
    em.Feed(bytes);
    for (int r = 0; r < kRows; r++) {
      for (int c = 0; c < kColumns; c++) {
        char32_t want = ShownFor(r, c);
        if (want == 0) continue;
        VTermScreenCell cell = em.CellAt(r, c);
        char32_t got = cell.chars[0] ? cell.chars[0] : U' ';
        ASSERT_EQ(got, want) << "frame " << frame << " cell " << r + 1 << "," << c + 1;
        ASSERT_EQ(em.Index(cell.bg), AnsiIndex(Screen.cells[r][c].attr >> 4));
        if (want != U' ') {
          ASSERT_EQ(em.Index(cell.fg), AnsiIndex(Screen.cells[r][c].attr & 15));
        }
      }
    }
  }
}

TEST(RenderTest, UnchangedScreenAndTextColourOfBlanksSendNothing) {
  platform::FrontBuffer front;
  StartBlueScreen(front);
  SetPosition(10, 10);
  WriteText("NAME.TXT");
  std::string bytes;
  platform::RenderFrame(Screen, front, true, bytes);
  ASSERT_FALSE(bytes.empty());
  bytes.clear();
  platform::RenderFrame(Screen, front, true, bytes);
  EXPECT_EQ(bytes, "");
  SetForeground(15);
  SetPosition(10, 18);
  WriteText("       ");  // blanks in another text colour on the same blue
  SetPosition(10, 18);  // where the cursor stood
  platform::RenderFrame(Screen, front, true, bytes);
  EXPECT_EQ(bytes, "");
}

TEST(RenderTest, ControlCharactersNeverReachTheTerminal) {
  platform::FrontBuffer front;
  platform::InvalidateFront(front);
  ResetScreen();
  const char32_t hostile[] = {0x1B, U'[', U'2', U'J', 0x07, 0x9B, 0x0A, 0x0D, 0};
  WriteText(hostile);
  std::string bytes;
  platform::RenderFrame(Screen, front, true, bytes);
  // Remove our own sequences, then no control byte may be left.
  std::string rest;
  for (size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] == '\x1b') {
      size_t j = i + 1;
      if (j < bytes.size() && bytes[j] == '[') {
        j++;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) j++;
      }
      i = j;
      continue;
    }
    rest += bytes[i];
  }
  for (char ch : rest)
    EXPECT_FALSE((static_cast<unsigned char>(ch) < 0x20 && ch != '\r' && ch != '\n'))
        << "control byte " << static_cast<int>(ch);
  EXPECT_NE(rest.find("?[2J?"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("\xc2\x9b"), std::string::npos) << "a C1 CSI went out";
}

TEST(RenderTest, WithoutUtf8EveryCharacterIsAnAsciiStandIn) {
  platform::FrontBuffer front;
  platform::InvalidateFront(front);
  ResetScreen();
  const char text[] = {static_cast<char>(0xC4), static_cast<char>(0xCD), static_cast<char>(0xBA),
                       static_cast<char>(0xCC), static_cast<char>(0xCB), static_cast<char>(0xB9),
                       0x1B, static_cast<char>(0x82), 'A', 0};
  WriteText(text);
  std::string bytes;
  platform::RenderFrame(Screen, front, false, bytes);
  for (char ch : bytes) ASSERT_LT(static_cast<unsigned char>(ch), 0x80);
  EXPECT_NE(bytes.find("-=|+++<?A"), std::string::npos) << bytes;
}

}  // namespace
