// The screen layout: title area, command frame, help panel.
#include <gtest/gtest.h>

#include <string>

#include "model_text.h"
#include "screen/layout.h"
#include "screen/textscreen.h"

using namespace screen;
using testing_support::ModelAttr;
using testing_support::ModelRow;

namespace {

// Takes a string rather than a char because the box-drawing characters in the expected rows are
// several UTF-8 bytes each.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// Colour 7 on 1 is set before the clear. As an attribute byte that is 1 * 16 + 7 = 0x17, the value
// the rule test expects in every cell of row 2.
void StartScreen(const char* directory = "/") {
  ResetScreen();
  SetForeground(7);
  SetBackground(1);
  ClearScreen();
  DrawTitleArea(directory);
}

// The rule of row 2 drawn for a directory.
std::string RuleFor(const char* directory) {
  StartScreen(directory);
  return ModelRow(2);
}

// The widths must add up to exactly 80: four line cells, a blank, one cell for "/", a blank and 73
// more line cells. The position check then shows that writing the last cell moves on to row 3,
// column 1.
TEST(LayoutTest, TitleAndRuleFillRowsOneAndTwoExactly) {
  std::string rule = RuleFor("/");
  EXPECT_EQ(ModelRow(1).substr(0, 19), "KELVOR version 1.02");
  EXPECT_EQ(rule, "──── / " + Repeat("─", 73));
  int row, column;
  GetPosition(row, column);
  EXPECT_EQ(row, 3) << "the rule ends at column 80 and wraps without scrolling";
  EXPECT_EQ(column, 1);
  for (int c = 1; c <= 80; c++) EXPECT_EQ(ModelAttr(2, c), 0x17);
}

// The name is 10 + 70 = 80 characters, more than the rule has room for. At most 63 cells go to the
// name: the cut mark and the last 62 cells. With 4 + 1 before it and 1 + 11 after it the row is
// again 80 wide.
TEST(LayoutTest, LongDirectoryShowsItsEndAfterACutMark) {
  std::string rule = RuleFor(("/home/ann/" + std::string(70, 'd')).c_str());
  std::string shown = "…" + std::string(62, 'd');
  EXPECT_EQ(rule, "──── " + shown + " " + Repeat("─", 11));
  // A character two columns wide whose left half falls off leaves a blank.
  rule = RuleFor(("a\xe6\x97\xa5" + std::string(61, 'x')).c_str());
  // The name takes 1 + 2 + 61 = 64 cells, one too many. The last 62 cells begin in the middle of
  // the wide character, so its remaining half becomes the blank between the mark and the 61 x's.
  EXPECT_EQ(rule, "──── … " + std::string(61, 'x') + " " + Repeat("─", 11));
}

// An "e" followed by the combining acute accent (bytes CC 81) has to come out as the single
// character é in one cell. "/home/café" therefore counts as 10 cells and leaves 64 for the line.
TEST(LayoutTest, DecomposedDirectoryNameShowsItsPrecomposedCharacters) {
  EXPECT_EQ(RuleFor("/home/cafe\xcc\x81"), "──── /home/café " + Repeat("─", 64));
  // Cut by the cells the characters take, not by their bytes.
  std::string name = "/";
  // This name is 1 + 70 * 3 = 211 bytes but only 71 cells. Counting bytes would keep about a third
  // of the 62 characters expected here.
  for (int i = 0; i < 70; i++) name += "e\xcc\x81";
  EXPECT_EQ(RuleFor(name.c_str()), "──── …" + Repeat("é", 62) + " " + Repeat("─", 11));
}

// A null directory is accepted and takes one cell, so the line after it is as long as the one for
// "/".
TEST(LayoutTest, DirectoryThatCannotBeToldShowsAQuestionMark) {
  EXPECT_EQ(RuleFor(nullptr), "──── ? " + Repeat("─", 73));
}

// The top line is 1 + 39 + 1 + 38 + 1 = 80 cells, which puts the junction in column 41, right
// above the separators checked in rows 24 and 25.
TEST(LayoutTest, CommandFrameFillsRowTwentyThreeAndTheSeparators) {
  StartScreen();
  SetWindow(23, 1, 25, 80);
  DrawCommandFrame();
  EXPECT_EQ(ModelRow(23), "╠" + Repeat("═", 39) + "╦" + Repeat("═", 38) + "╣");
  EXPECT_EQ(ModelRow(24, 41, 41), "║");
  EXPECT_EQ(ModelRow(25, 41, 41), "║");
  EXPECT_EQ(ModelRow(22), std::string(80, ' ')) << "the frame does not scroll";
  EXPECT_EQ(Screen.windowTop, 23);
}

// Each mode's lines cover whatever another mode left, in the panel only.
TEST(LayoutTest, EachHelpModeCoversTheLastOneWithinThePanel) {
  // The enumerators index alone directly, so each must be below 5. The first pass records what a
  // mode draws on a fresh screen, and the second compares every ordered pair with that, a mode
  // following itself included.
  const HelpMode modes[] = {kMenuHelp, kDirectoryHelp, kPromptHelp, kDeleteHelp};
  std::string alone[5][2];
  for (HelpMode m : modes) {
    StartScreen();
    ShowHelp(m);
    alone[m][0] = ModelRow(24, 43, 79);
    alone[m][1] = ModelRow(25, 43, 79);
    // Guards the comparisons below: a mode that drew nothing would otherwise match its own blank
    // record. The panel row is 79 - 43 + 1 = 37 cells.
    EXPECT_NE(alone[m][0], std::string(37, ' ')) << m;
  }
  for (HelpMode from : modes) {
    for (HelpMode to : modes) {
      StartScreen();
      ShowHelp(from);
      ShowHelp(to);
      EXPECT_EQ(ModelRow(24, 43, 79), alone[to][0]) << from << " then " << to;
      EXPECT_EQ(ModelRow(25, 43, 79), alone[to][1]) << from << " then " << to;
      // Three single cells just outside the panel, joined into one string: column 80 of both rows
      // and column 42 of row 24. They stay blank only if no help line runs over an edge.
      EXPECT_EQ(ModelRow(24, 80, 80) + ModelRow(25, 80, 80) + ModelRow(24, 42, 42), "   ");
      EXPECT_EQ(Screen.windowTop, 24);
      EXPECT_EQ(Screen.windowLeft, 43);
    }
  }
  // Values outside the four modes must draw nothing, so the menu help shown before them stays, and
  // so does the panel window.
  for (int mode : {0, 5}) {
    StartScreen();
    ShowHelp(kMenuHelp);
    ShowHelp(static_cast<HelpMode>(mode));
    EXPECT_EQ(ModelRow(24, 43, 79), alone[kMenuHelp][0]) << "mode " << mode << " leaves the old text";
    EXPECT_EQ(Screen.windowLeft, 43);
  }
}

}  // namespace

