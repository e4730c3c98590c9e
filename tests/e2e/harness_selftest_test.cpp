// The harness checked against ordinary programs, so kelvor's own tests can
// trust what it reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "harness.h"

namespace {

using e2e::Options;
using e2e::Session;

// The script is one argv element, so only sh parses it. The doubled backslashes in the callers
// leave octal escapes for printf to decode. A caller may still change the returned options before
// Start.
Options Shell(const std::string& script) {
  Options o;
  o.argv = {"sh", "-c", script};  // found on PATH
  return o;
}

// The first row fills eight cells: H, i, a blank, B, the box corner, two for the wide character,
// and z. That leaves 80 - 8 = 72 blanks.
TEST(HarnessSelfTest, CharactersColoursAndCursor) {
  Session s;
  ASSERT_TRUE(s.Start(Shell(
      "printf '\\033[44;97mHi\\033[0m \\033[1;31mB\\033[0m\\342\\224\\214\\344\\270\\255z\\033[5;10Hab'")))
      << s.Error();
  ASSERT_EQ(s.WaitExit(), 0);

  // U+4E2D is double width: two cells, one character in the row text.
  EXPECT_EQ(s.Row(1), "Hi B\u250C\u4E2Dz" + std::string(72, ' '));
  EXPECT_EQ(s.Char(1, 1), U'H');
  EXPECT_EQ(s.Fg(1, 1), 15);  // SGR 97
  EXPECT_EQ(s.Bg(1, 1), 4);   // SGR 44
  EXPECT_FALSE(s.Bold(1, 1));
  EXPECT_EQ(s.Char(1, 3), U' ');
  EXPECT_EQ(s.Fg(1, 3), -1);
  EXPECT_EQ(s.Bg(1, 3), -1);
  EXPECT_TRUE(s.Bold(1, 4));
  EXPECT_EQ(s.Fg(1, 4), 1);
  EXPECT_EQ(s.Char(1, 5), U'\u250C');
  EXPECT_EQ(s.Char(1, 6), U'\u4E2D');
  EXPECT_EQ(s.Char(1, 7), 0u);
  EXPECT_EQ(s.Char(1, 8), U'z');
  // Column 10 is index 9 here; bytes and columns agree because this row is all ASCII.
  EXPECT_EQ(s.Row(5).substr(9, 3), "ab ");
  EXPECT_EQ(s.CursorRow(), 5);
  EXPECT_EQ(s.CursorCol(), 12);
  // Nothing above touched these.
  EXPECT_EQ(s.Bells(), 0);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorShape(), 0);
}

TEST(HarnessSelfTest, BellsAndCursorProperties) {
  Session s;
  ASSERT_TRUE(s.Start(Shell("printf '\\a\\a\\033[?25l\\033[4 q'"))) << s.Error();
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Bells(), 2);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.CursorShape(), 2);  // steady underline
  EXPECT_FALSE(s.CursorBlink());
  // The raw bytes match exactly because the script prints no newline, which the pty would turn
  // into "\r\n".
  EXPECT_EQ(s.Output(), "\a\a\033[?25l\033[4 q");
}

TEST(HarnessSelfTest, ExitStatusTimeoutSignalAndHangup) {
  {
    Session s;
    ASSERT_TRUE(s.Start(Shell("exit 3"))) << s.Error();
    EXPECT_EQ(s.WaitExit(), 3);
  }
  {
    Session s;
    ASSERT_TRUE(s.Start({.argv = {"sleep", "30"}})) << s.Error();
    // A time-out leaves the child running and unreaped, so its pid is still valid for kill() and a
    // later WaitExit() can collect the status.
    EXPECT_EQ(s.WaitExit(200), -1);
    EXPECT_FALSE(s.Exited());
    ASSERT_EQ(kill(s.Pid(), SIGTERM), 0);
    EXPECT_EQ(s.WaitExit(), 128 + SIGTERM);
  }
  {
    Session s;
    ASSERT_TRUE(s.Start(Shell("echo ready; while :; do sleep 0.05; done"))) << s.Error();
    // The shell loops forever, so only the hang-up can end it. Waiting for its output first proves
    // that it is running.
    ASSERT_TRUE(s.WaitForText("ready"));
    s.HangUp();
    EXPECT_EQ(s.WaitExit(), 128 + SIGHUP);
  }
}

