// What the terminal's description, the environment and the locale make of a
// run: a terminal that cannot place its cursor is refused, the colours are
// the ones the terminal can show (or none with NO_COLOR), blanks are written
// where an erase would show the terminal's own colour, and in a Latin-1
// locale keys and names are Latin-1.
#include <sys/stat.h>

#include <cstdlib>

#include "fake_arj_log.h"
#include "kelvor_run.h"
#include "../support/sequences.h"

namespace e2e {
namespace {

class CapabilitiesTest : public KelvorTest {
 protected:
  // The environment of a Latin-1 locale, made from the system's
  // definitions in a folder of the test's own.
  std::vector<std::string> Latin1Env() {
    std::string folder = Path(".locale");
    mkdir(folder.c_str(), 0700);
    std::string command =
        "localedef -i en_US -f ISO-8859-1 '" + folder + "/en_US.ISO-8859-1' >/dev/null 2>&1";
    // localedef warns of things no test uses; what counts is the locale it leaves.
    int ignored = std::system(command.c_str());
    (void)ignored;
    EXPECT_TRUE(Exists(folder + "/en_US.ISO-8859-1/LC_CTYPE"))
        << "no Latin-1 locale (localedef and the locales package make one)";
    return {"LANG=en_US.ISO-8859-1", "LOCPATH=" + folder};
  }
};

bool Blanks(const std::string& bytes) { return test_support::HoldsBlankingSequence(bytes); }

TEST_F(CapabilitiesTest, ATerminalThatCannotPlaceItsCursorIsRefused) {
  // Descriptions of the test's own: whether the cursor can be placed is
  // told by the description, never by the terminal's name.
  std::string terminfo = Path(".terminfo");
  WriteFile(Path("kelvor.ti"),
            "kelvor-nocup|a terminal that cannot place its cursor,\n"
            "\tam, cols#80, lines#25, bel=^G, cr=\\r, cud1=\\n, ind=\\n,\n"
            "dumb|a terminal named dumb that can,\n"
            "\tam, bce, cols#80, lines#25, colors#8, bel=^G, cr=\\r, cud1=\\n, ind=\\n,\n"
            "\tcup=\\E[%i%p1%d;%p2%dH,\n");
  ASSERT_EQ(std::system(("tic -o '" + terminfo + "' '" + Path("kelvor.ti") + "' 2>/dev/null").c_str()), 0);

  struct Case {
    std::vector<std::string> env;
    std::string message;
  } cases[] = {
      {{"TERM=dumb"}, "KELVOR can't place the cursor on this terminal (TERM=dumb).\n"},
      {{"TERM"}, "KELVOR can't place the cursor on this terminal: TERM is not set.\n"},
      {{"TERM="}, "KELVOR can't place the cursor on this terminal: TERM is not set.\n"},
      {{"TERM=kelvor-no-such-terminal"},
       "KELVOR can't place the cursor on this terminal (TERM=kelvor-no-such-terminal):\n"
       "terminfo does not know it.\n"},
      {{"TERM=kelvor-no-such-terminal-of-a-very-long-name\x1b[2J"},
       "KELVOR can't place the cursor on this terminal (TERM=kelvor-no-such-termin...):\n"
       "terminfo does not know it.\n"},
      {{"TERM=kelvor-nocup", "TERMINFO=" + terminfo},
       "KELVOR can't place the cursor on this terminal (TERM=kelvor-nocup).\n"},
  };
  MakeFile("A.TXT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env[0]);
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT"}, false, 25, 80, c.env));
    EXPECT_EQ(s.WaitExit(), 1);
    EXPECT_EQ(Stdout(), c.message + kClosing);
    EXPECT_EQ(s.OutputSize(), 0u) << "nothing goes to a terminal that is refused";
  }

  Session s;
  ASSERT_TRUE(StartKelvor(s, {"A.TXT"}, false, 25, 80, {"TERM=dumb", "TERMINFO=" + terminfo}));
  ASSERT_TRUE(WaitForGrid(s)) << "a description with cursor addressing, whatever its name";
  s.SendKey("Esc");
  s.SendKey("Esc");
  EXPECT_EQ(s.WaitExit(), 0);
}

// Text 15 (the highlight) and 7 on background 1 as the terminal shows them:
// palette indexes, -2 for a 24-bit colour, -1 for the terminal's own.
TEST_F(CapabilitiesTest, ColoursAreTheOnesTheTerminalCanShow) {
  struct Case {
    std::vector<std::string> env;
    int highlight, normal, background;
    bool boldHighlight;
  } cases[] = {
      {{"TERM=xterm"}, 15, 7, 4, true},
      {{"TERM=xterm-256color"}, 231, 248, 19, false},
      {{"TERM=xterm", "NO_COLOR="}, 15, 7, 4, true},
      {{"TERM=xterm-256color", "COLORTERM=truecolor"}, -2, -2, -2, false},
      {{"TERM=xterm", "COLORTERM=24bit"}, -2, -2, -2, false},
      {{"TERM=xterm-256color", "NO_COLOR=1"}, -1, -1, -1, true},
  };
  MakeFile("A.TXT");
  MakeFile("B.TXT");
  for (Case& c : cases) {
    SCOPED_TRACE(c.env.size() > 1 ? c.env[0] + " " + c.env[1] : c.env[0]);
    // Only what the case sets counts, not the shell's.
    for (const char* name : {"COLORTERM", "NO_COLOR"}) {
      bool set = false;
      for (const std::string& e : c.env) set = set || e.rfind(std::string(name) + "=", 0) == 0;
      if (!set) c.env.push_back(name);
    }
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT", "B.TXT"}, false, 25, 80, c.env));
    ASSERT_TRUE(WaitForGrid(s));
    EXPECT_EQ(s.Fg(3, 1), c.highlight);
    EXPECT_EQ(s.Fg(4, 1), c.normal);
    EXPECT_EQ(s.Fg(1, 1), c.normal) << "the title";
    EXPECT_EQ(s.Bold(3, 1), c.boldHighlight);
    EXPECT_FALSE(s.Bold(4, 1));
    for (int r = 1; r <= 25; r++)
      for (int col = 1; col <= 80; col++) ASSERT_EQ(s.Bg(r, col), c.background) << r << "," << col;
    s.SendKey("Down");
    ASSERT_TRUE(WaitForCursor(s, 4, 1));
    EXPECT_EQ(s.Fg(3, 1), c.normal);
    EXPECT_FALSE(s.Bold(3, 1)) << "the old highlight is no longer bold";
    EXPECT_EQ(s.Fg(4, 1), c.highlight);
  }
}

// GNU screen and a VT100 leave an erased cell in the terminal's own
// colour: every blank of the blue screen is written.
TEST_F(CapabilitiesTest, WithoutBackColourEraseBlanksAreWritten) {
  struct Case {
    const char* term;
    int background;
  } cases[] = {{"TERM=screen", 4}, {"TERM=vt100", 4}, {"TERM=tmux-256color", 19}};
  MakeFile("A.TXT");
  MakeFile("B.TXT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT", "B.TXT"}, false, 25, 80, {c.term, "COLORTERM", "NO_COLOR"}));
    ASSERT_TRUE(WaitForGrid(s));
    s.SendKey("Down");
    ASSERT_TRUE(WaitForCursor(s, 4, 1));
    EXPECT_FALSE(Blanks(s.Output())) << "no cell is left to an erase";
    for (int r = 1; r <= 25; r++)
      for (int col = 1; col <= 80; col++) ASSERT_EQ(s.Bg(r, col), c.background) << r << "," << col;
  }
}