namespace {

// The screen as 52 line breaks leave it, the way the design clears.
TextScreen ClearedByLineBreaks(const TextScreen& start) {
  // Works on the global Screen and leaves it changed, so a caller that wants to go on from start
  // has to assign it again. 52 breaks are more than twice the 25 rows of the largest window
  // tested, enough to scroll everything out from any starting row.
  Screen = start;
  for (int i = 0; i < 52; i++) WriteText("\n");
  return Screen;
}

// The ASSERT in the loop returns from this helper at the first differing cell, which avoids up to
// 2000 cells of repeated failures but also skips the checks after it. Rows and columns are
// reported from 1, while the array counts from 0.
void ExpectSameScreen(const TextScreen& a, const TextScreen& b, const char* what) {
  for (int r = 0; r < kRows; r++)
    for (int c = 0; c < kColumns; c++) {
      ASSERT_EQ(a.cells[r][c].ch, b.cells[r][c].ch) << what << " row " << r + 1 << " col " << c + 1;
      ASSERT_EQ(a.cells[r][c].attr, b.cells[r][c].attr) << what << " row " << r + 1 << " col " << c + 1;
    }
  EXPECT_EQ(a.row, b.row) << what;
  EXPECT_EQ(a.column, b.column) << what;
  EXPECT_EQ(a.windowTop, b.windowTop) << what;
  EXPECT_EQ(a.windowLeft, b.windowLeft) << what;
  EXPECT_EQ(a.windowBottom, b.windowBottom) << what;
  EXPECT_EQ(a.windowRight, b.windowRight) << what;
  EXPECT_EQ(a.foreground, b.foreground) << what;
  EXPECT_EQ(a.background, b.background) << what;
}

}  // namespace

TEST(LayoutTest, ClearScreenLeavesWhatFiftyTwoLineBreaksLeave) {
  struct Case {
    const char* what;
    int top, left, bottom, right;  // the window
    int row, column;               // the position in it
    int foreground, background;
  };
  // The position counts from the window's corner, not the screen's: in the help panel case 2, 3 is
  // screen row 24, column 44. The cases vary the starting row since line breaks move the cursor
  // down before they scroll.
  const Case cases[] = {
      {"whole screen from the top", 1, 1, 25, 80, 1, 1, 7, 1},
      {"whole screen from the middle", 1, 1, 25, 80, 13, 40, 14, 4},
      {"whole screen at the bottom", 1, 1, 25, 80, 25, 80, 0, 7},
      {"directory window", 3, 1, 22, 80, 5, 17, 15, 1},
      {"help panel", 23, 42, 25, 79, 2, 3, 11, 0},
      {"one cell", 10, 10, 10, 10, 1, 1, 2, 6},
  };
  for (const Case& k : cases) {
    ResetScreen();
    // Text all over the screen, in another colour, so a missed cell shows.
    SetForeground(12);
    SetBackground(2);
    for (int r = 1; r <= kRows; r++) {
      SetPosition(r, 1);
      WriteText(U"\u2500x\u00e9");
    }
    // The window comes before the position, which is relative to it. The snapshot is taken once
    // everything is set, so both ways of clearing start from the same state.
    SetWindow(k.top, k.left, k.bottom, k.right);
    SetPosition(k.row, k.column);
    SetForeground(k.foreground);
    SetBackground(k.background);
    const TextScreen start = Screen;
    const TextScreen old = ClearedByLineBreaks(start);
    // ClearedByLineBreaks has already cleared the global screen. Without this line ClearScreen
    // would run on a blank window and pass even if it did nothing.
    Screen = start;
    ClearScreen();
    ExpectSameScreen(Screen, old, k.what);
    // The cleared window is blank and outside it the text stands.
    EXPECT_EQ(Screen.cells[k.top - 1][k.left - 1].ch, U' ') << k.what;
    // The screen's first cell lies outside the window only if the window starts below row 1; the
    // other cases clear the whole screen.
    if (k.top > 1) {
      EXPECT_EQ(Screen.cells[0][0].ch, U'\u2500') << k.what;
    }
  }
}