// C-c only kills if the pty is the child's controlling terminal with the
// child in its foreground group, and if the SIGINT we ignore and block here
// was reset for the child.
TEST(HarnessSelfTest, TypedInputEchoAndCtrlC) {
  Session s;
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigset_t intr, oldMask;
  sigemptyset(&intr);
  sigaddset(&intr, SIGINT);
  // Ignored and blocked signals both survive exec, so without a reset in the child cat would never
  // die of C-c.
  sigaction(SIGINT, &ign, &old);
  sigprocmask(SIG_BLOCK, &intr, &oldMask);
  bool started = s.Start({.argv = {"cat"}});
  // Unblocked while still ignored, so a SIGINT that came meanwhile is dropped instead of killing
  // the test. Both are restored before the ASSERT, which returns from the test when it fails.
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGINT, &old, nullptr);
  ASSERT_TRUE(started) << s.Error();

  ASSERT_TRUE(s.Send("abc"));
  // The pty is in line mode, so cat reads nothing until Enter ends the line.
  ASSERT_TRUE(s.SendKey("Enter"));
  EXPECT_TRUE(s.WaitForRowText(2, "abc"));  // row 1 is the echo, row 2 cat's copy
  EXPECT_EQ(s.Row(1).substr(0, 4), "abc ");
  ASSERT_TRUE(s.SendKey("C-c"));
  EXPECT_EQ(s.WaitExit(), 128 + SIGINT);
}

