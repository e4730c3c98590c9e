// kelvor in GNU screen (TERM=screen, no bce), itself run in tmux so that
// capture-pane reads what screen draws. screen erases in the terminal's
// own colours, so every blank of kelvor's screen must be written as one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "harness.h"
#include "realterm.h"

namespace {

using namespace realterm;

class GnuScreenTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    for (const char* program : {"tmux", "screen"})
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed";
    root_ = MakeScratchFolders(files_, meta_);
    mkdir((root_ + "/screens").c_str(), 0700);  // screen wants its socket folder private
    // No start-up message, no status line of its own, its default of
    // erasing in the terminal's colours said out loud, and no detaching:
    // when tmux goes at the end of a failed test, screen and kelvor go too.
    e2e::WriteFile(root_ + "/screenrc",
                   "startup_message off\nhardstatus off\ndefbce off\nautodetach off\n");
  }
  void TearDown() override {
    tmux_.Stop();
    if (!root_.empty()) e2e::RemoveTree(root_);
  }

  int rows_ = 25;
  // The terminal's row of a screen row: on 24 rows the title is left out.
  int T(int screenRow) const { return screenRow - (rows_ == 24 ? 1 : 0); }

  // Cells of the screen's area in the terminal's own background (or left
  // to an erase, which tmux does not report), described; "" if none.
  std::string OwnBackground(const Capture& c) const {
    int count = 0;
    std::string first;
    for (int r = 1; r <= rows_ && r <= c.rows; r++)
      for (int col = 1; col <= 80 && col <= c.cols; col++) {
        const Cell& cell = c.At(r, col);
        if (cell.written && AnyBlue(cell.bg)) continue;
        if (count++ == 0)
          first = "row " + std::to_string(r) + " column " + std::to_string(col) + " " +
                  (cell.written ? "on " + Describe(cell.bg) : "never written");
      }
    return count == 0 ? "" : std::to_string(count) + " cells not blue; first: " + first;
  }

  testing::AssertionResult Reach(const std::function<std::string(const Capture&)>& problem,
                                 int timeoutMs = 5000) {
    std::string why = "nothing read";
    if (tmux_.WaitFor([&](const Capture& c) { return (why = problem(c)).empty() || c.dead; },
                      timeoutMs) &&
        why.empty())
      return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << why << "\nkelvor's status: " << LauncherStatus(meta_) << "\n"
           << tmux_.LastDump();
  }

  // The help of the keys that work now, on the screen's row 24.
  std::function<std::string(const Capture&)> Help(const std::string& line) const {
    return [this, line](const Capture& c) {
      return TrimRight(Cells(c, T(24), 43, 37)) == line ? "" : "no help \"" + line + "\"";
    };
  }

  Tmux tmux_;
  std::string root_, files_, meta_;
};

INSTANTIATE_TEST_SUITE_P(Sizes, GnuScreenTest, testing::Values(25, 24),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Rows";
                         });

TEST_P(GnuScreenTest, NoCellIsLeftInTheTerminalsOwnColours) {
  rows_ = GetParam();
  Launch l{KELVOR_BINARY, meta_, files_, kFileNames};
  // Without a status line screen's window is the whole tmux window.
  ASSERT_TRUE(tmux_.Start(root_, 80, rows_, "tmux-256color",
                          {"screen", "-c", root_ + "/screenrc", "-T", "screen", WriteLauncher(l)},
                          BaseEnv(root_, {"SCREENDIR=" + root_ + "/screens"})))
      << tmux_.Error();
  ASSERT_TRUE(PollUntil([&] { return !e2e::ReadFile(meta_ + "/size").empty(); }, 10000))
      << "screen never ran the launcher";
  EXPECT_EQ(e2e::ReadFile(meta_ + "/size"), std::to_string(rows_) + " 80\n") << "screen's window";

  ASSERT_TRUE(Reach(
      [this](const Capture& c) -> std::string {
        if (TrimRight(Cells(c, T(24), 43, 37)) != "SPACE selects/deselects file")
          return "no grid help";
        if (TrimRight(Cells(c, T(25), 43, 37)) != "TAB toggles to command window")
          return "no second help line";
        if (!AnyHighlight(c.At(T(3), 1))) return "ALPHA.TXT not highlighted";
        return "";
      },
      10000));
  if (rows_ == 25) {
    EXPECT_EQ(Cells(tmux_.Last(), 1, 1, 19), "KELVOR version 1.02");
  } else {
    EXPECT_EQ(Cells(tmux_.Last(), 1, 1, 5), "──── ") << "the directory rule first";
  }
  EXPECT_EQ(OwnBackground(tmux_.Last()), "") << "at the start\n" << tmux_.LastDump();

  // The menu, a submenu and a prompt draw their blanks anew.
  ASSERT_TRUE(tmux_.Keys({"Tab"}));
  ASSERT_TRUE(Reach(Help("ENTER selects command, ESC Quits")));
  ASSERT_TRUE(tmux_.Keys({"Enter"}));
  ASSERT_TRUE(Reach([this](const Capture& c) {
    return Cells(c, T(24), 1, 20) == " Add  Store  Return " ? "" : "no Add submenu";
  }));
  ASSERT_TRUE(tmux_.Keys({"Enter"}));
  ASSERT_TRUE(Reach(Help("ESCAPE aborts entry, ENTER ends entry")));
  ASSERT_TRUE(tmux_.Type("NAME"));
  ASSERT_TRUE(Reach([this](const Capture& c) {
    return Cells(c, T(25), 1, 6) == " NAME " && c.cursorCol == 6 ? "" : "NAME not typed";
  }));
  EXPECT_EQ(OwnBackground(tmux_.Last()), "") << "at the prompt\n" << tmux_.LastDump();

  // ESC from the prompt, the submenu and the menu ends the program.
  ASSERT_TRUE(tmux_.Keys({"Escape"}));
  ASSERT_TRUE(Reach(Help("ENTER selects command, ESC Quits")));
  ASSERT_TRUE(Reach([this](const Capture& c) {
    return Cells(c, T(24), 1, 20) == " Add  Store  Return " ? "" : "no Add submenu";
  }));
  ASSERT_TRUE(tmux_.Keys({"Escape"}));
  ASSERT_TRUE(Reach([this](const Capture& c) {
    return Cells(c, T(24), 1, 40) == " Add  Extract  List  Copy  Del  Quit    " ? ""
                                                                                : "no main menu";
  }));
  ASSERT_TRUE(tmux_.Keys({"Escape"}));
  ASSERT_TRUE(PollUntil([&] { return LauncherStatus(meta_) >= 0; }, 5000)) << "kelvor did not end";
  EXPECT_EQ(LauncherStatus(meta_), 0);
}

}  // namespace
