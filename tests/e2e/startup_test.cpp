// Start-up and every way a run ends: the usage text, argument errors, the
// screen layout, the closing message and the terminal given back intact.
#include <csignal>

#include "kelvor_run.h"

namespace e2e {
namespace {

// Compared byte for byte with standard output, so the double blank after "expression may" counts
// too. Adjacent literals join with nothing between them: inside a paragraph each line opens with
// its own \n, and a paragraph that ends in \n followed by a literal starting with \n leaves the
// blank line.
const char kUsage[] =
    "\nKELVOR 1.02 menu/directory for ARJ.EXE\n"
    "\nUSAGE:       KELVOR (file specification)\n"
    "\n             The file specification may be any wildcard combination"
    "\n             for directory display. More than one expression may  "
    "\n             be used; i.e.: KELVOR *.EXE *.COM VOL??.*\n"
    "\nControl keys:\n"
    "\n             TAB    - toggle windows (directory and command)"
    "\n             SPACE  - select/deselect a file (directory)"
    "\n             ENTER  - select a command (command) or file (directory)"
    "\n             ESCAPE - escape current task (both)"
    "\n             Arrows - move around the screen (both)"
    "\n\nStandard editing keys work while entering information requested.\n";

using StartupTest = KelvorTest;
// The screen's layout, checked at each terminal height.
using StartupScreenTest = KelvorSizedTest;
// Runs each TEST_P of this suite once per entry of kHeights; HeightName makes the suffix that
// tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Heights, StartupScreenTest, ::testing::ValuesIn(kHeights), HeightName);

// The comparison is exact, so a closing message after the usage text would fail it: that message
// belongs to runs that get further than this one.
TEST_F(StartupTest, NoArgumentPrintsTheUsageTextAlone) {
  Session s;
  ASSERT_TRUE(StartKelvor(s, {}));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Stdout(), kUsage);
}

// An option counts only as the sole argument. The first loop covers that; the second gives two
// options together, or a bare "--", and expects the grid to open with them as names.
TEST_F(StartupTest, HelpAndVersionAloneAreOptionsAndEverythingElseIsAFile) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {{{"--help"}, kUsage},
               {{"-h"}, kUsage},
               {{"--version"},
                "KELVOR 1.02\n"
                "Copyright (C) 2026 The KELVOR developers\n"
                "MIT License: free software with NO WARRANTY, to the extent permitted by law.\n"}};
  for (const Case& c : cases) {
    Session s;
    ASSERT_TRUE(StartKelvor(s, c.args));
    EXPECT_EQ(s.WaitExit(), 0) << c.args[0];
    EXPECT_EQ(Stdout(), c.out) << c.args[0];
  }
  for (std::vector<std::string> args : {std::vector<std::string>{"--"},
                                        std::vector<std::string>{"--help", "--version"},
                                        std::vector<std::string>{"-h", "--help"}}) {
    Session s;
    ASSERT_TRUE(StartKelvor(s, args));
    ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
    ASSERT_TRUE(s.WaitForText(args[0] + " "));
    // Row 3 is the grid's first row. Only as many bytes as the name has are compared, since
    // padding follows it.
    EXPECT_EQ(s.Row(3).substr(0, args[0].size()), args[0]) << "listed as a file";
  }
}

TEST_F(StartupTest, ArgumentErrorsPrintTheirMessageThenTheClosingMessage) {
  // Arguments are judged from left to right and the first bad one ends the run: "*.NONE" before
  // "C:X" gives the no-match message, not the directory one. In the last case the ESC byte must
  // come out as "?", so that a name can't send a control sequence to the terminal.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"SUB\\A.EXE"}, "Current directory only.\n"},
      {{"C:A.EXE"}, "Current directory only.\n"},
      {{"sub/a.c"}, "Current directory only.\n"},
      {{"sub/*.c"}, "Current directory only.\n"},
      {{"*.XYZ"}, "\nNo matching files found for \"*.XYZ\"\n"},
      {{"A.TXT", "VOL??.*", "B.TXT"}, "\nNo matching files found for \"VOL??.*\"\n"},
      {{"*.NONE", "C:X"}, "\nNo matching files found for \"*.NONE\"\n"},
      {{"A\x1b[2J*"}, "\nNo matching files found for \"A?[2J*\"\n"},
  };
  MakeFile("A.TXT");
  for (const Case& c : cases) {
    Session s;
    ASSERT_TRUE(StartKelvor(s, c.args));
    EXPECT_EQ(s.WaitExit(), 1) << c.args[0];
    EXPECT_EQ(Stdout(), c.message + kClosing) << c.args[0];
  }
}

