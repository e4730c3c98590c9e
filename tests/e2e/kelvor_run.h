// Shared set-up for the end-to-end tests: a scratch directory, the kelvor
// binary started in it on a pseudo-terminal, and the texts it prints.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace e2e {

inline const char kClosing[] = "\n\n\nKELVOR task completed.  Goodbye...     \n";
inline const char kScratch[] = "KELVOR.$$$";

// The terminal heights the screen is checked at: 25, and 24 where the
// title row is left out.
inline constexpr int kHeights[] = {25, 24};
inline constexpr int kScreenRows = 25;

// The menu bars of the command window as far as column 40 (row 24).
inline const char kMainBar[] = " Add  Extract  List  Copy  Del  Quit    ";
inline const char kAddBar[] = " Add  Store  Return                     ";
inline const char kExtractBar[] = " Extract  Xtract  Return                ";
inline const char kCopyBar[] = " Copy  Move  Return                     ";

// Reads a session by the rows of KELVOR's 80x25 screen model: on a
// terminal of 24 rows the title row is left out and screen row r shows on
// terminal row r - 1. Follows a resize.
class ScreenView {
 public:
  explicit ScreenView(const Session& s) : s_(s) {}
  // The terminal row that shows screen row `row`; 0 where none does.
  int TermRow(int row) const { return s_.Rows() == kScreenRows - 1 ? row - 1 : row; }
  std::string Row(int row) const { return s_.Row(TermRow(row)); }  // "" where not shown
  char32_t Char(int row, int col) const { return s_.Char(TermRow(row), col); }
  int Fg(int row, int col) const { return s_.Fg(TermRow(row), col); }
  int Bg(int row, int col) const { return s_.Bg(TermRow(row), col); }
  int CursorRow() const { return s_.CursorRow() + (TermRow(1) == 0 ? 1 : 0); }
  bool CursorAt(int row, int col) const { return CursorRow() == row && s_.CursorCol() == col; }
  std::string Bar() const { return Row(24).substr(0, 40); }
  // The column of word in bar, where the cursor stands while it is current.
  static int WordColumn(const std::string& bar, const std::string& word) {
    return static_cast<int>(bar.find(" " + word + " ")) + 2;
  }

 private:
  const Session& s_;
};

// Reads output until done holds on a finished frame: KELVOR hides the
// cursor while it draws and shows it again last.
inline bool WaitForScreen(Session& s, const std::string& what, const std::function<bool()>& done,
                          int timeoutMs = 5000) {
  return s.WaitUntil([&] { return s.CursorVisible() && done(); }, what, timeoutMs);
}

// The cursor stands on screen cell (row, col) of a finished frame.
inline bool WaitForCursor(Session& s, int row, int col) {
  ScreenView v(s);
  return WaitForScreen(s, "the cursor at " + std::to_string(row) + "," + std::to_string(col),
                       [&] { return v.CursorAt(row, col); });
}

// The bar shows bar with word current.
inline bool WaitForBar(Session& s, const std::string& bar, const std::string& word) {
  ScreenView v(s);
  int col = ScreenView::WordColumn(bar, word);
  return WaitForScreen(s, "\"" + word + "\" current in \"" + bar + "\"",
                       [&] { return v.Bar() == bar && v.CursorAt(24, col); });
}

// Sends key in the menu bar and waits until bar shows with word current.
inline bool MenuKey(Session& s, const std::string& key, const std::string& bar,
                    const std::string& word) {
  return s.SendKey(key) && WaitForBar(s, bar, word);
}

// The directory window after the start: its help shown, the cursor on the
// first cell.
inline bool WaitForGrid(Session& s) {
  ScreenView v(s);
  return WaitForScreen(s, "the file grid", [&] {
    return v.Row(24).find("SPACE selects/deselects file") != std::string::npos && v.CursorAt(3, 1);
  });
}

// The menu bar after TAB from the grid: its help shown, the cursor in the
// bar.
inline bool WaitForMenu(Session& s) {
  ScreenView v(s);
  return WaitForScreen(s, "the menu bar", [&] {
    return v.Row(24).find("ENTER selects command, ESC Quits") != std::string::npos &&
           v.CursorRow() == 24;
  });
}

// The name prompt with label, the cursor at the start of its field.
inline bool WaitForPrompt(Session& s, const std::string& label) {
  ScreenView v(s);
  return WaitForScreen(s, "the prompt \"" + label + "\"", [&] {
    return v.Row(24).compare(0, label.size() + 1, " " + label) == 0 && v.CursorAt(25, 2);
  });
}

// An entry of that name exists (a link counts, dangling or not).
inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class KelvorTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override {
    if (!dir_.empty()) RemoveTree(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void MakeFile(const std::string& name, const std::string& contents = "x") {
    WriteFile(Path(name), contents);
  }

  // Starts kelvor in the scratch directory with the given arguments;
  // standard output goes to a file unless toPty.
  bool StartKelvor(Session& s, const std::vector<std::string>& args, bool toPty = false,
                   int rows = 25, int cols = 80, std::vector<std::string> env = {}) {
    Options o;
    o.argv.push_back(KELVOR_BINARY);
    for (const auto& a : args) o.argv.push_back(a);
    o.cwd = dir_;
    o.rows = rows;
    o.cols = cols;
    o.env = env;
    if (!toPty) o.stdoutFile = Path(".stdout");
    return s.Start(o);
  }
  std::string Stdout() const { return ReadFile(Path(".stdout")); }

  // Screen row 1 holds the title. On 24 rows it is left out: the first
  // terminal row is the directory rule and the title shows nowhere.
  void ExpectTitleRow(const Session& s) const {
    if (ScreenView(s).TermRow(1) == 0) {
      std::string rule = "──── " + dir_ + " ─";
      EXPECT_EQ(s.Row(1).substr(0, rule.size()), rule);
      EXPECT_EQ(s.ScreenText().find("KELVOR version"), std::string::npos);
    } else {
      EXPECT_EQ(s.Row(1).substr(0, 19), "KELVOR version 1.02");
    }
  }

  // The terminal is back in its normal mode.
  static void ExpectNormalModes(const Session& s) {
    struct termios t;
    ASSERT_TRUE(s.ReadSlaveModes(t));
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ISIG);
    EXPECT_TRUE(t.c_oflag & OPOST);
    EXPECT_TRUE(t.c_iflag & ICRNL);
  }

  std::string dir_;
};

// A test run once per terminal height of kHeights, GetParam() rows.
class KelvorSizedTest : public KelvorTest, public ::testing::WithParamInterface<int> {
 protected:
  bool Start(Session& s, const std::vector<std::string>& args, bool toPty = false,
             std::vector<std::string> env = {}) {
    return StartKelvor(s, args, toPty, GetParam(), 80, std::move(env));
  }
};

// Names the runs Rows25 and Rows24.
inline std::string HeightName(const ::testing::TestParamInfo<int>& info) {
  return "Rows" + std::to_string(info.param);
}

}  // namespace e2e
