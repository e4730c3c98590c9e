// The screen layout: rows 1-2 title area, rows 3-22 directory window,
// rows 23-25 command window with the help panel at its right.
#include "screen/layout.h"

#include "screen/textscreen.h"
#include "text/characters.h"
#include "text/cp437.h"

namespace screen {

namespace {

const char kTitleText[] = "KELVOR version " KELVOR_VERSION "  menu/directory shell for ARJ";

// The help lines, 37 characters each, by mode.
const char* const kHelpLines[4][2] = {
    {"ENTER selects command, ESC Quits     ", "TAB toggles to file window           "},
    {"SPACE selects/deselects file         ", "TAB toggles to command window        "},
    {"ESCAPE aborts entry, ENTER ends entry", "Arrows, Home, End, and Ins are active"},
    {"\"No\" is default                      ", "                                     "},
};

// The longest directory text the rule shows.
constexpr int kDirectoryRoom = 63;

}  // namespace

void ClearScreen() {
  // What 52 line breaks leave, without scrolling the model for each: a
  // window has at most 25 rows and at most 24 breaks move down, so the rest
  // scroll it 28 times or more. Every cell of the window is blank in the
  // current colours, the position at its bottom row, left column.
  const Cell blank{U' ', static_cast<uint8_t>((Screen.background << 4) | Screen.foreground)};
  for (int r = Screen.windowTop; r <= Screen.windowBottom; r++)
    for (int c = Screen.windowLeft; c <= Screen.windowRight; c++) Screen.cells[r - 1][c - 1] = blank;
  Screen.row = Screen.windowBottom;
  Screen.column = Screen.windowLeft;
}

void DrawTitleArea(const char* path) {
  SetPosition(1, 1);
  WriteText(kTitleText);

  static char32_t decoded[4096];
  char32_t rule[kColumns + 1];
  int n = 0;
  for (int i = 0; i < 4; i++) rule[n++] = text::Cp437ToUnicode(0xC4);
  rule[n++] = U' ';
  if (path != nullptr) {
    int length = text::DecodeForScreen(path, decoded, 4096);
    if (length > 4096) length = 4096;
    int start = 0;
    if (length > kDirectoryRoom) {
      // Too long: the end of the path, which names where we are, after a mark.
      start = length - (kDirectoryRoom - 1);
      rule[n++] = text::kCutMark;
      if (decoded[start] == text::kWideTail) decoded[start] = U' ';  // its left half was cut
    }
    for (int i = start; i < length; i++) rule[n++] = decoded[i];
  } else {
    rule[n++] = U'?';
  }
  rule[n++] = U' ';
  while (n < kColumns) rule[n++] = text::Cp437ToUnicode(0xC4);
  rule[n] = 0;
  SetPosition(2, 1);
  WriteText(rule);
}

void DrawCommandFrame() {
  char line[kColumns + 1];
  line[0] = static_cast<char>(0xCC);
  for (int i = 1; i < 40; i++) line[i] = static_cast<char>(0xCD);
  line[40] = static_cast<char>(0xCB);
  for (int i = 41; i < 79; i++) line[i] = static_cast<char>(0xCD);
  line[79] = static_cast<char>(0xB9);
  line[80] = '\0';
  WriteText(line);
  const char bar[] = {static_cast<char>(0xBA), '\0'};
  SetPosition(2, 41);
  WriteText(bar);
  SetPosition(3, 41);
  WriteText(bar);
}

void SelectWindow(const Region& region) {
  SetWindow(region.top, region.left, region.bottom, region.right);
}

void ShowHelp(HelpMode mode) {
  SelectWindow(kHelpPanel);
  if (mode < kMenuHelp || mode > kDeleteHelp) return;
  SetPosition(1, 1);
  WriteText(kHelpLines[mode - 1][0]);
  SetPosition(2, 1);
  WriteText(kHelpLines[mode - 1][1]);
}

}  // namespace screen
