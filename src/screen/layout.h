// The fixed screen layout: title area, command frame and help panel.
#pragma once

#include "screen/textscreen.h"

namespace screen {

// A region of the screen as a text window: top, left, bottom, right in
// screen coordinates.
struct Region {
  int top, left, bottom, right;
};
constexpr Region kWholeScreen = {1, 1, 25, 80};
constexpr Region kDirectoryWindow = {3, 1, 22, 80};  // the grid of cells
constexpr Region kCommandWindow = {23, 1, 25, 80};   // frame, menu bar, prompts, notices
constexpr Region kHelpPanel = {24, 43, 25, 80};      // two help lines
constexpr Region kMenuBar = {24, 2, 24, 40};         // the words, left of the frame's separator

// Whether screen cell (row, column) lies in the region.
inline bool Contains(const Region& region, int row, int column) {
  return row >= region.top && row <= region.bottom && column >= region.left && column <= region.right;
}

// The colours: every text on one background, the highlight brighter.
constexpr int kBackgroundColour = 1;
constexpr int kNormalColour = 7;
constexpr int kHighlightColour = 15;

// Whose keys the help panel tells.
enum HelpMode { kMenuHelp = 1, kDirectoryHelp = 2, kPromptHelp = 3, kDeleteHelp = 4 };

// The fewest terminal rows that show the screen: on exactly this many the
// title row (screen row 1) is left out. Fewer columns than the screen's
// show nothing.
constexpr int kFewestRows = kRows - 1;
inline bool ShowsScreen(int rows, int columns) { return rows >= kFewestRows && columns >= kColumns; }
// The screen rows left out at the top on a terminal of that many rows.
inline int RowsLeftOut(int rows) { return rows == kFewestRows ? 1 : 0; }

// Makes the region the current text window.
void SelectWindow(const Region& region);

// Blanks the whole screen in the current colours by scrolling it away.
void ClearScreen();
// Row 1, the title; row 2, the rule with the directory path (bytes in
// the locale's set), or "?" for nullptr, when it cannot be told.
void DrawTitleArea(const char* path);
// The frame line of the command window and its two separators; the
// command window must be the current window, the position at its (1, 1).
void DrawCommandFrame();
// The two help lines of a mode in the help panel, which stays the
// current window.
void ShowHelp(HelpMode mode);

}  // namespace screen