TEST_P(StartupScreenTest, ScreenShowsTheBlueLayout) {
  MakeFile("A.TXT");
  Session s;
  // Takes rows as the 25-row screen numbers them and finds them on the terminal, so the same
  // numbers serve at each height.
  ScreenView v(s);
  ASSERT_TRUE(Start(s, {"A.TXT"}));
  ASSERT_TRUE(WaitForGrid(s));
  ExpectTitleRow(s);
  std::string rule = "──── " + dir_ + " ";
  EXPECT_EQ(v.Row(2).substr(0, rule.size()), rule);
  // 1 + 39 + 1 + 38 + 1 = 80 columns, which puts the joint at column 41, right above the two
  // dividers checked below.
  std::string frame = "╠";
  for (int i = 0; i < 39; i++) frame += "═";
  frame += "╦";
  for (int i = 0; i < 38; i++) frame += "═";
  frame += "╣";
  EXPECT_EQ(v.Row(23), frame);
  EXPECT_EQ(v.Char(24, 41), U'║');
  EXPECT_EQ(v.Char(25, 41), U'║');
  // Row() is UTF-8, so the offset is in bytes: 40 for the blanks of columns 1 to 40, 3 for the
  // divider and 1 for the blank after it. The text thus starts at column 43 and fills the 38
  // columns left, 28 of help and 10 blanks.
  EXPECT_EQ(v.Row(24).substr(40 + 3 + 1), "SPACE selects/deselects file          ");
  // Every row the terminal shows: on 24 rows, screen rows 2 to 25.
  for (int r = 1; r <= 25; r++) {
    // TermRow is 0 for a row the terminal doesn't show, as the title row on 24 rows.
    if (v.TermRow(r) == 0) continue;
    for (int c = 1; c <= 80; c++) {
      ASSERT_EQ(v.Bg(r, c), 4) << "blue background at " << r << "," << c;
      bool highlighted = r == 3 && c <= 15;  // the first cell
      // A blank shows no text colour, so only its background is held to the layout.
      if (v.Char(r, c) != U' ') {
        ASSERT_EQ(v.Fg(r, c), highlighted ? 15 : 7) << "text colour at " << r << "," << c;
      }
    }
  }
  s.SendKey("Esc");  // to the menu
  s.SendKey("Esc");  // quits
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_P(StartupScreenTest, LocalesThatAreNotUtf8GetAsciiStandIns) {
  struct Case {
    const char* lang;
    bool utf8;
  } cases[] = {{"LANG=C", false}, {"LANG=POSIX", false}, {"LANG=C.UTF-8", true},
               {"LC_ALL=C.utf8", true}};
  MakeFile("caf\xc3\xa9");
  for (const Case& c : cases) {
    Session s;
    ScreenView v(s);
    ASSERT_TRUE(Start(s, {"caf\xc3\xa9"}, false, {c.lang}));
    ASSERT_TRUE(WaitForGrid(s)) << c.lang;
    std::string frame = c.utf8 ? "╠═══" : "+===";
    EXPECT_EQ(v.Row(23).substr(0, frame.size()), frame) << c.lang;
    std::string name = c.utf8 ? "café" : "caf?";
    EXPECT_EQ(v.Row(3).substr(0, name.size()), name) << c.lang;
    if (!c.utf8) {
      // The loop variable is unsigned because a plain char may be signed; bytes from 0x80 up would
      // then be negative and pass the test.
      for (unsigned char ch : s.Output()) ASSERT_LT(ch, 0x80) << c.lang << ": only ASCII goes out";
    }
  }
}

TEST_F(StartupTest, EscEndsWithTheClosingMessageAndTheTerminalRestored) {
  Session s;
  ASSERT_TRUE(StartKelvor(s, {"A.TXT"}));
  ASSERT_TRUE(s.WaitForText("TAB toggles"));
  // Taken once the screen is up, so the difference below counts just the two keys that mean
  // nothing here, x and F5.
  int bells = s.Bells();
  s.SendKey("x");
  s.SendKey("F5");
  s.SendKey("Esc");  // to the menu
  s.SendKey("Esc");  // quits
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Bells(), bells + 2) << "the keys before ESC ring the bell";
  EXPECT_EQ(Stdout(), kClosing) << "standard output holds only the messages";
  ExpectNormalModes(s);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.AltScreen());
}

