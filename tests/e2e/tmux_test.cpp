// kelvor in tmux: the pane read back with capture-pane, colours included,
// and driven with send-keys. On 24 rows the title row is left out, so the
// terminal's row is the screen's row less one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "kelvor_run.h"
#include "realterm.h"

namespace {

using namespace realterm;

const char kFrame[] =
    "╠═══════════════════════════════════════╦══════════════════════════════════════╣";
using e2e::kCopyBar;
using e2e::kMainBar;

using Problem = std::function<std::string(const Capture&)>;

// What is wrong with the background of the terminal's first rows x 80
// cells, or "" if every one is written in blue (with exact, the blue of
// mode). tmux leaves cells that were only erased out of capture-pane: on a
// TERM without bce they must be written as blanks.
std::string BackgroundProblem(const Capture& c, int rows, ColourMode mode, bool exact) {
  int unwritten = 0, notBlue = 0, otherBlue = 0;
  std::string first;
  for (int r = 1; r <= rows && r <= c.rows; r++) {
    for (int col = 1; col <= 80 && col <= c.cols; col++) {
      const Cell& cell = c.At(r, col);
      std::string where = "row " + std::to_string(r) + " column " + std::to_string(col);
      if (!cell.written) {
        unwritten++;
        if (first.empty()) first = where + " never written";
      } else if (!AnyBlue(cell.bg)) {
        notBlue++;
        if (first.empty()) first = where + " on " + Describe(cell.bg);
      } else if (exact && !ModeBlue(cell.bg, mode)) {
        otherBlue++;
        if (first.empty())
          first = where + " on " + Describe(cell.bg) + ", not the blue of " + ModeName(mode);
      }
    }
  }
  if (unwritten + notBlue + otherBlue == 0) return "";
  return std::to_string(unwritten) + " cells left to an erase, " + std::to_string(notBlue) +
         " on a background not blue, " + std::to_string(otherBlue) +
         " on another mode's blue; first: " + first;
}

// The cells of a row from col on, n of them, that fail pred: how many, and
// the first with its colours; "" if none does.
std::string CellsFailing(const Capture& c, int row, int col, int n,
                         const std::function<bool(const Cell&)>& pred) {
  int failing = 0;
  std::string first;
  for (int k = col; k < col + n; k++) {
    const Cell& cell = c.At(row, k);
    if (pred(cell) || failing++ > 0) continue;
    first = "column " + std::to_string(k) + " \"" + cell.ch + "\" in " + Describe(cell.fg) +
            (cell.bold ? " bold" : "") + " on " + Describe(cell.bg);
  }
  if (failing == 0) return "";
  return std::to_string(failing) + " of " + std::to_string(n) + " cells, first " + first;
}

using Case = TerminalCase;


// A scratch folder with the files, a tmux server of its own, and the
// screen read back through it.
class TmuxSession : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    root_ = MakeScratchFolders(files_, meta_);
  }
  void TearDown() override {
    tmux_.Stop();
    if (!root_.empty()) e2e::RemoveTree(root_);
  }

  // The terminal's row of a screen row: on 24 rows the title is left out.
  int T(int screenRow) const { return screenRow - (rows_ == 24 ? 1 : 0); }

  // Starts kelvor on all the files in a tmux window of cols x rows with
  // TERM term, after the shell text preamble prints.
  void StartKelvor(int cols, int rows, const std::string& term, const std::string& colorterm,
                   const std::string& preamble = "") {
    rows_ = rows < 25 ? rows : 25;
    mode_ = ModeFor(term, colorterm);
    Launch l{KELVOR_BINARY, meta_, files_, kFileNames, {}, preamble};
    if (!colorterm.empty()) l.env.push_back("COLORTERM=" + colorterm);
    ASSERT_TRUE(tmux_.Start(root_, cols, rows, term, {WriteLauncher(l)}, BaseEnv(root_)))
        << tmux_.Error();
    ASSERT_TRUE(PollUntil([&] { return !e2e::ReadFile(meta_ + "/size").empty(); }, 10000))
        << "the launcher never ran";
    EXPECT_EQ(e2e::ReadFile(meta_ + "/size"),
              std::to_string(rows) + " " + std::to_string(cols) + "\n")
        << "the terminal kelvor runs in";
  }

  // Waits until problem() finds nothing (or kelvor has ended).
  testing::AssertionResult Reach(const Problem& problem, int timeoutMs = 5000) {
    std::string why = "nothing read";
    bool ended = false;
    tmux_.WaitFor(
        [&](const Capture& c) {
          why = problem(c);
          ended = c.dead;
          return why.empty() || ended;
        },
        timeoutMs);
    if (why.empty()) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure() << why;
    if (ended) failure << "\nkelvor ended with status " << LauncherStatus(meta_);
    return failure << "\n" << tmux_.LastDump();
  }

  // The index of the one file whose name shows highlighted; -1 for none,
  // -2 for more than one.
  int HighlightedFile(const Capture& c) const {
    int found = -1;
    for (int i = 0; i < static_cast<int>(kFileNames.size()); i++) {
      if (T(FileRow(i)) < 1) continue;
      if (AnyHighlight(c.At(T(FileRow(i)), FileColumn(i)))) found = found == -1 ? i : -2;
    }
    return found;
  }

  // The grid has the keyboard, file index highlighted with the cursor on
  // it, and exactly the files marked shows the mark.
  Problem InGrid(int index, std::vector<int> marked) const {
    return [this, index, marked](const Capture& c) -> std::string {
      if (TrimRight(Cells(c, T(24), 43, 37)) != "SPACE selects/deselects file")
        return "no grid help on row " + std::to_string(T(24));
      int h = HighlightedFile(c);
      if (h != index)
        return "highlight on file " + std::to_string(h) + ", not " + std::to_string(index);
      if (c.cursorRow != T(FileRow(index)) || c.cursorCol != FileColumn(index))
        return "cursor at " + std::to_string(c.cursorRow) + "," + std::to_string(c.cursorCol);
      for (int i = 0; i < static_cast<int>(kFileNames.size()); i++) {
        bool want = std::find(marked.begin(), marked.end(), i) != marked.end();
        bool shown = Cells(c, T(FileRow(i)), FileColumn(i) + 14, 1) == "←";
        if (want != shown)
          return "file " + std::to_string(i) + (want ? " lacks" : " has") + " the mark";
      }
      return "";
    };
  }

  // The bar on row 24 (first 40 cells) with word highlighted, its help,
  // the cursor on the word.
  Problem InMenu(const std::string& bar, const std::string& word) const {
    return [this, bar, word](const Capture& c) -> std::string {
      if (Cells(c, T(24), 1, 40) != bar) return "bar reads \"" + Cells(c, T(24), 1, 40) + "\"";
      if (TrimRight(Cells(c, T(24), 43, 37)) != "ENTER selects command, ESC Quits")
        return "no menu help";
      std::string lit = HighlightedWord(c);
      if (lit != word) return "highlighted word \"" + lit + "\", not \"" + word + "\"";
      size_t at = bar.find(" " + word + " ");
      if (c.cursorRow != T(24) || c.cursorCol != static_cast<int>(at) + 2)
        return "cursor at " + std::to_string(c.cursorRow) + "," + std::to_string(c.cursorCol);
      return "";
    };
  }

  // The name prompt: label, field contents (trailing blanks cut), cursor.
  Problem AtPrompt(const std::string& field, int cursorCol) const {
    return [this, field, cursorCol](const Capture& c) -> std::string {
      if (Cells(c, T(24), 1, 22) != " Enter directory name:") return "no directory prompt";
      if (TrimRight(Cells(c, T(24), 43, 37)) != "ESCAPE aborts entry, ENTER ends entry")
        return "no prompt help";
      std::string shown = TrimRight(Cells(c, T(25), 2, 32));
      if (shown != field) return "field reads \"" + shown + "\"";
      if (c.cursorRow != T(25) || c.cursorCol != cursorCol)
        return "cursor at " + std::to_string(c.cursorRow) + "," + std::to_string(c.cursorCol);
      return "";
    };
  }

  std::string HighlightedWord(const Capture& c) const {
    std::string word;
    for (int col = 2; col <= 40; col++)
      if (c.At(T(24), col).ch != " " && AnyHighlight(c.At(T(24), col))) word += c.At(T(24), col).ch;
    return word;
  }

  // A key by tmux's name, or a single character typed as itself.
  void Press(const std::string& key) {
    bool sent = key.size() == 1 ? tmux_.Type(key) : tmux_.Keys({key});
    ASSERT_TRUE(sent) << "send-keys " << key;
  }

  // Blue in every cell, in whichever form: the blanks are written.
  Problem Background() const {
    return [this](const Capture& c) { return BackgroundProblem(c, rows_, mode_, false); };
  }

  Tmux tmux_;
  std::string root_, files_, meta_;
  int rows_ = 25;
  ColourMode mode_ = ColourMode::kAnsi;
};