// In a Latin-1 locale a name's bytes are Latin-1 characters, and they go
// to the terminal as such.
TEST_F(CapabilitiesTest, LatinOneNameShowsAsItself) {
  std::vector<std::string> env = Latin1Env();
  MakeFile("caf\xe9.txt");
  Session s;
  ASSERT_TRUE(StartKelvor(s, {"caf\xe9.txt"}, false, 25, 80, env));
  ASSERT_TRUE(WaitForGrid(s));
  EXPECT_NE(s.Output().find("caf\xe9.txt"), std::string::npos);
  EXPECT_EQ(s.Output().find("caf?.txt"), std::string::npos);
  // In the messages of a command too.
  ASSERT_TRUE(ToMenu(s, 1, {"Space"}));
  EXPECT_EQ(s.Char(3, 15), U'<') << "marked";
  ASSERT_TRUE(RunCommand(s, "Del"));
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(Stdout().find("Deleting caf\xe9.txt\n"), 1u) << Stdout();
}

// A Latin-1 key typed at a prompt is taken into the entry (ü is 0x81 in
// code page 437), not refused with the bell: it is echoed in Latin-1, and
// the archiver gets the name. (The emulator reads UTF-8: the echo is
// looked for in the bytes.)
TEST_F(CapabilitiesTest, LatinOneKeyIsTypedAtAPrompt) {
  std::vector<std::string> env = FakeArj(Latin1Env());
  MakeFile("A.TXT");
  Session s;
  ASSERT_TRUE(StartKelvor(s, {"A.TXT"}, false, 25, 80, env));
  ASSERT_TRUE(ToMenu(s, 1, {"Space"}));
  // The selection mark, an arrow that Latin-1 lacks: its stand-in.
  EXPECT_EQ(s.Char(3, 15), U'<') << "A.TXT marked";
  ASSERT_TRUE(OpenCommand(s, "Add"));
  int bells = s.Bells();
  size_t before = s.OutputSize();
  ASSERT_TRUE(s.Send("\xfc"));
  ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find("\xfc\x1b[?25h", before) != std::string::npos; },
                          "the key echoed in Latin-1"));
  EXPECT_EQ(s.Bells(), bells);
  s.SendKey("Enter");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  std::vector<ArjRun> runs = ArjRuns();
  ASSERT_EQ(runs.size(), 1u) << "an empty name runs nothing";
  ASSERT_GE(runs[0].args.size(), 3u);
  EXPECT_EQ(runs[0].args[2], "\xfc") << "the typed name in the locale's own set";
}

}  // namespace
}  // namespace e2e