TEST(HarnessSelfTest, EnvironmentCwdAndRedirects) {
  std::string dir = e2e::MakeTempDir();
  std::string out = dir + "/out.txt";
  {
    Session s;
    Options o = Shell(
        "printf '%s|%s|%s|%s\\n' \"$TERM\" \"$FOO\" \"${LANG-unset}\" \"$(pwd -P)\"; "
        "echo err >&2; test -t 1 || echo notty1 >&2");
    // The bare LANG removes the harness default; ${LANG-unset} prints "unset" only for a missing
    // variable, not for an empty one.
    o.env = {"FOO=bar", "LANG"};
    o.cwd = dir;
    o.stdoutFile = out;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    ASSERT_EQ(s.WaitExit(), 0);
    // The script prints its physical directory, so the expected path needs its symbolic links
    // resolved too.
    EXPECT_EQ(e2e::ReadFile(out), "xterm|bar|unset|" +
                                      std::filesystem::canonical(dir).string() + "\n");
    EXPECT_EQ(s.Row(1).substr(0, 4), "err ");
    EXPECT_EQ(s.Row(2).substr(0, 7), "notty1 ");
  }
  {
    Session s;
    Options o = Shell(
        "tty; if (: </dev/tty) 2>/dev/null; then echo HAS_TTY >&2; else echo NO_TTY >&2; fi");
    // tty fails on the /dev/null input, but the script goes on and its status is that of the last
    // echo, 0.
    o.noControllingTty = true;
    o.stdoutFile = out;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(e2e::ReadFile(out), "not a tty\n");
    // Standard error comes through a pipe, not a pty, so the newline has no "\r" before it.
    EXPECT_EQ(s.Output(), "NO_TTY\n");
    struct termios t;
    EXPECT_FALSE(s.ReadSlaveModes(t));
  }
  e2e::RemoveTree(dir);
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(HarnessSelfTest, SlaveModesReadableAfterExit) {
  Session s;
  // read holds the shell back until a line is sent, so the first mode check runs before stty
  // changes anything.
  ASSERT_TRUE(s.Start(Shell("read x; stty raw -echo"))) << s.Error();
  struct termios t;
  ASSERT_TRUE(s.ReadSlaveModes(t));
  EXPECT_TRUE(t.c_lflag & ECHO);  // a fresh pty is cooked
  EXPECT_TRUE(t.c_lflag & ICANON);
  // The cooked pty turns "\r" into the newline that ends read.
  ASSERT_TRUE(s.Send("go\r"));
  ASSERT_EQ(s.WaitExit(), 0);
  ASSERT_TRUE(s.ReadSlaveModes(t));
  EXPECT_FALSE(t.c_lflag & ECHO);
  EXPECT_FALSE(t.c_lflag & ICANON);
}

// A program asking for the cursor position gets libvterm's answer.
TEST(HarnessSelfTest, TerminalAnswersQueries) {
  // Raw mode is needed because the reply has no newline and line mode would hold it back. The
  // reply for the home position, ESC[1;1R, is six bytes, hence head -c 6; tr makes its ESC visible
  // as E.
  Session s;
  ASSERT_TRUE(s.Start(Shell("stty raw -echo; printf '\\033[6n'; head -c 6 | tr '\\033' E")))
      << s.Error();
  EXPECT_TRUE(s.WaitForText("E[1;1R"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(HarnessSelfTest, ResizeSendsSigwinchAndScrolling) {
  {
    Session s;
    ASSERT_TRUE(s.Start(Shell(
        "trap 'echo W$(stty size)' WINCH; echo ready; while :; do sleep 0.05; done")))
        << s.Error();
    // The trap is set before "ready" is printed. A SIGWINCH sent earlier would be ignored by
    // default and the size never printed.
    ASSERT_TRUE(s.WaitForText("ready"));
    s.Resize(30, 100);
    EXPECT_TRUE(s.WaitForText("W30 100"));
    EXPECT_EQ(s.Rows(), 30);
    EXPECT_EQ(s.Row(1).size(), 100u);
    EXPECT_EQ(s.Row(30).size(), 100u);
  }
  {
    Session s;
    ASSERT_TRUE(s.Start({.argv = {"seq", "1", "30"}})) << s.Error();
    ASSERT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.ScrolledOffLines(), 6);  // 30 lines and a newline on 25 rows
    EXPECT_EQ(s.Row(1).substr(0, 2), "7 ");
    EXPECT_EQ(s.Row(24).substr(0, 3), "30 ");
  }
}

TEST(HarnessSelfTest, StartFailuresAndKeyNames) {
  Session a;
  // A name with a slash is run as a path and gives the system's error text; the bare name below
  // fails in the PATH lookup, with a different message.
  EXPECT_FALSE(a.Start({.argv = {"./no-such-program"}}));
  EXPECT_NE(a.Error().find("No such file"), std::string::npos) << a.Error();
  Session b;
  EXPECT_FALSE(b.Start({.argv = {"no-such-program-on-path"}}));
  EXPECT_NE(b.Error().find("not found"), std::string::npos) << b.Error();

  EXPECT_EQ(Session::KeyBytes("Up"), "\x1b[A");
  EXPECT_EQ(Session::KeyBytes("End"), "\x1b[F");
  EXPECT_EQ(Session::KeyBytes("F1"), "\x1bOP");
  EXPECT_EQ(Session::KeyBytes("F10"), "\x1b[21~");
  EXPECT_EQ(Session::KeyBytes("Del"), "\x1b[3~");
  // The modifier parameter is 1 plus 1 for Shift or 4 for Ctrl: C-Left sends 5, S-F3 sends 2.
  EXPECT_EQ(Session::KeyBytes("C-Left"), "\x1b[1;5D");
  EXPECT_EQ(Session::KeyBytes("S-F3"), "\x1b[1;2R");
  EXPECT_EQ(Session::KeyBytes("S-PgDn"), "\x1b[6;2~");
  EXPECT_EQ(Session::KeyBytes("S-Tab"), "\x1b[Z");
  EXPECT_EQ(Session::KeyBytes("C-c"), "\x03");
  EXPECT_EQ(Session::KeyBytes("M-x"), "\x1bx");
  EXPECT_EQ(Session::KeyBytes("Backspace"), "\x7f");
  // Built by length, since a "\0" literal would compare as an empty string.
  EXPECT_EQ(Session::KeyBytes("C-Space"), std::string(1, '\0'));
  EXPECT_THROW(Session::KeyBytes("Bogus"), std::invalid_argument);
  // "1" alone is a valid key, but with Ctrl it is refused rather than sent as a plain 1.
  EXPECT_THROW(Session::KeyBytes("C-1"), std::invalid_argument);
}

}  // namespace
