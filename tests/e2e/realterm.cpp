/*
 * Runs kelvor inside real terminals and reads back what they show, as the support code behind
 * tests. WriteLauncher writes a shell script that starts the program and leaves records such as
 * its exit status in a folder, where LauncherStatus finds the status. Tmux drives a private tmux
 * server: it sends keys, captures the pane, and has ParseCapture turn the escape sequences into a
 * grid of coloured cells that the colour predicates judge. XServer keeps an Xvfb going through
 * Background, and ReadXwd turns a window dump into pixels whose contrast can be measured. Rows and
 * columns count from 1 throughout, and waiting is done by polling against a monotonic clock.
 */
#include "realterm.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "harness.h"

namespace realterm {

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The pointers borrow the strings' own buffers, so v must outlive the result and stay unchanged.
// The closing nullptr is what execvpe takes as the end of the list.
std::vector<char*> CStrings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// In a child after fork: runs argv with env, or ends with 127.
[[noreturn]] void Exec(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> a = CStrings(argv);
  std::vector<char*> e = CStrings(env);
  // The program is looked up in the PATH of this process, not in the one inside env; env is only
  // what the program itself then sees.
  execvpe(a[0], a.data(), e.data());
  // _exit, not exit: the child holds a copy of the parent's stdio buffers and exit handlers, and
  // running them here would write or clean up twice.
  _exit(127);
}

// Follows the shell's convention, so a program ended by SIGTERM (15) gives 143, the same number
// the launcher's `echo $?` would record.
int DecodeStatus(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

}  // namespace

// ---- Programs ----

RunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int timeoutMs) {
  RunResult result;
  int fds[2];
  // Close-on-exec keeps the original descriptors out of the program. The copies dup2 makes on 1
  // and 2 do not inherit the flag, so those two stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    Exec(argv, env);
  }
  // The parent must drop its own write end, or read would never report the end of the output and
  // each run would last until the timeout.
  close(fds[1]);
  Clock::time_point start = Clock::now();
  bool timedOut = false;
  for (;;) {
    // The time left is worked out anew each round, so timeoutMs bounds the whole reading and not
    // each wait for more output.
    long long left = timeoutMs - MsSince(start);
    if (left <= 0) {
      timedOut = true;
      break;
    }
    struct pollfd p = {fds[0], POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    // A poll that ran out of time comes back here with 0; the check at the top of the loop then
    // marks the timeout.
    if (n <= 0) continue;
    char buf[65536];
    ssize_t got = read(fds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    // The end of the output, not the end of the process, stops the loop. A descendant that keeps
    // stdout or stderr open therefore holds it until the timeout.
    if (got <= 0) break;
    result.output.append(buf, static_cast<size_t>(got));
  }
  close(fds[0]);
  // The kill comes before waitpid so that the wait below has an end to collect.
  if (timedOut) kill(pid, SIGKILL);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // A timeout reports -1 in place of the 137 that SIGKILL would decode to; the output gathered so
  // far is still returned.
  result.status = timedOut ? -1 : DecodeStatus(st);
  return result;
}

// True means that the fork worked, not that the program could be run. A failed exec shows up later
// as a child that ended with 127, which Running reports as false.
bool Background::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& logFile, int keepFd) {
  // One object holds one process, so an earlier one is ended first; otherwise its pid would be
  // lost and it would never be reaped.
  Stop();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_RDONLY);
    int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    // The program finds the kept descriptor as number 3, whatever its number is here.
    // XServer::Start relies on this when it names 3 to Xvfb's -displayfd.
    if (keepFd >= 0) {
      // 3 may be taken by one of the two just opened; move them out first.
      null = fcntl(null, F_DUPFD, 10);
      log = fcntl(log, F_DUPFD, 10);
      if (keepFd == 3)
        fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
      else
        dup2(keepFd, 3);
    }
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    Exec(argv, env);
  }
  // Parent and child both set the group, because either may run first. Whichever wins, the group
  // exists by the time Stop signals -pid_.
  setpgid(pid, pid);
  pid_ = pid;
  return true;
}