class TmuxTest : public TmuxSession, public testing::WithParamInterface<Case> {
 protected:
  // kelvor in 80 columns of the case's rows and TERM, on its first screen.
  void StartOnFirstScreen(const Case& p) {
    ASSERT_NO_FATAL_FAILURE(StartKelvor(80, p.rows, p.term, p.colorterm));
    ASSERT_TRUE(Reach(InGrid(0, {}), 10000)) << "the first screen";
  }
};


INSTANTIATE_TEST_SUITE_P(Terminals, TmuxTest,
                         testing::Values(Case{25, "tmux-256color", ""},
                                         Case{24, "tmux-256color", ""}, Case{25, "screen", ""},
                                         Case{25, "tmux-256color", "truecolor"}),
                         CaseName);

TEST_P(TmuxTest, ScreenColoursAndEveryGridKey) {
  const Case& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartOnFirstScreen(p));
  Capture c = tmux_.Last();
  ASSERT_EQ(c.rows, p.rows);
  ASSERT_EQ(c.cols, 80);

  // The layout: on 24 rows the directory rule is the first row and the
  // command window's last row the terminal's last.
  EXPECT_EQ(c.Text().find("KELVOR version"), p.rows == 25 ? 0u : std::string::npos);
  EXPECT_EQ(Cells(c, T(2), 1, 5), "──── ") << "the directory rule";
  EXPECT_EQ(Cells(c, T(2), 80, 1), "─");
  EXPECT_EQ(Cells(c, T(23), 1, 80), kFrame);
  EXPECT_EQ(Cells(c, T(24), 41, 1), "║");
  EXPECT_EQ(Cells(c, T(25), 41, 1), "║");
  EXPECT_EQ(T(25), p.rows);
  EXPECT_EQ(TrimRight(Cells(c, T(25), 43, 37)), "TAB toggles to command window");
  EXPECT_EQ(Cells(c, T(24), 1, 40), kMainBar);

  // Colours: blue everywhere, grey text, the current file in colour 15,
  // in the forms of the mode the terminal's description calls for.
  EXPECT_EQ(BackgroundProblem(c, p.rows, mode_, true), "") << tmux_.LastDump();
  auto highlight = [&](const Cell& cell) { return ModeHighlight(cell, mode_); };
  auto normal = [&](const Cell& cell) { return ModeNormalText(cell, mode_); };
  EXPECT_EQ(CellsFailing(c, T(3), 1, 9, highlight), "")
      << "ALPHA.TXT in the highlight of " << ModeName(mode_);
  EXPECT_EQ(CellsFailing(c, T(4), 1, 9, normal), "")
      << "BRAVO.TXT in the text colour of " << ModeName(mode_);
  EXPECT_EQ(CellsFailing(c, T(23), 1, 80, normal), "") << "the frame";
  EXPECT_EQ(CellsFailing(c, T(24), 2, 3, normal), "") << "Add in the plain bar";

  // Every grid key, each step waited on: 22 files make a full first
  // column and two in the second.
  struct Step {
    const char* key;
    int index;
    std::vector<int> marked;
  } steps[] = {
      {"Down", 1, {}},      {"Right", 21, {}}, {"Right", 1, {}},  {"Left", 21, {}},
      {"Up", 20, {}},       {"Up", 19, {}},    {"Down", 20, {}},  {"Down", 21, {}},
      {"Down", 0, {}},      {"Up", 21, {}},    {"Left", 1, {}},   {"Space", 2, {1}},
      {"Enter", 3, {1, 2}}, {"s", 18, {1, 2}}, {"k", 10, {1, 2}}, {"c", 2, {1, 2}},
      {"Space", 3, {1}},
  };
  for (const Step& s : steps) {
    ASSERT_NO_FATAL_FAILURE(Press(s.key));
    ASSERT_TRUE(Reach(InGrid(s.index, s.marked))) << "after " << s.key;
  }
  EXPECT_TRUE(Reach(Background(), 2000)) << "after the grid keys";

  // TAB leaves the grid with no file highlighted; ESC in the main menu
  // ends the program.
  ASSERT_NO_FATAL_FAILURE(Press("Tab"));
  ASSERT_TRUE(Reach(InMenu(kMainBar, "Add")));
  EXPECT_EQ(HighlightedFile(tmux_.Last()), -1);
  ASSERT_NO_FATAL_FAILURE(Press("Escape"));
  ASSERT_TRUE(PollUntil([&] { return LauncherStatus(meta_) >= 0; }, 5000)) << "kelvor did not end";
  EXPECT_EQ(LauncherStatus(meta_), 0);
  ASSERT_TRUE(Reach([](const Capture& c) {
    return c.Text().find("KELVOR task completed.") != std::string::npos ? "" : "no closing message";
  }));
}

