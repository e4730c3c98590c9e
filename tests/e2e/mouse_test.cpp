// The mouse in a pseudo-terminal: clicks sent as an xterm sends them, and
// the reporting turned on while kelvor has the terminal and off at every
// end.
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "kelvor_run.h"

namespace e2e {
namespace {

const char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

// A left click (press and release) at screen cell (row, col) of the model,
// as the terminal of `rows` rows reports it.
std::string SgrClick(int rows, int row, int col) {
  const std::string at = std::to_string(col) + ";" + std::to_string(rows == kScreenRows - 1 ? row - 1 : row);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}
std::string X10Click(int rows, int row, int col) {
  const int r = rows == kScreenRows - 1 ? row - 1 : row;
  return std::string("\x1b[M ") + static_cast<char>(32 + col) + static_cast<char>(32 + r) + "\x1b[M#" +
         static_cast<char>(32 + col) + static_cast<char>(32 + r);
}

// Whether the output turned the mouse on, and left it off after the last
// time it did.
bool TurnedOn(const std::string& out) { return out.find(kMouseOn) != std::string::npos; }
bool LeftOff(const std::string& out) {
  const size_t on = out.rfind(kMouseOn);
  const size_t off = out.rfind(kMouseOff);
  return on != std::string::npos && off != std::string::npos && off > on;
}

class MouseTest : public KelvorBuildTest {
 protected:
  std::string Click(int row, int col) const { return SgrClick(TermRows(), row, col); }
};
INSTANTIATE_TEST_SUITE_P(Heights, MouseTest, HeightsOfPosix(), HeightBuildName);

TEST_P(MouseTest, ClicksMarkThreeFilesAndRunAdd) {
  for (const char* name : {"A.EXE", "B.COM", "C.TXT", "D.DOC", "E.BAT"}) MakeFile(name);
  Session s;
  ASSERT_TRUE(Start(s, {"A.EXE", "B.COM", "C.TXT", "D.DOC", "E.BAT"}, false, FakeArj()));
  ASSERT_TRUE(WaitForGrid(s));
  ScreenView v(s);
  // A.EXE, C.TXT and E.BAT by clicks (E.BAT in X10's encoding), on their
  // first, middle and last columns.
  ASSERT_TRUE(s.Send(Click(CellRow(0), CellCol(0))));
  ASSERT_TRUE(s.Send(Click(CellRow(2), CellCol(2) + 7)));
  ASSERT_TRUE(s.Send(X10Click(TermRows(), CellRow(4), CellCol(4) + 14)));
  ASSERT_TRUE(WaitForScreen(s, "three marks, the highlight on E.BAT", [&] {
    for (int i = 0; i < 5; i++)
      if ((v.Char(CellRow(i), CellCol(i) + 14) == U'←') != (i % 2 == 0)) return false;
    return v.CursorAt(CellRow(4), CellCol(4));
  })) << s.Dump();
  // Add on the main bar opens its submenu; Add there asks for the name.
  ASSERT_TRUE(s.Send(Click(24, ScreenView::WordColumn(kMainBar, "Add") + 1)));
  ASSERT_TRUE(WaitForBar(s, kAddBar, "Add"));
  ASSERT_TRUE(s.Send(Click(24, ScreenView::WordColumn(kAddBar, "Add"))));
  ASSERT_TRUE(WaitForPrompt(s, "Enter archive name:"));
  ASSERT_TRUE(Answer(s, "BACKUP"));
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  const std::vector<ArjRun> runs = ArjRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"ARJ", "a", "BACKUP", "!KELVOR.$$$"}));
  EXPECT_EQ(runs[0].lists, std::vector<std::string>{"A.EXE\nC.TXT\nE.BAT\n"});
  EXPECT_EQ(s.Bells(), 0);
  EXPECT_TRUE(LeftOff(s.Output()));
  ExpectNormalModes(s);
}

TEST_P(MouseTest, WheelAndOtherButtonsNeverActAsKeys) {
  MakeFile("A.TXT");
  MakeFile("B.TXT");
  Session s;
  ASSERT_TRUE(Start(s, {"A.TXT", "B.TXT"}));
  ASSERT_TRUE(WaitForGrid(s));
  // Right button, middle, a drag, a release alone, a shift click, a
  // malformed report: nothing moves, nothing rings, nothing is typed.
  ASSERT_TRUE(s.Send("\x1b[<2;1;3M\x1b[<2;1;3m\x1b[<1;1;4M\x1b[<32;1;4M\x1b[<0;1;4m\x1b[<4;1;4M\x1b[<0;;4M"));
  // The wheel down moves to B.TXT; a space marks it.
  ASSERT_TRUE(s.Send("\x1b[<65;40;10M "));
  ScreenView v(s);
  ASSERT_TRUE(WaitForScreen(s, "B.TXT marked", [&] { return v.Char(CellRow(1), CellCol(1) + 14) == U'←'; }));
  EXPECT_EQ(s.Bells(), 1) << "the malformed report alone, as an unknown key";
  EXPECT_NE(v.Char(CellRow(0), CellCol(0) + 14), U'←');
  s.SendKey("Esc");
  s.SendKey("Esc");
  EXPECT_EQ(s.WaitExit(), 0);
}

