// Inputs far beyond what a screen holds: 100,000 arguments and 10,000 keys
// sent in one go.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kelvor_run.h"

extern char** environ;

namespace e2e {
namespace {

// Row and column of grid cell i: 20 rows a column, 16 columns apart.
int CellRow(int i) { return 3 + i % 20; }
int CellCol(int i) { return 1 + 16 * (i / 20); }

class LargeInputsTest : public KelvorTest {
 protected:
  // Makes n empty files F000000... and returns their names in order.
  std::vector<std::string> MakeFiles(int n, const char* format) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    char buf[32];
    for (int i = 0; i < n; i++) {
      std::snprintf(buf, sizeof buf, format, i);
      int fd = open(Path(buf).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return {};
      close(fd);
      names.push_back(buf);
    }
    return names;
  }
  static std::string CellName(const Session& s, int i) {
    std::string name;
    for (int c = 0; c < 14; c++) {
      char32_t ch = s.Char(CellRow(i), CellCol(i) + c);
      if (ch == U' ') break;
      name += static_cast<char>(ch);
    }
    return name;
  }
};

TEST_F(LargeInputsTest, HundredThousandArgumentsShowTheFirstHundred) {
  const int n = 100000;
  std::vector<std::string> names = MakeFiles(n, "F%06d");
  ASSERT_EQ(names.size(), static_cast<size_t>(n));
  // execve takes every string and its pointer out of one budget.
  size_t needed = std::strlen(KELVOR_BINARY) + 1 + 64;
  for (const std::string& a : names) needed += a.size() + 1 + sizeof(char*);
  for (char** e = environ; *e; e++) needed += std::strlen(*e) + 1 + sizeof(char*);
  ASSERT_LT(needed, static_cast<size_t>(sysconf(_SC_ARG_MAX))) << "arguments do not fit";

  Session s;
  ASSERT_TRUE(StartKelvor(s, names)) << s.Error();
  ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
  ASSERT_TRUE(s.WaitQuiet(150));
  for (int i = 0; i < 100; i++) EXPECT_EQ(CellName(s, i), names[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(s.ScreenText().find("F000100"), std::string::npos);
  EXPECT_EQ(s.Fg(3, 1), 15);
  s.SendKey("Up");  // the first cell wraps to the hundredth
  ASSERT_TRUE(s.WaitQuiet(100));
  EXPECT_EQ(s.Fg(CellRow(99), CellCol(99)), 15);
  EXPECT_EQ(s.Fg(3, 1), 7);
  s.SendKey("Tab");
  ASSERT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
  s.SendKey("Esc");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(Stdout(), kClosing);
}

TEST_F(LargeInputsTest, TenThousandKeysAtOnceAreAllTakenInOrder) {
  // 37 cells, so that a lost or reordered key shows in where the highlight
  // and the marks end up.
  const int n = 37;
  std::vector<std::string> names = MakeFiles(n, "K%02d");
  ASSERT_EQ(names.size(), static_cast<size_t>(n));
  std::string keys;
  int at = 0;
  std::vector<bool> marked(n, false);
  for (int i = 0; i < 10000; i++) {
    if (i % 97 == 0) {
      keys += ' ';  // marks and moves down
      marked[static_cast<size_t>(at)] = !marked[static_cast<size_t>(at)];
      at = (at + 1) % n;
    } else if (i % 7 == 3) {
      keys += Session::KeyBytes("Up");
      at = (at + n - 1) % n;
    } else {
      keys += Session::KeyBytes("Down");
      at = (at + 1) % n;
    }
  }

  Session s;
  ASSERT_TRUE(StartKelvor(s, names));
  ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
  ASSERT_TRUE(s.WaitQuiet(100));
  ASSERT_TRUE(s.Send(keys));
  ASSERT_TRUE(s.WaitQuiet(300, 30000));
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(s.Fg(CellRow(i), CellCol(i)), i == at ? 15 : 7) << "highlight, cell " << i;
    EXPECT_EQ(s.Char(CellRow(i), CellCol(i) + 14), marked[static_cast<size_t>(i)] ? U'←' : U' ')
        << "mark, cell " << i;
  }
  EXPECT_EQ(s.CursorRow(), CellRow(at));
  EXPECT_EQ(s.CursorCol(), CellCol(at));
  EXPECT_EQ(s.Bells(), 0);

  // The menu bar takes a long run as well: 10,000 Right over six words.
  s.SendKey("Tab");
  ASSERT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
  ASSERT_TRUE(s.WaitQuiet(80));
  std::string rights;
  for (int i = 0; i < 10000; i++) rights += Session::KeyBytes("Right");
  ASSERT_TRUE(s.Send(rights));
  ASSERT_TRUE(s.WaitQuiet(300, 30000));
  EXPECT_EQ(s.Row(25).substr(0, 24), " Delete selected file(s)") << "10000 mod 6 = 4: Del";
  s.SendKey("Esc");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(Stdout(), kClosing);
  EXPECT_EQ(s.Bells(), 0);
}

}  // namespace
}  // namespace e2e