bool Background::Running() {
  if (pid_ < 0) return false;
  int st;
  // This call also reaps the child, after which the system may reuse the pid. Setting pid_ to -1
  // keeps a later Stop from signalling a stranger.
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void Background::Stop() {
  if (pid_ < 0) return;
  // The negative pid addresses the whole process group, so helpers the program started get the
  // signal too.
  kill(-pid_, SIGTERM);
  Clock::time_point start = Clock::now();
  int st;
  while (waitpid(pid_, &st, WNOHANG) == 0) {
    // Three seconds of grace for a clean exit, then SIGKILL to the group and a blocking wait,
    // which can now be relied on to return.
    if (MsSince(start) > 3000) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &st, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // By POSIX an empty entry in PATH, as in "/bin::/usr/bin" or after a trailing colon, means the
    // current directory.
    if (dir.empty()) dir = ".";
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// The environment is built from nothing rather than copied, so a developer's TERM, COLORTERM or
// TMUX cannot change a test's result. PATH and TMPDIR are the two values taken over.
std::vector<std::string> BaseEnv(const std::string& home, const std::vector<std::string>& extra) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                                  "HOME=" + home, "LANG=C.UTF-8", "SHELL=/bin/sh"};
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) env.push_back(std::string("TMPDIR=") + tmp);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  Clock::time_point start = Clock::now();
  for (;;) {
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0.
    // A slow condition can carry the wait past timeoutMs, as it is not interrupted.
    if (done()) return true;
    if (MsSince(start) >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Within single quotes the shell treats nothing as special but the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// string becomes '' and remains an argument.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// ---- The program under test in a terminal ----

std::string WriteLauncher(const Launch& l) {
  // The quoted folder is joined to bare names below, as in '/tmp/a b'/size; the shell reads the
  // two pieces as one word.
  std::string meta = ShellQuote(l.metaDir);
  std::string script = "#!/bin/sh\n";
  // Each record is written whole and then renamed, so a reader never sees
  // half of one.
  script += "stty size > " + meta + "/size.new 2>&1; mv " + meta + "/size.new " + meta + "/size\n";
  // X terminals such as xterm set WINDOWID for their child. Where it is unset, no window record
  // appears.
  script += "if [ -n \"$WINDOWID\" ]; then echo \"$WINDOWID\" > " + meta + "/window.new; mv " +
            meta + "/window.new " + meta + "/window; fi\n";
  // This exit comes before the status record is written, so LauncherStatus keeps returning -1
  // after it, not 127.
  script += "cd " + ShellQuote(l.filesDir) + " || exit 127\n";
  // The preamble goes in unquoted as shell code and runs in the files folder, before the program.
  script += l.preamble + "\n";
  // Inherited variables that steer colour or character set are removed first. The case's own
  // assignments follow, so a case can still set COLORTERM for itself.
  script += "env -u COLORTERM -u NO_COLOR -u LC_ALL -u LC_CTYPE LANG=C.UTF-8";
  for (const auto& e : l.env) script += " " + ShellQuote(e);
  script += " " + ShellQuote(l.kelvor);
  for (const auto& a : l.args) script += " " + ShellQuote(a);
  // $? has to be read straight after the program, before another command replaces it. The record
  // is in place before the postscript starts.
  script += "\necho $? > " + meta + "/status.new; mv " + meta + "/status.new " + meta + "/status\n";
  if (!l.postscript.empty()) script += l.postscript + "\n";
  std::string path = l.metaDir + "/launch.sh";
  e2e::WriteFile(path, script);
  chmod(path.c_str(), 0755);
  return path;
}

int LauncherStatus(const std::string& metaDir) {
  std::string s = e2e::ReadFile(metaDir + "/status");
  // Since the file is renamed into place whole, no content means that the program has not ended
  // yet, and -1 stays apart from any exit status.
  if (s.empty()) return -1;
  return std::atoi(s.c_str());
}

// ---- Cells as a terminal holds them ----

Colour Palette(int index) { return Colour{Colour::kPalette, index}; }
Colour Rgb(int rgb) { return Colour{Colour::kRgb, rgb}; }

std::string Describe(const Colour& c) {
  char buf[32];
  switch (c.kind) {
    case Colour::kDefault: return "default";
    case Colour::kPalette: std::snprintf(buf, sizeof buf, "palette %d", c.value); return buf;
    case Colour::kRgb: std::snprintf(buf, sizeof buf, "#%06X", c.value); return buf;
  }
  return "?";
}

// Trailing blanks are kept; a byte offset in the result equals a column only while the cells
// before it hold one-byte characters.
std::string Capture::Row(int row) const {
  std::string out;
  for (int c = 1; c <= cols; c++) out += At(row, c).ch;
  return out;
}

std::string Capture::Text() const {
  std::string out;
  for (int r = 1; r <= rows; r++) {
    if (r > 1) out += '\n';
    out += Row(r);
  }
  return out;
}

namespace {

// The attributes in force while a capture is read. They last until a sequence changes them, across
// line ends too.
struct Pen {
  Colour fg, bg;
  bool bold = false;
  bool reverse = false;
};

// The numbers of an SGR sequence; a colon's sub-parameters are dropped,
// tmux writes the semicolon forms of the colours.
std::vector<int> SgrParams(const std::string& body) {
  std::vector<int> out;
  size_t start = 0;
  for (;;) {
    size_t end = body.find(';', start);
    std::string field =
        body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty field counts as 0, so a bare ESC[m gives {0}, a full reset. atoi stops at a colon,
    // so "4:3" gives 4.
    out.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// An extended colour (38/48 ;5;n or ;2;r;g;b) starting at p[k]; k ends on
// its last parameter.
Colour ExtendedColour(const std::vector<int>& p, size_t& k) {
  // With p = {38, 5, 19} and k = 0, k moves to 2 and the result is palette 19; the caller's k++
  // then steps past it. Without the move, 5 and 19 would be read as attributes of their own.
  if (k + 2 < p.size() && p[k + 1] == 5) {
    k += 2;
    return Palette(p[k]);
  }
  if (k + 4 < p.size() && p[k + 1] == 2) {
    int rgb = (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4];
    k += 4;
    return Rgb(rgb);
  }
  // A form that is cut short or unknown ends the whole sequence, so its leftover numbers are not
  // mistaken for attributes.
  k = p.size();
  return Colour{};
}

void ApplySgr(const std::vector<int>& p, Pen& pen) {
  for (size_t k = 0; k < p.size(); k++) {
    int v = p[k];
    if (v == 0) {
      pen = Pen{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = Palette(v - 30);
    } else if (v == 38) {
      pen.fg = ExtendedColour(p, k);
    } else if (v == 39) {
      pen.fg = Colour{};
    } else if (v >= 40 && v <= 47) {
      pen.bg = Palette(v - 40);
    } else if (v == 48) {
      pen.bg = ExtendedColour(p, k);
    } else if (v == 49) {
      pen.bg = Colour{};
    } else if (v >= 90 && v <= 97) {
      // The bright colours are entries 8 to 15 of the palette: 97 gives 15, the one AnyHighlight
      // looks for.
      pen.fg = Palette(v - 90 + 8);
    } else if (v >= 100 && v <= 107) {
      pen.bg = Palette(v - 100 + 8);
    }
  }
}

size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // A stray continuation byte or an invalid lead counts as one byte, so the parser moves on
  // whatever it meets.
  return 1;
}

}  // namespace

Capture ParseCapture(const std::string& text, int rows, int cols) {
  Capture cap;
  cap.rows = rows;
  cap.cols = cols;
  // Cells that the text never reaches keep their defaults, and `written` tells them from blanks
  // that were really printed.
  cap.cells.assign(static_cast<size_t>(rows) * cols, Cell{});
  Pen pen;
  int row = 1, col = 1;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      row++;
      col = 1;
      i++;
      continue;
    }
    if (b == 0x1b) {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        size_t j = i + 2;
        while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) j++;
        // Of the control sequences, SGR alone (final byte m) has an effect; others are skipped up
        // to their final byte. A sequence cut off by the end of the text puts i past the end,
        // which ends the loop.
        if (j < text.size() && text[j] == 'm')
          ApplySgr(SgrParams(text.substr(i + 2, j - i - 2)), pen);
        i = j + 1;
      } else {
        i += 2;
      }
      continue;
    }
    size_t len = Utf8Length(b);
    // Characters beyond the grid are dropped but still counted and consumed, so they cannot spill
    // into the next row.
    if (row <= rows && col <= cols) {
      Cell& c = cap.cells[static_cast<size_t>(row - 1) * cols + (col - 1)];
      c.ch = text.substr(i, len);
      // Reverse video is resolved here, so a cell holds the colours as seen and the predicates
      // need not know about it.
      c.fg = pen.reverse ? pen.bg : pen.fg;
      c.bg = pen.reverse ? pen.fg : pen.bg;
      c.bold = pen.bold;
      c.written = true;
    }
    col++;
    i += len;
  }
  return cap;
}

ColourMode ModeFor(const std::string& term, const std::string& colorterm) {
  // COLORTERM outranks TERM: xterm-256color with truecolor counts as 24-bit.
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourMode::kDirect;
  // Of the descriptions these tests use, the 256-colour ones say so by name.
  if (term.find("256color") != std::string::npos) return ColourMode::k256;
  return ColourMode::kAnsi;
}

const char* ModeName(ColourMode mode) {
  switch (mode) {
    case ColourMode::kAnsi: return "16 ANSI colours";
    case ColourMode::k256: return "256 colours";
    case ColourMode::kDirect: return "24-bit colour";
  }
  return "?";
}

// One blue as each colour mode writes it: ANSI 4, entry 19 of the 256, or direct 0000AA. The Any
// tests accept all three forms; their Mode counterparts below insist on the one that fits the
// mode.
bool AnyBlue(const Colour& c) { return c == Palette(4) || c == Palette(19) || c == Rgb(0x0000AA); }

bool AnyHighlight(const Cell& c) {
  return c.fg == Palette(15) || c.fg == Palette(231) || c.fg == Rgb(0xFFFFFF) ||
         (c.bold && c.fg == Palette(7));
}

bool AnyNormalText(const Cell& c) {
  // Bold is ruled out because bold palette 7 is how a highlight can look with 16 colours.
  return !c.bold && (c.fg == Palette(7) || c.fg == Palette(248) || c.fg == Rgb(0xAAAAAA));
}

bool ModeBlue(const Colour& c, ColourMode mode) {
  switch (mode) {
    case ColourMode::kAnsi: return c == Palette(4);
    case ColourMode::k256: return c == Palette(19);
    case ColourMode::kDirect: return c == Rgb(0x0000AA);
  }
  return false;
}

bool ModeNormalText(const Cell& c, ColourMode mode) {
  if (c.bold) return false;
  switch (mode) {
    case ColourMode::kAnsi: return c.fg == Palette(7);
    case ColourMode::k256: return c.fg == Palette(248);
    case ColourMode::kDirect: return c.fg == Rgb(0xAAAAAA);
  }
  return false;
}

bool ModeHighlight(const Cell& c, ColourMode mode) {
  switch (mode) {
    // An 8-colour terminal shows the bright half through bold.
    case ColourMode::kAnsi: return c.bold && (c.fg == Palette(15) || c.fg == Palette(7));
    case ColourMode::k256: return c.fg == Palette(231);
    case ColourMode::kDirect: return c.fg == Rgb(0xFFFFFF);
  }
  return false;
}

// ---- kelvor's screen ----

const std::vector<std::string> kFileNames = {
    "ALPHA.TXT",  "BRAVO.TXT",    "CHARLIE.TXT", "DELTA.TXT",  "ECHO.TXT",   "FOXTROT.TXT",
    "GOLF.TXT",   "HOTEL.TXT",    "INDIA.TXT",   "JULIET.TXT", "KILO.TXT",   "LIMA.TXT",
    "MIKE.TXT",   "NOVEMBER.TXT", "OSCAR.TXT",   "PAPA.TXT",   "QUEBEC.TXT", "ROMEO.TXT",
    "SIERRA.TXT", "TANGO.TXT",    "UNIFORM.TXT", "VICTOR.TXT"};

// googletest finds this by its name and signature and uses it to describe the parameter in
// messages.
void PrintTo(const TerminalCase& c, std::ostream* os) {
  *os << c.rows << " rows, TERM " << c.term << (*c.colorterm ? ", COLORTERM " : "") << c.colorterm;
}

// googletest allows letters, digits and underscores in a test's name, so 25 rows with
// xterm-256color becomes 25Rows_xterm_256color.
std::string CaseName(const testing::TestParamInfo<TerminalCase>& info) {
  std::string name = std::to_string(info.param.rows) + "Rows_" + info.param.term;
  if (*info.param.colorterm) name += std::string("_") + info.param.colorterm;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

std::string MakeScratchFolders(std::string& files, std::string& meta) {
  std::string root = e2e::MakeTempDir();
  files = root + "/files";
  meta = root + "/meta";
  mkdir(files.c_str(), 0755);
  mkdir(meta.c_str(), 0755);
  for (const auto& name : kFileNames) e2e::WriteFile(files + "/" + name, name);
  return root;
}

// Files fill columns of 20 from row 3 down, each column 16 cells wide. Index 19 (TANGO.TXT) is at
// row 22, column 1; index 20 (UNIFORM.TXT) starts again at row 3, column 17.
int FileRow(int index) { return 3 + index % 20; }
int FileColumn(int index) { return 1 + 16 * (index / 20); }

// A row outside the capture gives an empty string and the right edge cuts the run short, but col
// itself must be at least 1.
std::string Cells(const Capture& c, int row, int col, int n) {
  std::string out;
  if (row < 1 || row > c.rows) return out;
  for (int k = col; k < col + n && k <= c.cols; k++) out += c.At(row, k).ch;
  return out;
}

std::string TrimRight(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// ---- tmux ----

void Tmux::Stop() {
  // An empty socket_ means there is no server to end, so Stop can be called again at no cost.
  if (!socket_.empty()) Run({"kill-server"});
  socket_.clear();
}

RunResult Tmux::Run(const std::vector<std::string>& args) {
  // A socket of its own keeps the test's server apart from one the user may be running. -u makes
  // tmux treat the terminal as UTF-8.
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, env_);
}

bool Tmux::Start(const std::string& dir, int cols, int rows, const std::string& term,
                 const std::vector<std::string>& command, const std::vector<std::string>& env) {
  // Both members must be set before the first Run, which reads them. They stay set when the start
  // fails, so Stop can still end a server that got halfway.
  socket_ = dir + "/tmux.sock";
  env_ = env;
  std::string shellCommand;
  // tmux gets the command as one string for a shell, so each argument is quoted to survive as one
  // word.
  for (const auto& a : command) shellCommand += (shellCommand.empty() ? "" : " ") + ShellQuote(a);
  // The options come before the session, so its one window is made with
  // them: no status line, TERM as asked, the pane kept when its program ends.
  RunResult r = Run({"-f",
                     "/dev/null",
                     "start-server",
                     ";",
                     "set",
                     "-g",
                     "status",
                     "off",
                     ";",
                     "set",
                     "-g",
                     "remain-on-exit",
                     "on",
                     ";",
                     "set",
                     "-g",
                     "default-terminal",
                     term,
                     ";",
                     "new-session",
                     "-d",
                     "-s",
                     "k",
                     "-x",
                     std::to_string(cols),
                     "-y",
                     std::to_string(rows),
                     shellCommand});
  if (r.status != 0) {
    error_ = "tmux did not start: " + r.output;
    return false;
  }
  return true;
}

bool Tmux::Read(Capture& out) {
  // One tmux call fetches both the cells and the line of figures, so they describe the pane at
  // nearly the same moment. -e keeps the colours as escape sequences and -N the trailing blanks.
  RunResult r = Run({"capture-pane", "-p", "-e", "-N", "-t", "k", ";", "display", "-p", "-t", "k",
                     "#{cursor_y} #{cursor_x} #{pane_width} #{pane_height} #{pane_dead}"});
  if (r.status != 0 || r.output.empty() || r.output.back() != '\n') {
    error_ = "tmux capture-pane failed: " + r.output;
    return false;
  }
  // Searching from size - 2 steps over the final newline. In "ab\n0 2 80 25 0\n", 15 bytes long,
  // the search from 13 finds the newline at 2, so the figures start at 3 and the pane's text is
  // what precedes them.
  size_t infoStart = r.output.rfind('\n', r.output.size() - 2);
  infoStart = infoStart == std::string::npos ? 0 : infoStart + 1;
  int cy = 0, cx = 0, w = 0, h = 0, dead = 0;
  if (std::sscanf(r.output.c_str() + infoStart, "%d %d %d %d %d", &cy, &cx, &w, &h, &dead) != 5 ||
      w <= 0 || h <= 0) {
    error_ = "tmux display failed: " + r.output.substr(infoStart);
    return false;
  }
  out = ParseCapture(r.output.substr(0, infoStart), h, w);
  // tmux counts the cursor from 0, a Capture from 1.
  out.cursorRow = cy + 1;
  out.cursorCol = cx + 1;
  out.dead = dead != 0;
  return true;
}

bool Tmux::Keys(const std::vector<std::string>& names) {
  // Without -l tmux looks the words up as key names, so "Enter" presses the key; Type, with -l,
  // sends the same word as five letters.
  std::vector<std::string> args = {"send-keys", "-t", "k"};
  args.insert(args.end(), names.begin(), names.end());
  return Run(args).status == 0;
}

bool Tmux::Type(const std::string& text) {
  return Run({"send-keys", "-t", "k", "-l", text}).status == 0;
}

bool Tmux::Resize(int cols, int rows) {
  return Run({"resize-window", "-t", "k", "-x", std::to_string(cols), "-y", std::to_string(rows)})
             .status == 0;
}

bool Tmux::WaitFor(const std::function<bool(const Capture&)>& done, int timeoutMs) {
  return PollUntil(
      [&] {
        Capture c;
        // A failed read counts as "not yet" and leaves last_ alone, so after a timeout LastDump
        // can still show the last pane that was read.
        if (!Read(c)) return false;
        last_ = std::move(c);
        return done(last_);
      },
      timeoutMs);
}

std::string Tmux::LastDump() const {
  std::string out = "tmux pane " + std::to_string(last_.cols) + "x" + std::to_string(last_.rows) +
                    ", cursor at row " + std::to_string(last_.cursorRow) + " column " +
                    std::to_string(last_.cursorCol) + (last_.dead ? ", program ended" : "") + ":\n";
  for (int r = 1; r <= last_.rows; r++) {
    char num[16];
    std::snprintf(num, sizeof num, "%2d|", r);
    out += num + last_.Row(r) + "|\n";
  }
  // Read does not clear error_ when it succeeds, so this message may be older than the pane above
  // it.
  if (!error_.empty()) out += error_ + "\n";
  return out;
}

// ---- X ----

bool XServer::Start(const std::string& dir, int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  bool started = process_.Start(
      {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
      BaseEnv(dir), dir + "/xvfb.log", fds[1]);
  // With this copy closed, an Xvfb that dies early ends the pipe, and the loop below stops at once
  // instead of waiting out its 15 seconds.
  close(fds[1]);
  if (!started) {
    close(fds[0]);
    error_ = "Xvfb did not start";
    return false;
  }
  // Xvfb writes its display number once it takes connections.
  std::string number;
  Clock::time_point start = Clock::now();
  // The number may arrive in pieces, so only the newline shows that it is complete. The short
  // polls let the time limit be checked about ten times a second.
  while (number.find('\n') == std::string::npos && MsSince(start) < 15000) {
    struct pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    ssize_t got = read(fds[0], buf, sizeof buf);
    if (got <= 0) break;
    number.append(buf, static_cast<size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb gave no display: " + e2e::ReadFile(dir + "/xvfb.log");
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

namespace {

uint32_t Be32(const std::string& b, size_t at) {
  // Going through unsigned char matters where char is signed: a byte of 0xFF would otherwise widen
  // to 0xFFFFFFFF and spoil the bytes above it.
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
}

// The count of zero bits below the mask: 0x00FF00 gives 8. A mask of 0 gives 0, as the loop would
// never end without that test.
int MaskShift(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    s++;
  }
  return s;
}

// A mask's value scaled to 0-255.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  // An empty mask would make max 0 and the division below fail.
  if (!mask) return 0;
  uint32_t v = (pixel & mask) >> MaskShift(mask);
  uint32_t max = mask >> MaskShift(mask);
  // An 8-bit mask leaves the value as it is; a 5-bit one stretches 31 to 255 and 16 to 131.
  return static_cast<uint8_t>(v * 255 / max);
}

}  // namespace

bool ReadXwd(const std::string& bytes, Image& out, std::string& error) {
  if (bytes.size() < 100) {
    error = "XWD file of " + std::to_string(bytes.size()) + " bytes";
    return false;
  }
  uint32_t h[25];
  // The header is a run of 32-bit words, most significant byte first whatever the machine;
  // byteOrder below concerns the pixels alone.
  for (int i = 0; i < 25; i++) h[i] = Be32(bytes, static_cast<size_t>(i) * 4);
  uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
  uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12], visualClass = h[13];
  uint32_t redMask = h[14], greenMask = h[15], blueMask = h[16], ncolors = h[19];
  // ZPixmap (2) of a TrueColor (4) or DirectColor (5) visual.
  if (version != 7 || format != 2 || (visualClass != 4 && visualClass != 5) ||
      (bitsPerPixel != 24 && bitsPerPixel != 32)) {
    error = "XWD version " + std::to_string(version) + ", format " + std::to_string(format) +
            ", visual class " + std::to_string(visualClass) + ", " + std::to_string(bitsPerPixel) +
            " bits per pixel: not read here";
    return false;
  }
  // The pixels follow the header, whose size includes the window's name, and the colour map with
  // 12 bytes an entry, present even for the visuals accepted here.
  size_t data = static_cast<size_t>(headerSize) + static_cast<size_t>(ncolors) * 12;
  // This must come before the loops, which read the lines without further checks of the length.
  if (bytes.size() < data + static_cast<size_t>(bytesPerLine) * height) {
    error = "XWD file cut short";
    return false;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.assign(static_cast<size_t>(width) * height, Rgb8{});
  size_t step = bitsPerPixel / 8;
  for (uint32_t y = 0; y < height; y++) {
    // Lines are bytesPerLine apart, which can exceed width * step when they are padded.
    const unsigned char* line = reinterpret_cast<const unsigned char*>(bytes.data()) + data +
                                static_cast<size_t>(y) * bytesPerLine;
    for (uint32_t x = 0; x < width; x++) {
      const unsigned char* p = line + x * step;
      // The bytes AA 00 00 00 give 0x000000AA with byteOrder 0 and 0xAA000000 otherwise; the masks
      // then pick the channels from that number.
      uint32_t pixel = 0;
      for (size_t k = 0; k < step; k++) {
        // byteOrder 0: least significant byte first.
        size_t shift = byteOrder == 0 ? k * 8 : (step - 1 - k) * 8;
        pixel |= static_cast<uint32_t>(p[k]) << shift;
      }
      out.pixels[static_cast<size_t>(y) * width + x] =
          Rgb8{Channel(pixel, redMask), Channel(pixel, greenMask), Channel(pixel, blueMask)};
    }
  }
  return true;
}

// The relative luminance of an sRGB colour, from 0 for black to 1 for white. The channels are made
// linear first, since the weights hold for light and not for stored values.
double Luminance(const Rgb8& c) {
  auto linear = [](uint8_t v) {
    double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The lighter colour goes first: white against black gives 1.05 / 0.05 = 21, and the other way
// round 1/21.
double ContrastRatio(const Rgb8& a, const Rgb8& b) {
  return (Luminance(a) + 0.05) / (Luminance(b) + 0.05);
}

// Each cast keeps the low eight bits, so 0x0000AA becomes {0, 0, 170}.
Rgb8 FromRgb(int rgb) {
  return Rgb8{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
              static_cast<uint8_t>(rgb)};
}

}  // namespace realterm
