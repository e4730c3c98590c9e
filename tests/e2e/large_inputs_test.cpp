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
  ASSERT_TRUE(WaitForGrid(s));
  for (int i = 0; i < 100; i++) EXPECT_EQ(CellName(s, i), names[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(s.ScreenText().find("F000100"), std::string::npos);
  EXPECT_EQ(s.Fg(3, 1), 15);
  s.SendKey("Up");  // the first cell wraps to the hundredth
  ASSERT_TRUE(WaitForCursor(s, CellRow(99), CellCol(99)));
  EXPECT_EQ(s.Fg(CellRow(99), CellCol(99)), 15);
  EXPECT_EQ(s.Fg(3, 1), 7);
  s.SendKey("Tab");
  ASSERT_TRUE(WaitForMenu(s));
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

  // Last a key that only rings the bell (no name starts with z): once it
  // rings, every key before it has been taken.
  keys += "z";

  Session s;
  ASSERT_TRUE(StartKelvor(s, names));
  ASSERT_TRUE(WaitForGrid(s));
  ASSERT_TRUE(s.Send(keys));
  ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() >= 1; }, "the bell of the last key", 30000));
  ASSERT_TRUE(WaitForCursor(s, CellRow(at), CellCol(at)));
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(s.Fg(CellRow(i), CellCol(i)), i == at ? 15 : 7) << "highlight, cell " << i;
    EXPECT_EQ(s.Char(CellRow(i), CellCol(i) + 14), marked[static_cast<size_t>(i)] ? U'←' : U' ')
        << "mark, cell " << i;
  }
  EXPECT_EQ(s.CursorRow(), CellRow(at));
  EXPECT_EQ(s.CursorCol(), CellCol(at));
  EXPECT_EQ(s.Bells(), 1) << "no key but the last rang the bell";

  // The menu bar takes a long run as well: 10,000 Right over six words,
  // then x, which selects nothing and rings.
  s.SendKey("Tab");
  ASSERT_TRUE(WaitForMenu(s));
  ASSERT_TRUE(WaitForBar(s, kMainBar, "Add"));
  std::string rights;
  for (int i = 0; i < 10000; i++) rights += Session::KeyBytes("Right");
  ASSERT_TRUE(s.Send(rights + "x"));
  ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() >= 2; }, "the bell of x", 30000));
  ASSERT_TRUE(WaitForBar(s, kMainBar, "Del")) << "10000 mod 6 = 4: Del";
  EXPECT_EQ(s.Row(25).substr(0, 24), " Delete selected file(s)") << "10000 mod 6 = 4: Del";
  s.SendKey("Esc");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(Stdout(), kClosing);
  EXPECT_EQ(s.Bells(), 2) << "only the two keys meant to ring";
}

}  // namespace
}  // namespace e2e