TEST_P(TmuxTest, MenuAndPromptKeys) {
  const Case& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartOnFirstScreen(p));
  ASSERT_TRUE(mkdir((files_ + "/OUT").c_str(), 0755) == 0);

  struct Step {
    const char* key;
    Problem reached;
  } menu[] = {
      {"Tab", InMenu(kMainBar, "Add")},
      {"Right", InMenu(kMainBar, "Extract")},
      {"Left", InMenu(kMainBar, "Add")},
      {"Left", InMenu(kMainBar, "Quit")},
      {"l", InMenu(kMainBar, "List")},
      {"c", InMenu(kMainBar, "Copy")},
      // TAB to the files and back to the same word, a file marked meanwhile.
      {"Tab", InGrid(0, {})},
      {"Space", InGrid(1, {0})},
      {"Tab", InMenu(kMainBar, "Copy")},
      {"Enter", InMenu(kCopyBar, "Copy")},
      {"Right", InMenu(kCopyBar, "Move")},
      {"r", InMenu(kCopyBar, "Return")},
      {"Escape", InMenu(kMainBar, "Copy")},
      {"Enter", InMenu(kCopyBar, "Copy")},
      {"Enter", AtPrompt("", 2)},
      // The line editor, insert mode first.
      {"A", AtPrompt("A", 3)},
      {"B", AtPrompt("AB", 4)},
      {"C", AtPrompt("ABC", 5)},
      {"D", AtPrompt("ABCD", 6)},
      {"Left", AtPrompt("ABCD", 5)},
      {"Home", AtPrompt("ABCD", 2)},
      {"X", AtPrompt("XABCD", 3)},
      {"End", AtPrompt("XABCD", 7)},
      {"BSpace", AtPrompt("XABC", 6)},
      {"Home", AtPrompt("XABC", 2)},
      {"DC", AtPrompt("ABC", 2)},
      {"IC", AtPrompt("ABC", 2)},
      {"Z", AtPrompt("ZBC", 3)},  // overwrites
      {"IC", AtPrompt("ZBC", 3)},
      {"Y", AtPrompt("ZYBC", 4)},  // inserts again
      {"Escape", InMenu(kCopyBar, "Copy")},
      {"Enter", AtPrompt("", 2)},
      {"O", AtPrompt("O", 3)},
      {"U", AtPrompt("OU", 4)},
      {"T", AtPrompt("OUT", 5)},
  };
  for (const Step& s : menu) {
    ASSERT_NO_FATAL_FAILURE(Press(s.key));
    ASSERT_TRUE(Reach(s.reached)) << "after " << s.key;
    // Where blanks were drawn anew: the bar, the prompt and its field.
    std::string key = s.key;
    if (key == "Tab" || key == "Escape" || key == "T") {
      EXPECT_TRUE(Reach(Background(), 2000)) << "after " << key;
    }
  }

  // ENTER copies the marked file into OUT and ends the program.
  ASSERT_NO_FATAL_FAILURE(Press("Enter"));
  ASSERT_TRUE(PollUntil([&] { return LauncherStatus(meta_) >= 0; }, 10000))
      << "kelvor did not end\n"
      << tmux_.LastDump();
  EXPECT_EQ(LauncherStatus(meta_), 0);
  EXPECT_EQ(e2e::ReadFile(files_ + "/OUT/ALPHA.TXT"), "ALPHA.TXT");
  EXPECT_NE(access((files_ + "/OUT/BRAVO.TXT").c_str(), F_OK), 0) << "only the marked file";
}

