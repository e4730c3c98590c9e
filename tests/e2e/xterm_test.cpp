// kelvor in xterm under Xvfb, keys typed with xdotool and the window read
// back from xwd screenshots: the colours measured are the pixels xterm
// painted, in its default palette.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "harness.h"
#include "kelvor_run.h"
#include "realterm.h"

namespace {

using namespace realterm;

using Case = TerminalCase;


// The colours of xterm's default palette that kelvor's blue, text (7) and
// highlight (15) come out in, by colour mode: ANSI 4, 7 and 15 (bold 7
// shows as 15); palette entries 19, 248 and 231; the exact DOS colours.
struct Shown {
  int blue, grey, white;
};
Shown XtermShows(ColourMode mode) {
  switch (mode) {
    case ColourMode::kAnsi: return {0x0000EE, 0xE5E5E5, 0xFFFFFF};
    case ColourMode::k256: return {0x0000AF, 0xA8A8A8, 0xFFFFFF};
    case ColourMode::kDirect: return {0x0000AA, 0xAAAAAA, 0xFFFFFF};
  }
  return {};
}

bool BluePixel(const Rgb8& p) { return p.b >= 0x80 && p.r <= 0x20 && p.g <= 0x20; }

std::string Hex(const Rgb8& p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", p.r, p.g, p.b);
  return buf;
}

class XtermTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xterm", "xdotool", "xwd"})
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed";
    root_ = MakeScratchFolders(files_, meta_);
  }
  void TearDown() override {
    xterm_.Stop();
    x_.Stop();
    if (!root_.empty()) e2e::RemoveTree(root_);
  }

  // The terminal's row of a screen row: on 24 rows the title is left out.
  int T(int screenRow) const { return screenRow - (rows_ == 24 ? 1 : 0); }

  // postscript: shell text the terminal runs once kelvor has ended.
  void StartXterm(const Case& p, const std::string& postscript = "") {
    rows_ = p.rows;
    ASSERT_TRUE(x_.Start(root_)) << x_.Error();
    env_ = BaseEnv(root_, {"DISPLAY=" + x_.Display()});
    Launch l{KELVOR_BINARY, meta_, files_, kFileNames};
    l.postscript = postscript;
    if (*p.colorterm) l.env.push_back(std::string("COLORTERM=") + p.colorterm);
    // No borders, no scroll bar: the window is the 80-column grid of
    // cells, in a fixed font.
    ASSERT_TRUE(
        xterm_.Start({"xterm", "-geometry", "80x" + std::to_string(p.rows) + "+0+0", "-b", "0",
                      "-bw", "0", "+sb", "-u8", "-fa", "DejaVu Sans Mono", "-fs", "10", "-tn",
                      p.term, "-xrm", "XTerm*cursorBlink: false", "-e", WriteLauncher(l)},
                     env_, root_ + "/xterm.log"));
    ASSERT_TRUE(PollUntil(
        [&] { return !e2e::ReadFile(meta_ + "/window").empty() || !xterm_.Running(); }, 15000))
        << "xterm did not start: " << e2e::ReadFile(root_ + "/xterm.log");
    window_ = e2e::ReadFile(meta_ + "/window");
    ASSERT_FALSE(window_.empty()) << e2e::ReadFile(root_ + "/xterm.log");
    window_.pop_back();
    EXPECT_EQ(e2e::ReadFile(meta_ + "/size"), std::to_string(p.rows) + " 80\n");
  }

  // Takes a screenshot of xterm's window into shot_ and its bytes.
  bool Shoot(std::string& why) {
    RunResult r = RunProgram({"xwd", "-silent", "-id", window_}, env_);
    if (r.status != 0) {
      why = "xwd failed: " + r.output.substr(0, 200);
      return false;
    }
    if (!ReadXwd(r.output, shot_, why)) return false;
    if (shot_.width % 80 != 0 || shot_.height % rows_ != 0) {
      why = "window of " + std::to_string(shot_.width) + "x" + std::to_string(shot_.height) +
            " pixels is no grid of 80x" + std::to_string(rows_);
      return false;
    }
    cw_ = shot_.width / 80;
    ch_ = shot_.height / rows_;
    shotBytes_ = std::move(r.output);
    return true;
  }

  // Screenshots until problem() finds nothing in one; stops when kelvor ends.
  testing::AssertionResult WaitShot(const std::function<std::string(const Image&)>& problem,
                                    int timeoutMs = 8000) {
    std::string why = "no screenshot";
    bool ended = false;
    PollUntil(
        [&] {
          if (LauncherStatus(meta_) >= 0) return ended = true;
          if (!Shoot(why)) return false;
          why = problem(shot_);
          return why.empty();
        },
        timeoutMs);
    if (!ended && why.empty()) return testing::AssertionSuccess();
    if (ended)
      return testing::AssertionFailure() << "kelvor ended with status " << LauncherStatus(meta_);
    return testing::AssertionFailure() << why;
  }

  // The colour most of a cell's pixels have: its background.
  Rgb8 CellBackground(const Image& img, int row, int col) const {
    std::map<int, int> counts;
    for (int y = (row - 1) * ch_; y < row * ch_; y++)
      for (int x = (col - 1) * cw_; x < col * cw_; x++) {
        const Rgb8& p = img.At(x, y);
        counts[(p.r << 16) | (p.g << 8) | p.b]++;
      }
    int best = 0, most = 0;
    for (const auto& [rgb, n] : counts) {
      if (n > most) {
        most = n;
        best = rgb;
      }
    }
    return FromRgb(best);
  }
  // Whether a character stands in the cell: not all its pixels alike.
  bool Inked(const Image& img, int row, int col) const {
    const Rgb8& first = img.At((col - 1) * cw_, (row - 1) * ch_);
    for (int y = (row - 1) * ch_; y < row * ch_; y++)
      for (int x = (col - 1) * cw_; x < col * cw_; x++)
        if (!(img.At(x, y) == first)) return true;
    return false;
  }
  // The brightest pixel of a word's glyphs: columns col to last of a row.
  Rgb8 Brightest(const Image& img, int row, int col, int last) const {
    Rgb8 best;
    for (int y = (row - 1) * ch_; y < row * ch_; y++)
      for (int x = (col - 1) * cw_; x < last * cw_; x++)
        if (Luminance(img.At(x, y)) > Luminance(best)) best = img.At(x, y);
    return best;
  }

  // Cells of the screen's area whose background is not blue, but for the
  // cursor's cell, which xterm paints in its own colours; "" if none.
  std::string OffBlue(const Image& img, int cursorRow, int cursorCol) const {
    int blank = 0, inked = 0;
    std::string first;
    for (int r = 1; r <= rows_; r++)
      for (int c = 1; c <= 80; c++) {
        if (r == cursorRow && c == cursorCol) continue;
        Rgb8 bg = CellBackground(img, r, c);
        if (BluePixel(bg)) continue;
        (Inked(img, r, c) ? inked : blank)++;
        if (first.empty())
          first = "row " + std::to_string(r) + " column " + std::to_string(c) + " " + Hex(bg);
      }
    if (blank + inked == 0) return "";
    return std::to_string(blank) + " empty cells and " + std::to_string(inked) +
           " with a character not on blue; first: " + first;
  }

  void Key(const std::string& name) {
    RunResult r = RunProgram({"xdotool", "windowfocus", "--sync", window_, "key", name}, env_);
    ASSERT_EQ(r.status, 0) << "xdotool: " << r.output;
  }

  // The real pointer to the centre pixel of screen cell (row, col), then
  // xdotool's action ("click", "mousedown", "mouseup") of the left button;
  // the cell size is the last screenshot's.
  void Pointer(int row, int col, const char* action = "click") {
    const int x = (col - 1) * cw_ + cw_ / 2, y = (T(row) - 1) * ch_ + ch_ / 2;
    RunResult r = RunProgram({"xdotool", "mousemove", "--window", window_, std::to_string(x),
                              std::to_string(y), action, "1"},
                             env_);
    ASSERT_EQ(r.status, 0) << "xdotool: " << r.output;
  }

  void Keep(const std::string& stage) {
    std::string dir = SCREENSHOT_DIR;
    mkdir(dir.c_str(), 0755);
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    e2e::WriteFile(dir + "/xterm_" + name + "_" + stage + ".xwd", shotBytes_);
  }

  XServer x_;
  realterm::Background xterm_;
  std::vector<std::string> env_;
  std::string root_, files_, meta_, window_;
  int rows_ = 25;
  Image shot_;
  std::string shotBytes_;
  int cw_ = 1, ch_ = 1;
};