// Every end leaves the terminal's mouse as it was: the off sequence after
// the last on.
TEST_P(MouseTest, EveryEndTurnsReportingOff) {
  MakeFile("A.ARJ");
  const struct {
    const char* end;
    int status;
  } cases[] = {{"Esc Esc", 0}, {"Ctrl-C", 130}, {"SIGTERM", 143}, {"a finished List", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    Session s;
    ASSERT_TRUE(Start(s, {"A.ARJ"}, false, FakeArj()));
    ASSERT_TRUE(WaitForGrid(s));
    EXPECT_TRUE(TurnedOn(s.Output()));
    const std::string end = c.end;
    if (end == "Esc Esc") {
      s.SendKey("Esc");
      s.SendKey("Esc");
    } else if (end == "Ctrl-C") {
      s.SendKey("C-c");
    } else if (end == "SIGTERM") {
      kill(s.Pid(), SIGTERM);
    } else {
      ASSERT_TRUE(ToMenu(s, 1, {"Space"}));
      ASSERT_TRUE(RunCommand(s, "List"));
    }
    EXPECT_EQ(s.WaitExit(), c.status) << s.Dump();
    EXPECT_TRUE(LeftOff(s.Output())) << "the last mouse sequence turned it off";
  }
}

TEST_P(MouseTest, SuspendTurnsReportingOffAndResumeOnAgain) {
  MakeFile("A.TXT");
  Session s;
  ASSERT_TRUE(s.Start(Behind({"/bin/bash", "-c", "set -m; \"$0\" \"$@\"; read line; fg"}, KelvorOptions({"A.TXT"}))));
  ASSERT_TRUE(WaitForGrid(s));
  pid_t kelvor = ChildOf(s.Pid());
  ASSERT_GT(kelvor, 0);
  s.SendKey("C-z");
  ASSERT_TRUE(s.WaitUntil([&] { return ProcessState(kelvor) == 'T'; }, "kelvor stopped"));
  EXPECT_TRUE(LeftOff(s.Output()));
  const size_t before = s.OutputSize();
  s.Send("\r");  // the shell's read, then fg
  ScreenView v(s);
  ASSERT_TRUE(WaitForScreen(s, "the screen drawn again", [&] {
    return s.OutputSize() > before + 500 && v.CursorAt(3, 1);
  }));
  EXPECT_TRUE(TurnedOn(s.Output().substr(before))) << "on again with the terminal";
  // And it works: a click marks A.TXT.
  ASSERT_TRUE(s.Send(SgrClick(TermRows(), CellRow(0), CellCol(0))));
  ASSERT_TRUE(WaitForScreen(s, "A.TXT marked", [&] { return v.Char(CellRow(0), CellCol(0) + 14) == U'←'; }));
  s.SendKey("Esc");
  s.SendKey("Esc");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(LeftOff(s.Output()));
}

// Reporting is turned on only where the terminal has a mouse and the user
// leaves it to kelvor; without it a click's bytes change nothing either.
TEST_F(KelvorTest, ReportingOnlyWhereTheTerminalHasAMouseAndTheUserLetsIt) {
  MakeFile("A.TXT");
  const struct {
    std::vector<std::string> env;
    bool on;
  } cases[] = {
      {{"TERM=xterm"}, true},
      {{"TERM=xterm-256color"}, true},
      {{"TERM=tmux-256color"}, true},   // kmous in its description
      {{"TERM=linux"}, true},           // kmous, for gpm
      {{"TERM=vt100"}, false},          // none
      {{"TERM=vt220"}, false},
      {{"TERM=xterm", "KELVOR_MOUSE=0"}, false},
      {{"TERM=xterm", "KELVOR_MOUSE=1"}, true},
      {{"TERM=xterm", "STY=1.pts-0.host"}, false},  // GNU screen would hold ESC
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.size() > 1 ? c.env[1] : c.env[0]);
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT"}, false, 25, 80, c.env));
    ASSERT_TRUE(WaitForGrid(s));
    EXPECT_EQ(TurnedOn(s.Output()), c.on);
    s.SendKey("Esc");
    s.SendKey("Esc");
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.Output().find("\x1b[?1000"), c.on ? s.Output().find(kMouseOn) : std::string::npos);
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// tmux between the terminal and kelvor, its mouse on: the terminal's
// clicks reach kelvor through tmux, translated to the pane's mode.
TEST_F(KelvorTest, TmuxPassesClicksThrough) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) MakeFile(name);
  WriteFile(Path(".tmux.conf"), "set -g mouse on\nset -g status off\n");
  Options o;
  o.argv = {"tmux", "-L", "kelvor-mouse-" + std::to_string(getpid()), "-f", Path(".tmux.conf"), "new-session",
            KELVOR_BINARY, "A.TXT", "B.TXT", "C.TXT"};
  o.cwd = dir_;
  o.env = {"TMUX", "TMUX_TMPDIR=" + dir_};
  Session s;
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(WaitForScreen(s, "the grid in tmux", [&] { return s.Row(24).find("SPACE selects") != std::string::npos; }))
      << s.Dump();
  // The outer terminal asked for the mouse, for tmux.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find("\x1b[?1006h") != std::string::npos; }, "tmux's mouse on"));
  ASSERT_TRUE(s.Send(SgrClick(25, CellRow(1), CellCol(1) + 2)));
  ASSERT_TRUE(s.Send(SgrClick(25, CellRow(2), CellCol(2))));
  ASSERT_TRUE(WaitForScreen(s, "B.TXT and C.TXT marked", [&] {
    return s.Char(CellRow(1), CellCol(1) + 14) == U'←' && s.Char(CellRow(2), CellCol(2) + 14) == U'←' &&
           s.Char(CellRow(0), CellCol(0) + 14) != U'←';
  })) << s.Dump();
  // A click on Quit ends kelvor, and tmux with it.
  ASSERT_TRUE(s.Send(SgrClick(25, 24, ScreenView::WordColumn(kMainBar, "Quit"))));
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
}

}  // namespace
}  // namespace e2e

