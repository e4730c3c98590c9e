// The screen layout: title area, command frame, help panel.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "model_text.h"
#include "screen/layout.h"
#include "screen/textscreen.h"

using namespace screen;
using testing_support::ModelAttr;
using testing_support::ModelRow;

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

void StartScreen() {
  ResetScreen();
  SetForeground(7);
  SetBackground(1);
  ClearScreen();
  DrawTitleArea();
}

// Runs the title drawing inside directory dir, then goes back.
std::string RuleIn(const std::string& dir) {
  char old[PATH_MAX];
  EXPECT_NE(getcwd(old, sizeof old), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
  StartScreen();
  EXPECT_EQ(chdir(old), 0);
  return ModelRow(2);
}

TEST(LayoutTest, TitleAndRuleFillRowsOneAndTwoExactly) {
  std::string rule = RuleIn("/");
  EXPECT_EQ(ModelRow(1).substr(0, 19), "KELVOR version 1.02");
  EXPECT_EQ(rule, "──── / " + Repeat("─", 73));
  int row, column;
  GetPosition(row, column);
  EXPECT_EQ(row, 3) << "the rule ends at column 80 and wraps without scrolling";
  EXPECT_EQ(column, 1);
  for (int c = 1; c <= 80; c++) EXPECT_EQ(ModelAttr(2, c), 0x17);
}

TEST(LayoutTest, LongDirectoryShowsItsEndAfterACutMark) {
  char tmpl[] = "/tmp/kelvor-layout-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string tail = "/" + std::string(70, 'd');
  ASSERT_EQ(system(("mkdir -p '" + dir + tail + "'").c_str()), 0);
  std::string rule = RuleIn(dir + tail);
  std::string shown = "…" + std::string(62, 'd');
  EXPECT_EQ(rule, "──── " + shown + " " + Repeat("─", 11));
  ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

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
  const HelpMode modes[] = {kMenuHelp, kDirectoryHelp, kPromptHelp, kDeleteHelp};
  std::string alone[5][2];
  for (HelpMode m : modes) {
    StartScreen();
    ShowHelp(m);
    alone[m][0] = ModelRow(24, 43, 79);
    alone[m][1] = ModelRow(25, 43, 79);
    EXPECT_NE(alone[m][0], std::string(37, ' ')) << m;
  }
  for (HelpMode from : modes) {
    for (HelpMode to : modes) {
      StartScreen();
      ShowHelp(from);
      ShowHelp(to);
      EXPECT_EQ(ModelRow(24, 43, 79), alone[to][0]) << from << " then " << to;
      EXPECT_EQ(ModelRow(25, 43, 79), alone[to][1]) << from << " then " << to;
      EXPECT_EQ(ModelRow(24, 80, 80) + ModelRow(25, 80, 80) + ModelRow(24, 42, 42), "   ");
      EXPECT_EQ(Screen.windowTop, 24);
      EXPECT_EQ(Screen.windowLeft, 43);
    }
  }
  for (int mode : {0, 5}) {
    StartScreen();
    ShowHelp(kMenuHelp);
    ShowHelp(static_cast<HelpMode>(mode));
    EXPECT_EQ(ModelRow(24, 43, 79), alone[kMenuHelp][0]) << "mode " << mode << " leaves the old text";
    EXPECT_EQ(Screen.windowLeft, 43);
  }
}

}  // namespace