INSTANTIATE_TEST_SUITE_P(Terminals, XtermTest,
                         testing::Values(Case{25, "xterm", ""}, Case{24, "xterm", ""},
                                         Case{25, "xterm-256color", ""},
                                         Case{24, "xterm-256color", ""},
                                         Case{25, "xterm-256color", "truecolor"},
                                         Case{24, "xterm-256color", "truecolor"}),
                         CaseName);

TEST_P(XtermTest, BlueScreenAndHighlightContrast) {
  const Case& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartXterm(p));
  ColourMode mode = ModeFor(p.term, p.colorterm);
  Shown shown = XtermShows(mode);
  double wanted = ContrastRatio(FromRgb(shown.white), FromRgb(shown.grey));

  // The grid drawn with its frame and help, ALPHA.TXT brighter than
  // BRAVO.TXT below it. The first cell of each word is left out of the
  // measures: the cursor stands there.
  auto drawn = [&](const Image& img) -> std::string {
    for (int c = 1; c <= 80; c++)
      if (!Inked(img, T(23), c)) return "no frame on row " + std::to_string(T(23));
    if (!Inked(img, T(25), 43)) return "no help";
    Rgb8 lit = Brightest(img, T(3), 2, 9), plain = Brightest(img, T(4), 2, 9);
    if (!(Luminance(lit) > Luminance(plain)))
      return "ALPHA.TXT " + Hex(lit) + ", BRAVO.TXT " + Hex(plain);
    return "";
  };
  ASSERT_TRUE(WaitShot(drawn)) << "the first screen";
  Keep("grid");
  EXPECT_EQ(OffBlue(shot_, T(3), 1), "");
  EXPECT_EQ(Hex(CellBackground(shot_, T(12), 40)), Hex(FromRgb(shown.blue)))
      << "the blue of " << ModeName(mode);
  double grid = ContrastRatio(Brightest(shot_, T(3), 2, 9), Brightest(shot_, T(4), 2, 9));
  EXPECT_GE(grid, wanted * 0.99) << "the current file: " << Hex(Brightest(shot_, T(3), 2, 9))
                                 << " against " << Hex(Brightest(shot_, T(4), 2, 9)) << ", "
                                 << ModeName(mode) << " makes " << Hex(FromRgb(shown.white))
                                 << " against " << Hex(FromRgb(shown.grey));
  RecordProperty("contrast_grid", std::to_string(grid));

  // Down: the highlight moves to BRAVO.TXT, where the next frame puts it
  // (on 24 rows a screen scrolled up instead of drawn without its title
  // would show it a row off).
  ASSERT_NO_FATAL_FAILURE(Key("Down"));
  auto onBravo = [&](const Image& img) -> std::string {
    Rgb8 alpha = Brightest(img, T(3), 2, 9), bravo = Brightest(img, T(4), 2, 9),
         charlie = Brightest(img, T(5), 2, 9);
    if (Luminance(bravo) > Luminance(alpha) && alpha == charlie) return "";
    return "ALPHA.TXT " + Hex(alpha) + ", BRAVO.TXT " + Hex(bravo) + ", CHARLIE.TXT " +
           Hex(charlie);
  };
  ASSERT_TRUE(WaitShot(onBravo)) << "after Down";
  EXPECT_EQ(OffBlue(shot_, T(4), 1), "");

  // TAB: the highlight moves to Add in the menu bar, off the grid.
  ASSERT_NO_FATAL_FAILURE(Key("Tab"));
  auto inMenu = [&](const Image& img) -> std::string {
    Rgb8 add = Brightest(img, T(24), 3, 4), extract = Brightest(img, T(24), 7, 13);
    if (!(Luminance(add) > Luminance(extract)))
      return "Add " + Hex(add) + ", Extract " + Hex(extract);
    if (!(Brightest(img, T(4), 2, 9) == Brightest(img, T(5), 2, 9)))
      return "BRAVO.TXT still highlighted";
    return "";
  };
  ASSERT_TRUE(WaitShot(inMenu)) << "after TAB";
  Keep("menu");
  EXPECT_EQ(OffBlue(shot_, T(24), 2), "");
  double menu = ContrastRatio(Brightest(shot_, T(24), 3, 4), Brightest(shot_, T(24), 7, 13));
  EXPECT_GE(menu, wanted * 0.99) << "Add: " << Hex(Brightest(shot_, T(24), 3, 4))
                                 << " against Extract " << Hex(Brightest(shot_, T(24), 7, 13));
  RecordProperty("contrast_menu", std::to_string(menu));

  // ESC in the main menu ends the program.
  ASSERT_NO_FATAL_FAILURE(Key("Escape"));
  ASSERT_TRUE(PollUntil([&] { return LauncherStatus(meta_) >= 0; }, 5000)) << "kelvor did not end";
  EXPECT_EQ(LauncherStatus(meta_), 0);
}