// A resize clears the whole terminal before the screen is drawn again:
// tmux brings back on growing what it pushed out on shrinking (rows below
// the screen, the shell's text right of it), and none of it may stay.
class TmuxResizeTest : public TmuxSession {};

TEST_F(TmuxResizeTest, GrowingAgainLeavesNothingOutsideTheScreen) {
  // The shell's text before kelvor: 45 lines a column short of the width.
  ASSERT_NO_FATAL_FAILURE(StartKelvor(
      120, 40, "tmux-256color", "",
      "i=10; while [ $i -lt 55 ]; do printf 'shell %s %0110d\\n' $i 0; i=$((i+1)); done"));

  // kelvor's screen whole in the top-left corner, with file index
  // highlighted, and nothing but blanks in the terminal's own colours
  // elsewhere.
  auto whole = [](int cols, int rows, int index) {
    return [cols, rows, index](const Capture& c) -> std::string {
      if (c.cols != cols || c.rows != rows)
        return "pane " + std::to_string(c.cols) + "x" + std::to_string(c.rows);
      if (Cells(c, 1, 1, 19) != "KELVOR version 1.02") return "no title row";
      if (Cells(c, 23, 1, 80) != kFrame) return "no frame on row 23";
      if (TrimRight(Cells(c, 25, 43, 37)) != "TAB toggles to command window")
        return "no help on row 25";
      if (!AnyHighlight(c.At(FileRow(index), FileColumn(index)))) return "file not highlighted";
      if (c.cursorRow != FileRow(index) || c.cursorCol != FileColumn(index))
        return "cursor elsewhere";
      int right = 0, below = 0;
      std::string first;
      for (int r = 1; r <= c.rows; r++) {
        for (int col = 1; col <= c.cols; col++) {
          if (r <= 25 && col <= 80) continue;
          const Cell& cell = c.At(r, col);
          if (cell.ch == " " && (!cell.written || cell.bg == Colour{})) continue;
          (r > 25 ? below : right)++;
          if (first.empty())
            first = "row " + std::to_string(r) + " column " + std::to_string(col) + " \"" +
                    cell.ch + "\" on " + Describe(cell.bg);
        }
      }
      if (right + below > 0)
        return std::to_string(right) + " cells right of the screen and " + std::to_string(below) +
               " below it not blank in the terminal's colours; first " + first;
      return "";
    };
  };
  EXPECT_TRUE(Reach(whole(120, 40, 0))) << "at the start on 120x40";
  ASSERT_TRUE(tmux_.Resize(80, 25));
  EXPECT_TRUE(Reach(whole(80, 25, 0))) << "after 80x25";
  ASSERT_TRUE(tmux_.Resize(120, 40));
  EXPECT_TRUE(Reach(whole(120, 40, 0))) << "after 120x40 again";
  // Still driven from the model: the next key moves the highlight.
  ASSERT_TRUE(tmux_.Keys({"Down"}));
  EXPECT_TRUE(Reach(whole(120, 40, 1))) << "after Down";
}