TEST_F(StartupTest, ClosingMessageOnTheTerminalScrollsTheLastScreen) {
  Session s;
  ASSERT_TRUE(StartKelvor(s, {"A.TXT"}, true));
  ASSERT_TRUE(s.WaitForText("TAB toggles"));
  s.SendKey("Esc");  // to the menu
  s.SendKey("Esc");  // quits
  EXPECT_EQ(s.WaitExit(), 0);
  // The \r before each \n is what a terminal in normal mode adds on output; in raw mode a bare \n
  // would go out and the text would step to the right.
  EXPECT_NE(s.Output().find("\r\n\r\n\r\nKELVOR task completed.  Goodbye...     \r\n"),
            std::string::npos)
      << "the closing message goes out in normal mode";
  // The reset sequence is 4 bytes long, so its last occurrence at size - 4 means that nothing
  // follows it.
  EXPECT_EQ(s.Output().rfind("\x1b[0m"), s.Output().size() - 4) << "colours reset last";
  EXPECT_NE(s.ScreenText().find("KELVOR task completed."), std::string::npos);
}

TEST_F(StartupTest, EarlierTerminalContentsScrollUpRatherThanBeingErased) {
  Session s;
  // sh -c takes the first word after its script as $0 and the rest as $@, here kelvor and its
  // arguments. The exec keeps the process, so the exit status read below is kelvor's.
  ASSERT_TRUE(s.Start(Behind({"/bin/sh", "-c", "echo EARLIER LINE; exec \"$0\" \"$@\""},
                             KelvorOptions({"A.TXT"}, {}, /*toPty=*/true))));
  ASSERT_TRUE(s.WaitForText("TAB toggles"));
  // The two checks work together: the line is gone from the screen, and at least one line went off
  // the top, which an erase would not cause.
  EXPECT_GE(s.ScrolledOffLines(), 1);
  EXPECT_EQ(s.ScreenText().find("EARLIER LINE"), std::string::npos);
  s.SendKey("Esc");  // to the menu
  s.SendKey("Esc");  // quits
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(StartupTest, TooSmallTerminalIsRefusedInLinesThatFit) {
  // Each case falls short in one direction only: 23 rows with enough columns, 79 columns with
  // enough rows, and a very wide terminal whose width must not make up for its 10 rows.
  struct Case {
    int rows, cols;
  } cases[] = {{23, 80}, {25, 79}, {10, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT"}, false, c.rows, c.cols));
    EXPECT_EQ(s.WaitExit(), 1);
    std::string out = Stdout();
    EXPECT_EQ(out, "The terminal has " + std::to_string(c.cols) + " columns and " +
                       std::to_string(c.rows) + " rows;\nKELVOR needs at least 80 columns and 24 rows.\n" +
                       kClosing);
    ExpectNormalModes(s);
  }
}

TEST_F(StartupTest, NoTerminalIsToldClearly) {
  Session s;
  Options o = KelvorOptions({"A.TXT"});
  // The process then has no terminal to open, which must be reported apart from one that is too
  // small.
  o.noControllingTty = true;
  ASSERT_TRUE(s.Start(o));
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_EQ(Stdout(), std::string("KELVOR needs a terminal, and this run has none.\n") + kClosing);
}

TEST_F(StartupTest, SignalsEndTheRunWithTheTerminalRestored) {
  // The statuses follow the shell's rule of 128 plus the signal number; 130 is that sum for SIGINT
  // (2), though here Ctrl-C is sent as a key and not by kill.
  struct Case {
    const char* how;
    int status;
  } cases[] = {{"C-c", 130}, {"TERM", 128 + SIGTERM}, {"HUP", 128 + SIGHUP}};
  for (const Case& c : cases) {
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT"}));
    ASSERT_TRUE(s.WaitForText("TAB toggles"));
    if (std::string(c.how) == "C-c")
      s.SendKey("C-c");
    else
      kill(s.Pid(), std::string(c.how) == "TERM" ? SIGTERM : SIGHUP);
    EXPECT_EQ(s.WaitExit(), c.status) << c.how;
    EXPECT_EQ(Stdout(), kClosing) << c.how;
    ExpectNormalModes(s);
    EXPECT_TRUE(s.CursorVisible()) << c.how;
  }
  // With the messages on the terminal: the closing message comes below the
  // screen, in the terminal's own colours, not over the grid in the
  // highlight colour.
  for (const char* how : {"C-c", "TERM"}) {
    SCOPED_TRACE(how);
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT"}, true));
    ASSERT_TRUE(s.WaitForText("TAB toggles"));
    // The cursor rests inside the grid, so a message written without moving it first would land
    // there; this makes the checks below mean something.
    ASSERT_EQ(s.CursorRow(), 3) << "the cursor on the highlighted cell";
    if (std::string(how) == "C-c")
      s.SendKey("C-c");
    else
      kill(s.Pid(), SIGTERM);
    EXPECT_NE(s.WaitExit(), -1);
    ASSERT_TRUE(s.WaitForRowText(24, "KELVOR task completed.  Goodbye..."));
    // -1 stands for the terminal's default colour, as opposed to a palette index.
    EXPECT_EQ(s.Fg(24, 1), -1);
    EXPECT_EQ(s.Bg(24, 1), -1);
    EXPECT_FALSE(s.Bold(24, 1));
    // The frame was on row 23, and 23 - 4 = 19. The message's own last line break leaves row 25
    // empty and its text on row 24.
    EXPECT_EQ(s.Char(19, 1), U'╠') << "the screen scrolled up by the message's four lines";
  }
}

TEST_F(StartupTest, SuspendGivesTheTerminalBackAndResumeRedraws) {
  // A job-control shell, as a user has: it takes the terminal back on the
  // stop, and its fg gives it to kelvor again.
  Session s;
  // set -m turns job control on, giving kelvor a process group of its own. When it stops, bash
  // goes on to read, which holds fg back until the test sends a line.
  ASSERT_TRUE(s.Start(Behind({"/bin/bash", "-c", "set -m; \"$0\" \"$@\"; read line; fg"},
                             KelvorOptions({"A.TXT"}))));
  ASSERT_TRUE(s.WaitForText("TAB toggles"));
  // The session's own process is bash, so kelvor has to be looked up as its child before its state
  // can be followed.
  pid_t kelvor = ChildOf(s.Pid());
  ASSERT_GT(kelvor, 0);
  s.SendKey("C-z");
  ASSERT_TRUE(s.WaitUntil([&] { return ProcessState(kelvor) == 'T'; }, "kelvor stopped"));
  ExpectNormalModes(s);
  EXPECT_TRUE(s.CursorVisible());
  // Taken while kelvor is stopped, so what is counted from here on comes after the stop.
  size_t before = s.OutputSize();
  s.Send("\r");  // the shell's read, then fg
  ASSERT_TRUE(s.WaitUntil([&] { return ProcessState(kelvor) != 'T'; }, "kelvor running again"));
  // The old picture still stands on the terminal, so its text can't prove a redraw. More than 500
  // new bytes can, being far more than the shell's echo and job line.
  ASSERT_TRUE(WaitForScreen(s, "the screen drawn again", [&] {
    return s.OutputSize() > before + 500 && ScreenView(s).CursorAt(3, 1);
  }));
  EXPECT_GT(s.OutputSize(), before + 500) << "the whole screen is drawn again";
  EXPECT_EQ(s.Row(1).substr(0, 19), "KELVOR version 1.02");
  struct termios t;
  ASSERT_TRUE(s.ReadSlaveModes(t));
  EXPECT_FALSE(t.c_lflag & ECHO) << "raw mode again";
  s.SendKey("Esc");  // to the menu
  s.SendKey("Esc");  // quits
  EXPECT_EQ(s.WaitExit(), 0);
  std::string out = Stdout();  // the shell's fg names the job first
  // Only the tail is compared, because the job line from fg comes before it.
  EXPECT_EQ(out.substr(out.size() - std::string(kClosing).size()), kClosing);
}

TEST_F(StartupTest, ResizeRedrawsAndATooSmallTerminalShowsANotice) {
  Session s;
  ASSERT_TRUE(StartKelvor(s, {"A.TXT"}));
  ASSERT_TRUE(s.WaitForText("TAB toggles"));
  s.Resize(20, 70);
  ASSERT_TRUE(s.WaitForText("KELVOR needs a terminal of at least 80x24."));
  s.Resize(30, 100);
  ASSERT_TRUE(WaitForGrid(s));
  EXPECT_EQ(s.Row(1).substr(0, 19), "KELVOR version 1.02");
  EXPECT_EQ(s.Char(23, 80), U'╣');
  // Column 81 is the first one to the right of the screen.
  EXPECT_EQ(s.Bg(23, 81), -1) << "outside the 80x25 screen the terminal keeps its colours";
  s.SendKey("Esc");  // to the menu
  s.SendKey("Esc");  // quits
  EXPECT_EQ(s.WaitExit(), 0);
}

// 25 rows to 24 and back while it runs: the title row goes and comes back,
// everything else moves with it, and keys work meanwhile.
TEST_F(StartupTest, ResizeBetween25And24RowsDropsAndRestoresTheTitle) {
  MakeFile("A.TXT");
  MakeFile("B.TXT");
  Session s;
  ScreenView v(s);
  ASSERT_TRUE(StartKelvor(s, {"A.TXT", "B.TXT"}));
  ASSERT_TRUE(WaitForGrid(s));
  ExpectTitleRow(s);
  const std::string rule = "──── " + dir_ + " ─";
  // Compares bytes from the start; a row shorter than the text is simply unequal.
  auto startsWith = [](const std::string& row, const std::string& text) {
    return row.compare(0, text.size(), text) == 0;
  };

  s.Resize(24, 80);
  // s.Row() counts the terminal's rows and v.CursorAt() the screen's. With the title gone, screen
  // row 3 is terminal row 2, hence the 2 expected of s.CursorRow() below.
  ASSERT_TRUE(WaitForScreen(s, "the rule on row 1 and the title gone", [&] {
    return startsWith(s.Row(1), rule) &&
           s.ScreenText().find("KELVOR version") == std::string::npos && v.CursorAt(3, 1);
  }));
  ExpectTitleRow(s);
  EXPECT_TRUE(startsWith(s.Row(2), "A.TXT")) << s.Dump();
  EXPECT_EQ(s.Char(22, 1), U'╠');
  EXPECT_NE(s.Row(24).find("TAB toggles"), std::string::npos);
  EXPECT_EQ(s.CursorRow(), 2);
  s.SendKey("Space");  // marks A.TXT, on to B.TXT
  ASSERT_TRUE(WaitForCursor(s, 4, 1));
  EXPECT_EQ(s.CursorRow(), 3);
  // Column 15 is the last of the 15-column cell, where the selection mark stands.
  EXPECT_EQ(s.Char(2, 15), U'←') << "the mark on A.TXT's terminal row";
  EXPECT_EQ(s.Char(3, 15), U' ');
  EXPECT_EQ(s.Fg(3, 1), 15) << "B.TXT highlighted";

  s.Resize(25, 80);
  ASSERT_TRUE(WaitForScreen(s, "the title back on row 1", [&] {
    return startsWith(s.Row(1), "KELVOR version 1.02") && startsWith(s.Row(2), rule) &&
           v.CursorAt(4, 1);
  }));
  // The mark and the highlight were made on 24 rows and must come back one row lower: from 2 to 3
  // and from 3 to 4.
  EXPECT_EQ(s.Char(3, 15), U'←');
  EXPECT_EQ(s.Fg(4, 1), 15);
  EXPECT_EQ(s.Char(23, 1), U'╠');
  EXPECT_NE(s.Row(25).find("TAB toggles"), std::string::npos);
  s.SendKey("Esc");  // to the menu
  s.SendKey("Esc");  // quits
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
