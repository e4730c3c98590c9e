// End-to-end harness: runs a program on a pseudo-terminal and reads the
// screen back through libvterm, the way a user's xterm would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/filebytes.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

// Members have initializers so designated initializers may name any subset.
struct Options {
  // argv[0] is the program: a path with a '/' (relative to the test's cwd)
  // or a bare name looked up on PATH.
  std::vector<std::string> argv{};
  std::string cwd{};  // child's working directory; "" = inherit
  int rows = 25, cols = 80;
  // "NAME=VALUE" sets or overrides, a bare "NAME" removes. Defaults:
  // TERM=xterm, LANG=C.UTF-8; inherited LC_*, COLUMNS, LINES, COLORTERM and NO_COLOR
  // are dropped so the locale and size come from here and the pty only.
  std::vector<std::string> env{};
  std::string stdoutFile{};  // if set: stdout to this file (truncated)
  std::string stdinFile{};   // if set: stdin from this file
  std::string stderrFile{};  // if set: stderr to this file (truncated)
  // No pty at all and a new session: stdin from stdinFile or /dev/null;
  // stdout/stderr not sent to files are captured through a pipe into
  // Output() (and fed to the screen).
  bool noControllingTty = false;
  // Standard descriptors (0-2) the program starts with closed.
  std::vector<int> closedFds{};
  // If above 0: the program's RLIMIT_NOFILE, soft and hard (ulimit -n).
  int openFilesLimit = 0;
};

class Session {
 public:
  Session();
  ~Session();  // SIGKILLs the child's process group if not reaped; closes fds
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False if the program could not be started; Error() says why.
  bool Start(const Options& opts);
  const std::string& Error() const { return error_; }

  // Raw bytes to the terminal; keeps reading output meanwhile so a child
  // that is busy writing cannot deadlock us. False if not all were written.
  bool Send(const std::string& bytes);
  // xterm key names: "Up" "Down" "Left" "Right" "Home" "End" "Ins" "Del"
  // "PgUp" "PgDn" "F1".."F12" "Enter" "Esc" "Tab" "Space" "Backspace",
  // single characters, with optional "S-" "C-" "M-" prefixes ("C-c",
  // "S-Tab", "C-Left", "M-x", "S-F3"). Throws std::invalid_argument on an
  // unknown name.
  bool SendKey(const std::string& name);
  static std::string KeyBytes(const std::string& name);

  void Pump(int ms);  // reads output for ms milliseconds
  // These print the screen to stderr when they time out.
  bool WaitForText(const std::string& utf8, int timeoutMs = 5000);
  bool WaitForRowText(int row, const std::string& utf8, int timeoutMs = 5000);
  // Reads output until done() holds; on a time-out prints what to stderr
  // with the screen.
  bool WaitUntil(const std::function<bool()>& done, const std::string& what,
                 int timeoutMs = 5000);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // 1-based. A row is exactly Cols() cells as UTF-8, blanks kept; the
  // right half of a double-width character adds nothing.
  std::string Row(int row) const;
  std::string ScreenText() const;  // all rows joined with '\n'
  // An empty cell reads as ' ', the right half of a double-width one as 0.
  char32_t Char(int row, int col) const;
  // Palette index (0-255), -1 for the terminal default, -2 for RGB.
  int Fg(int row, int col) const;
  int Bg(int row, int col) const;
  bool Bold(int row, int col) const;
  bool Reverse(int row, int col) const;
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursorVisible_; }
  // VTERM_PROP_CURSORSHAPE_*: 1 block, 2 underline, 3 bar; 0 if the
  // program never set it.
  int CursorShape() const { return cursorShape_; }
  bool CursorBlink() const { return cursorBlink_; }
  bool AltScreen() const { return altScreen_; }
  int Bells() const { return bells_; }
  int ScrolledOffLines() const { return scrolledOff_; }

  const std::string& Output() const { return output_; }
  size_t OutputSize() const { return output_.size(); }
  std::string Dump() const;

  bool Exited();  // non-blocking
  // Exit status 0-255, 128+signal if killed, -1 on timeout (silent: put
  // Dump() in the failure message). Drains the output still on its way.
  int WaitExit(int timeoutMs = 5000);
  pid_t Pid() const { return pid_; }

  bool ReadSlaveModes(struct termios& t) const;  // tcgetattr on our slave fd
  void Resize(int rows, int cols);  // the kernel sends SIGWINCH
  void HangUp();                    // closes master and slave

 private:
  friend struct Callbacks;  // libvterm's C callbacks, in harness.cpp

  bool PumpOnce(int timeoutMs);  // true if any output arrived
  void FlushPending();
  void Feed(const char* data, size_t len);
  void CloseFds();
  bool Contains(const std::string& utf8) const;

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  int master_ = -1;  // pty master, or the read end of the no-tty pipe
  int slave_ = -1;
  bool eof_ = false;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  int rows_ = 25, cols_ = 80;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  bool cursorBlink_ = false;
  bool altScreen_ = false;
  int bells_ = 0;
  int scrolledOff_ = 0;
  std::string output_;
  std::string pending_;  // bytes still to write to the master
  std::string error_;
};

using test_support::ReadFile;
using test_support::WriteFile;
std::string MakeTempDir();  // under $TMPDIR or /tmp
void RemoveTree(const std::string& path);

}  // namespace e2e