// As a user of an interactive shell meets it: kelvor started as a
// background job stops when it asks for raw mode (SIGTTOU), and `kill %1`
// sends it SIGTERM and then SIGCONT. The signal ends the run as itself,
// with its status and the closing message, never as a refusal of the
// terminal.
TEST_F(TmuxSession, TerminatingAStoppedBackgroundJobEndsItAsTheSignal) {
  if (!OnPath("bash")) GTEST_SKIP() << "bash is not installed";
  ASSERT_TRUE(tmux_.Start(root_, 80, 25, "xterm-256color", {"bash", "--norc", "--noprofile", "-i"}, BaseEnv(root_)))
      << tmux_.Error();
  const std::string out = meta_ + "/out", pid = meta_ + "/pid", status = meta_ + "/status";
  ASSERT_TRUE(tmux_.Type("cd " + ShellQuote(files_) + " && " + ShellQuote(KELVOR_BINARY) + " " +
                         ShellQuote(kFileNames[0]) + " >" + ShellQuote(out) + " 2>&1 & echo $! >" + ShellQuote(pid)));
  ASSERT_TRUE(tmux_.Keys({"Enter"}));
  // Stopped by the terminal: state T in /proc.
  auto stopped = [&] {
    std::string id = e2e::ReadFile(pid);
    if (id.empty()) return false;
    std::string stat = e2e::ReadFile("/proc/" + id.substr(0, id.find('\n')) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
  };
  ASSERT_TRUE(PollUntil(stopped, 10000)) << "the background job never stopped for the terminal";
  // Until bash has seen the job continue, wait tells it stopped (128 + SIGTTOU).
  ASSERT_TRUE(tmux_.Type("kill %1; s=150; while [ $s = 150 ]; do wait %1; s=$?; done; echo $s >" + ShellQuote(status)));
  ASSERT_TRUE(tmux_.Keys({"Enter"}));
  ASSERT_TRUE(PollUntil([&] { return !e2e::ReadFile(status).empty(); }, 10000)) << "the job never ended";
  EXPECT_EQ(e2e::ReadFile(status), "143\n") << "the status of SIGTERM";
  const std::string said = e2e::ReadFile(out);
  EXPECT_EQ(said.find("can't"), std::string::npos) << said;
  EXPECT_NE(said.find("KELVOR task completed."), std::string::npos) << said;
}


// Ctrl-Z in an interactive shell: kelvor leaves the screen as at a
// signal's end, with the cursor on the terminal's last row and the
// terminal's own colours, so the shell's "Stopped" line and its prompt come
// below the screen, not over the grid; fg draws the screen again.
TEST_F(TmuxSession, CtrlZLeavesTheShellsLinesBelowTheScreen) {
  if (!OnPath("bash")) GTEST_SKIP() << "bash is not installed";
  const int rows = 30;
  ASSERT_TRUE(tmux_.Start(root_, 80, rows, "xterm-256color", {"bash", "--norc", "--noprofile", "-i"},
                          BaseEnv(root_)))
      << tmux_.Error();
  // A short name, so that the shell's Stopped line fits on one row.
  ASSERT_EQ(symlink(KELVOR_BINARY, (root_ + "/k").c_str()), 0);
  ASSERT_TRUE(tmux_.Type("PS1='$ '; cd " + ShellQuote(files_) + " && ../k " + kFileNames[0] + " " +
                         kFileNames[1]));
  ASSERT_TRUE(tmux_.Keys({"Enter"}));
  ASSERT_TRUE(Reach(InGrid(0, {}), 10000)) << "the first screen";
  ASSERT_TRUE(tmux_.Keys({"C-z"}));
  auto rowOf = [](const Capture& c, const std::string& text) {
    for (int r = 1; r <= c.rows; r++)
      if (c.Row(r).find(text) != std::string::npos) return r;
    return 0;
  };
  ASSERT_TRUE(Reach([&](const Capture& c) -> std::string {
    const int stopped = rowOf(c, "Stopped");
    if (stopped == 0) return "no Stopped line";
    if (c.Row(c.cursorRow).substr(0, 2) != "$ ") return "no prompt on the cursor's row";
    return "";
  })) << "the shell's lines after Ctrl-Z";
  const Capture c = tmux_.Last();
  const int stopped = rowOf(c, "Stopped"), frame = rowOf(c, kFrame);
  ASSERT_GT(frame, 20) << "the screen's frame is gone\n" << tmux_.LastDump();
  EXPECT_GT(stopped, frame + 2) << "the Stopped line below the command window\n" << tmux_.LastDump();
  EXPECT_GT(c.cursorRow, stopped) << "the prompt after the Stopped line\n" << tmux_.LastDump();
  EXPECT_EQ(CellsFailing(c, stopped, 1, 80, [](const Cell& cell) { return cell.bg == Colour{}; }), "")
      << "the Stopped line in the terminal's own colours\n" << tmux_.LastDump();
  EXPECT_EQ(TrimRight(Cells(c, frame + 2, 43, 37)), "TAB toggles to command window")
      << "the screen's last row stands\n" << tmux_.LastDump();
  EXPECT_EQ(Cells(c, frame - 20, 1, 9), kFileNames[0]) << "the grid stands\n" << tmux_.LastDump();

  ASSERT_TRUE(tmux_.Type("fg"));
  ASSERT_TRUE(tmux_.Keys({"Enter"}));
  EXPECT_TRUE(Reach(InGrid(0, {}))) << "the screen drawn again";
}

}  // namespace