// Clicks of the real pointer: on two grid cells they mark them and leave
// the highlight on the second; on Quit in the menu bar kelvor ends. Then
// the terminal reports no more clicks: the shell line read after kelvor
// holds only the keys typed after a click.
TEST_P(XtermTest, ClicksMarkCellsAndQuitThenReportingIsOff) {
  const Case& p = GetParam();
  // Once kelvor has ended: a red screen (drawn after whatever kelvor sent
  // last, so xterm has taken that in), then one line read from the
  // terminal into typed.
  const std::string typed = meta_ + "/typed", quoted = ShellQuote(typed);
  ASSERT_NO_FATAL_FAILURE(StartXterm(p, "printf '\\033[41m\\033[2J'\n"
                                        "timeout --foreground 20 head -n 1 | cat -v > " +
                                            quoted + ".new; mv " + quoted + ".new " + quoted));
  auto lit = [&](const Image& img, int index) {
    return Brightest(img, T(FileRow(index)), FileColumn(index) + 1, FileColumn(index) + 8);
  };
  ASSERT_TRUE(WaitShot([&](const Image& img) -> std::string {
    if (Luminance(lit(img, 0)) > Luminance(lit(img, 1))) return "";
    return "ALPHA.TXT " + Hex(lit(img, 0)) + ", BRAVO.TXT " + Hex(lit(img, 1));
  })) << "the first screen";

  // ALPHA.TXT and CHARLIE.TXT clicked in the middle of their cells.
  ASSERT_NO_FATAL_FAILURE(Pointer(FileRow(0), FileColumn(0) + 7));
  ASSERT_NO_FATAL_FAILURE(Pointer(FileRow(2), FileColumn(2) + 7));
  auto marks = [&](const Image& img) -> std::string {
    std::string wrong;
    for (int i = 0; i < 4; i++)
      if (Inked(img, T(FileRow(i)), FileColumn(i) + 14) != (i % 2 == 0))
        wrong += " " + kFileNames[static_cast<size_t>(i)];
    if (!wrong.empty()) return "marks wrong on" + wrong;
    Rgb8 alpha = lit(img, 0), bravo = lit(img, 1), charlie = lit(img, 2);
    if (Luminance(charlie) > Luminance(alpha) && alpha == bravo) return "";
    return "ALPHA.TXT " + Hex(alpha) + ", BRAVO.TXT " + Hex(bravo) + ", CHARLIE.TXT " +
           Hex(charlie);
  };
  ASSERT_TRUE(WaitShot(marks)) << "after the clicks on ALPHA.TXT and CHARLIE.TXT";
  Keep("clicked");
  EXPECT_EQ(OffBlue(shot_, T(FileRow(2)), FileColumn(2)), "");

  // Quit in the menu bar, clicked on its second letter as quickly as
  // xdotool can: kelvor acts on the press and ends; the release must not
  // be left for the shell.
  const int quit = e2e::ScreenView::WordColumn(e2e::kMainBar, "Quit") + 1;
  ASSERT_NO_FATAL_FAILURE(Pointer(24, quit));
  ASSERT_TRUE(PollUntil([&] { return LauncherStatus(meta_) >= 0; }, 5000)) << "kelvor did not end";
  EXPECT_EQ(LauncherStatus(meta_), 0);

  std::string why = "no screenshot";
  ASSERT_TRUE(PollUntil(
      [&] {
        if (!Shoot(why)) return false;
        Rgb8 bg = CellBackground(shot_, T(12), 40);
        why = "the middle of the screen is " + Hex(bg);
        return bg.r >= 0x80 && bg.g <= 0x20 && bg.b <= 0x20;
      },
      8000))
      << "the screen after kelvor: " << why;
  ASSERT_NO_FATAL_FAILURE(Pointer(FileRow(0), FileColumn(0) + 7));
  ASSERT_NO_FATAL_FAILURE(Key("x"));
  ASSERT_NO_FATAL_FAILURE(Key("Return"));
  ASSERT_TRUE(PollUntil([&] { return !e2e::ReadFile(typed).empty(); }, 5000))
      << "no line read after kelvor";
  EXPECT_EQ(e2e::ReadFile(typed), "x\n") << "a click after kelvor ended reached the shell";
}

}  // namespace
