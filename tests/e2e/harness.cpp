/*
 * Runs a program on a pseudo-terminal, or on a plain pipe, and feeds what it writes to libvterm,
 * so that a test can send keys and read the screen as rows and cells. Start sets up the emulator
 * and the child; after that nothing moves by itself, as there is no reader thread. Sending and
 * waiting go through PumpOnce, which writes pending_ to the child and reads its output into the
 * emulator. The screen queries show the state after the last pump, so a test has to wait for a
 * result before it looks. Rows and columns count from 1.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#if defined(__APPLE__)
#include <util.h>  // openpty
#else
#include <pty.h>
#endif
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, as poll takes a negative timeout to mean no limit. Less than a full millisecond
// left already counts as 0, which the loops take as the end.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

Clock::time_point After(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Example: U+2190, the left arrow, gives 0xE0 | 2, 0x80 | 0x06 and 0x80 | 0x10, the bytes E2
    // 86 90.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Setting fd to -1 makes a second call harmless; otherwise it could close a number that has since
// been given to another file.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child dup2()s onto 0-2, so nothing it needs may live there (the test
// process may run with stdin closed).
int Above2(int fd) {
  // A failed open comes through as -1, so callers can test the result once. The old descriptor is
  // closed even if the copy fails.
  if (fd < 0 || fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

int OpenAbove2(const std::string& path, int flags) {
  return Above2(open(path.c_str(), flags | O_CLOEXEC, 0644));
}

void SetCloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

std::string EnvName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// An entry with '=' replaces every earlier entry of that name. One without it only removes the
// variable: EnvName then returns the whole entry, and nothing is added.
void SetEnv(std::vector<std::string>& env, const std::string& entry) {
  std::string name = EnvName(entry);
  std::erase_if(env, [&](const std::string& e) { return EnvName(e) == name; });
  if (entry.find('=') != std::string::npos) env.push_back(entry);
}

// Searches the PATH the child will get, not that of the test process, and uses the default above
// the loop if env has none. An empty part means the current directory. The result is empty if no
// executable regular file is found.
std::string FindOnPath(const std::string& name, const std::vector<std::string>& env) {
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  for (const auto& e : env)
    if (e.rfind("PATH=", 0) == 0) path = e.substr(5);
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string full = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return full;
  }
  return "";
}

// Sent from the child to Start over the error pipe in one write; it is small enough for a pipe to
// deliver whole.
struct ChildError {
  int stage;
  int err;
};

// Indexed by the stage passed to ChildFail, so the order must match those numbers. It is not the
// order of the steps: setrlimit is 5 but runs before execve, which is 4.
const char* const kStages[] = {"setsid", "TIOCSCTTY", "dup2", "chdir", "execve", "setrlimit"};

// errno is saved before write can change it. _exit skips the exit handlers and stdio buffers
// inherited from the test process, which would otherwise run or be flushed twice.
[[noreturn]] void ChildFail(int pipeFd, int stage) {
  ChildError e{stage, errno};
  ssize_t ignored = write(pipeFd, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

}  // namespace

// Static functions, as libvterm takes plain function pointers and hands back the user pointer
// given in Start. That pointer is the Session itself, so it must stay at its address as long as
// vt_ lives.
struct Callbacks {
  static Session* Self(void* user) { return static_cast<Session*>(user); }
  static int Bell(void* user) {
    Self(user)->bells_++;
    return 1;
  }
  static int TermProp(VTermProp prop, VTermValue* val, void* user) {
    Session* s = Self(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: s->cursorVisible_ = val->boolean; break;
      case VTERM_PROP_CURSORBLINK: s->cursorBlink_ = val->boolean; break;
      case VTERM_PROP_CURSORSHAPE: s->cursorShape_ = val->number; break;
      case VTERM_PROP_ALTSCREEN: s->altScreen_ = val->boolean; break;
      default: break;
    }
    return 1;
  }
  static int PushLine(int, const VTermScreenCell*, void* user) {
    Self(user)->scrolledOff_++;
    return 1;
  }
  // Answers to terminal queries (cursor position, device attributes).
  static void Output(const char* s, size_t len, void* user) { Self(user)->pending_.append(s, len); }

  static const VTermScreenCallbacks kScreen;
};

// Filled by position, so the entries must keep the order of libvterm's struct. A null entry means
// that event is not reported.
const VTermScreenCallbacks Callbacks::kScreen = {
    nullptr,                // damage
    nullptr,                // moverect
    nullptr,                // movecursor
    Callbacks::TermProp,    // settermprop
    Callbacks::Bell,        // bell
    nullptr,                // resize
    Callbacks::PushLine,    // sb_pushline
    nullptr,                // sb_popline
};

Session::Session() = default;

// Only a child not yet waited for is killed: once it is reaped, the kernel may give its number to
// another process. The wait leaves no zombie behind.
Session::~Session() {
  if (pid_ > 0 && !reaped_) {
    kill(-pid_, SIGKILL);  // its own process group: takes helpers it spawned too
    kill(pid_, SIGKILL);
    int st;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  }
  CloseFds();
  if (vt_) vterm_free(vt_);
}

// Setting eof_ turns later pumps into plain sleeps. vt_ is kept, so the last screen can still be
// read.
void Session::CloseFds() {
  CloseFd(master_);
  CloseFd(slave_);
  eof_ = true;
  pending_.clear();
}

// Works once per object. A failure after the emulator is made leaves vt_ set, so a further call is
// refused too. On false, error_ holds the reason.
bool Session::Start(const Options& opts) {
  if (pid_ > 0 || vt_) {
    error_ = "session already started";
    return false;
  }
  if (opts.argv.empty() || opts.rows < 1 || opts.cols < 1) {
    error_ = "empty argv or bad size";
    return false;
  }
  rows_ = opts.rows;
  cols_ = opts.cols;

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, Callbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Without the second buffer libvterm refuses the switch to the alternate screen, and altScreen_
  // would not follow the program.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &Callbacks::kScreen, this);
  vterm_screen_reset(screen_, 1);
  cursorShape_ = 0;  // the reset reported libvterm's default; only the program's choice counts

  // Everything the child needs is prepared here: between fork and exec
  // only async-signal-safe calls are allowed.
  std::vector<std::string> env;
  // LC_ variables would override the LANG set below, and COLUMNS and LINES can take precedence
  // over the terminal's real size. The two colour variables could change which colours a program
  // picks.
  for (char** e = environ; e && *e; ++e) {
    std::string s = *e, name = EnvName(s);
    if (name.rfind("LC_", 0) == 0 || name == "COLUMNS" || name == "LINES" || name == "COLORTERM" ||
        name == "NO_COLOR")
      continue;
    env.push_back(s);
  }
  // A terminal of 16 colours, so that a cell's colour reads as its DOS
  // number; the other colour modes are asked for where they are tested.
  SetEnv(env, "TERM=xterm");
  SetEnv(env, "LANG=C.UTF-8");
  // Applied last, so a test can replace TERM and LANG or bring back a variable dropped above.
  for (const auto& e : opts.env) SetEnv(env, e);

  // A path with a slash is made absolute here, because the child changes directory before execve:
  // ./prog would then be looked up under opts.cwd. argv[0] itself is passed on unchanged.
  std::string program = opts.argv[0];
  if (program.find('/') == std::string::npos) {
    program = FindOnPath(program, env);
    if (program.empty()) {
      error_ = opts.argv[0] + ": not found on PATH";
      return false;
    }
  } else if (program[0] != '/') {
    program = (std::filesystem::current_path() / program).string();
  }

  // These arrays point into the strings of opts.argv and env, so neither may change until the
  // child has called execve.
  std::vector<char*> argvPtrs, envPtrs;
  for (const auto& a : opts.argv) argvPtrs.push_back(const_cast<char*>(a.c_str()));
  argvPtrs.push_back(nullptr);
  for (const auto& e : env) envPtrs.push_back(const_cast<char*>(e.c_str()));
  envPtrs.push_back(nullptr);

  int inFd = -1, outFd = -1, errFd = -1, outPipeW = -1;
  // Closes our copies of the child's streams, both on failure and after the fork. If outPipeW
  // stayed open here, the pipe would never report its end.
  auto closeAll = [&] {
    CloseFd(inFd);
    CloseFd(outFd);
    CloseFd(errFd);
    CloseFd(outPipeW);
  };
  // The message is built first, since closing descriptors could overwrite errno.
  auto fail = [&](const std::string& what) {
    error_ = what + ": " + std::strerror(errno);
    closeAll();
    CloseFds();
    return false;
  };

  // A stream without a file stays at -1 here and is given the terminal or the pipe further down.
  if (!opts.stdinFile.empty() && (inFd = OpenAbove2(opts.stdinFile, O_RDONLY)) < 0)
    return fail(opts.stdinFile);
  if (!opts.stdoutFile.empty() &&
      (outFd = OpenAbove2(opts.stdoutFile, O_WRONLY | O_CREAT | O_TRUNC)) < 0)
    return fail(opts.stdoutFile);
  if (!opts.stderrFile.empty() &&
      (errFd = OpenAbove2(opts.stderrFile, O_WRONLY | O_CREAT | O_TRUNC)) < 0)
    return fail(opts.stderrFile);

  const bool tty = !opts.noControllingTty;
  if (tty) {
    // The size is set as the terminal is created, so the program sees it at its first query and
    // needs no resize signal.
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) < 0) return fail("openpty");
    master_ = Above2(master_);
    slave_ = Above2(slave_);
    SetCloexec(master_);
    SetCloexec(slave_);
    // Each stream gets its own copy, since closeAll closes them one by one. slave_ itself stays
    // open on our side, for ReadSlaveModes and to keep the terminal alive after the child exits.
    if (inFd < 0) inFd = fcntl(slave_, F_DUPFD_CLOEXEC, 3);
    if (outFd < 0) outFd = fcntl(slave_, F_DUPFD_CLOEXEC, 3);
    if (errFd < 0) errFd = fcntl(slave_, F_DUPFD_CLOEXEC, 3);
  } else {
    // Here master_ is the read end of a pipe that takes both stdout and stderr. slave_ stays -1,
    // which is how Send and FlushPending know that there is no keyboard.
    int p[2];
    if (pipe2(p, O_CLOEXEC) < 0) return fail("pipe");
    master_ = Above2(p[0]);
    outPipeW = Above2(p[1]);
    if (inFd < 0 && (inFd = OpenAbove2("/dev/null", O_RDONLY)) < 0) return fail("/dev/null");
    if (outFd < 0) outFd = fcntl(outPipeW, F_DUPFD_CLOEXEC, 3);
    if (errFd < 0) errFd = fcntl(outPipeW, F_DUPFD_CLOEXEC, 3);
  }
  if (master_ < 0 || inFd < 0 || outFd < 0 || errFd < 0) return fail("fd setup");

  int errPipe[2];
  // Close-on-exec is what signals success: execve closes the write end and the parent reads 0
  // bytes. A failed step sends a ChildError instead.
  if (pipe2(errPipe, O_CLOEXEC) < 0) return fail("pipe");
  errPipe[0] = Above2(errPipe[0]);
  errPipe[1] = Above2(errPipe[1]);
  const char* cwd = opts.cwd.empty() ? nullptr : opts.cwd.c_str();
  const int slaveFd = slave_;
  bool closeStd[3] = {false, false, false};
  for (int fd : opts.closedFds)
    if (fd >= 0 && fd <= 2) closeStd[fd] = true;
  struct rlimit files {};
  files.rlim_cur = files.rlim_max = static_cast<rlim_t>(opts.openFilesLimit);

  pid_t pid = fork();
  if (pid < 0) {
    close(errPipe[0]);
    close(errPipe[1]);
    return fail("fork");
  }
  if (pid == 0) {
    int ep = errPipe[1];
    // Must come first: only a session leader can take a controlling terminal. It also makes the
    // child's pid the process group that the destructor kills.
    if (setsid() < 0) ChildFail(ep, 0);
    if (tty && ioctl(slaveFd, TIOCSCTTY, 0) < 0) ChildFail(ep, 1);
    // All sources are 3 or higher, so no dup2 overwrites one that is still needed. The copies on 0
    // to 2 lose close-on-exec and so survive execve.
    if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) ChildFail(ep, 2);
    // Nothing of ours may leak into the program; the error pipe is
    // already close-on-exec.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) < 0) {
      for (int fd = 3; fd < 65536; ++fd)
        if (fd != ep) close(fd);
    }
    // Blocked and ignored signals are inherited through execve, so both are reset; otherwise the
    // program would depend on how the tests were launched. sigaction fails for SIGKILL and
    // SIGSTOP, which does no harm.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    if (cwd && chdir(cwd) < 0) ChildFail(ep, 3);
    for (int fd = 0; fd <= 2; ++fd)
      if (closeStd[fd]) close(fd);
    // Last, as the limit also holds for what the steps before open.
    if (opts.openFilesLimit > 0 && setrlimit(RLIMIT_NOFILE, &files) < 0) ChildFail(ep, 5);
    execve(program.c_str(), argvPtrs.data(), envPtrs.data());
    ChildFail(ep, 4);
  }

  pid_ = pid;
  // Must be closed before the read below, which would otherwise wait forever on a pipe we hold
  // open ourselves.
  close(errPipe[1]);
  closeAll();
  ChildError ce{};
  ssize_t n;
  // Blocks until execve has succeeded or a step has failed, so a true result means the program
  // itself has been started.
  while ((n = read(errPipe[0], &ce, sizeof ce)) < 0 && errno == EINTR) {
  }
  close(errPipe[0]);
  if (n == static_cast<ssize_t>(sizeof ce)) {
    int st;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    status_ = 127;
    error_ = std::string(kStages[ce.stage]) + " " + program + ": " + std::strerror(ce.err);
    CloseFds();
    return false;
  }
  // PumpOnce reads until there is nothing left and relies on EAGAIN to stop. Clearing eof_ is what
  // lets it read at all.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  eof_ = false;
  return true;
}

void Session::Feed(const char* data, size_t len) {
  // output_ keeps the raw bytes beside the screen. The emulator may add answers to pending_ during
  // this call, which PumpOnce sends after reading.
  output_.append(data, len);
  vterm_input_write(vt_, data, len);
}

void Session::FlushPending() {
  if (slave_ < 0) {  // no terminal to type into
    pending_.clear();
    return;
  }
  while (!pending_.empty() && master_ >= 0) {
    ssize_t n = write(master_, pending_.data(), pending_.size());
    if (n < 0 && errno == EINTR) continue;
    // A full terminal buffer ends the loop, and the unsent rest stays in pending_ for the next
    // pump.
    if (n <= 0) break;
    pending_.erase(0, static_cast<size_t>(n));
  }
}

// Returns true if any output was read. With nothing left to read it still sleeps for the timeout,
// so the waiting loops do not spin.
bool Session::PumpOnce(int timeoutMs) {
  if (master_ < 0 || eof_) {
    if (timeoutMs > 0) poll(nullptr, 0, timeoutMs);
    return false;
  }
  FlushPending();
  struct pollfd p {};
  p.fd = master_;
  // POLLOUT is asked for only while input is waiting; a terminal is usually writable, so poll
  // would otherwise return at once every time.
  p.events = POLLIN | (pending_.empty() ? 0 : POLLOUT);
  int r = poll(&p, 1, timeoutMs);
  if (r > 0 && (p.revents & POLLOUT)) FlushPending();
  // Read even when poll saw nothing: a pty read also flushes bytes the
  // kernel has not handed to the master side yet.
  bool got = false;
  char buf[65536];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      Feed(buf, static_cast<size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) eof_ = true;
    break;
  }
  FlushPending();  // answers to queries found in what was just read
  return got;
}

bool Session::Send(const std::string& bytes) {
  if (slave_ < 0 || master_ < 0) return false;
  // Appended behind answers still waiting, so the order of bytes is kept. True means that the
  // terminal has taken them, not that the program has acted on them.
  pending_ += bytes;
  auto deadline = After(5000);
  FlushPending();
  while (!pending_.empty()) {
    if (MsLeft(deadline) == 0) {
      std::fprintf(stderr, "e2e: child did not read its input (%zu bytes left)\n%s",
                   pending_.size(), Dump().c_str());
      pending_.clear();
      return false;
    }
    // Pumping also reads output: a child blocked on writing to a full terminal could not get round
    // to reading its input.
    PumpOnce(std::min(50, MsLeft(deadline)));
  }
  return true;
}

bool Session::SendKey(const std::string& name) { return Send(KeyBytes(name)); }

// Encodes keys as xterm does. Prefixes S-, C- and M- or A- may be combined; an unknown name
// throws.
std::string Session::KeyBytes(const std::string& full) {
  bool shift = false, ctrl = false, alt = false;
  std::string name = full;
  while (name.size() > 2 && name[1] == '-' && std::strchr("SCMA", name[0])) {
    (name[0] == 'S' ? shift : name[0] == 'C' ? ctrl : alt) = true;
    name.erase(0, 2);
  }
  // Example: C-S-Up gives 1 + 1 + 4 = 6, so the bytes are ESC [1;6A. A value of 1 means no
  // modifier and is left out.
  const int mod = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
  const std::string esc = "\x1b";
  const std::string m = std::to_string(mod);

  struct Letter {
    const char* name;
    char final;
    bool ss3;  // unmodified form is ESC O x
  };
  static const Letter letters[] = {
      {"Up", 'A', false},   {"Down", 'B', false}, {"Right", 'C', false}, {"Left", 'D', false},
      {"Home", 'H', false}, {"End", 'F', false},  {"F1", 'P', true},     {"F2", 'Q', true},
      {"F3", 'R', true},    {"F4", 'S', true},
  };
  for (const auto& l : letters) {
    if (name != l.name) continue;
    if (mod > 1) return esc + "[1;" + m + l.final;
    return esc + (l.ss3 ? "O" : "[") + l.final;
  }
  struct Tilde {
    const char* name;
    int code;
  };
  static const Tilde tildes[] = {
      {"Ins", 2},  {"Insert", 2},  {"Del", 3},   {"Delete", 3}, {"PgUp", 5},
      {"PageUp", 5}, {"PgDn", 6},  {"PageDown", 6}, {"F5", 15}, {"F6", 17},
      {"F7", 18},  {"F8", 19},     {"F9", 20},   {"F10", 21},   {"F11", 23},
      {"F12", 24},
  };
  for (const auto& t : tildes) {
    if (name != t.name) continue;
    // F5 gives ESC [15~ and C-F5 gives ESC [15;5~.
    return esc + "[" + std::to_string(t.code) + (mod > 1 ? ";" + m : "") + "~";
  }
  const std::string meta = alt ? esc : "";
  if (name == "Tab") return shift ? esc + "[Z" : meta + "\t";
  if (name == "Enter" || name == "Return") return meta + "\r";
  if (name == "Esc" || name == "Escape") return meta + esc;
  if (name == "Backspace" || name == "BS") return meta + (ctrl ? "\x08" : "\x7f");
  if (name == "Space") name = " ";

  // A single character (one UTF-8 sequence).
  unsigned char c0 = static_cast<unsigned char>(name.empty() ? 0 : name[0]);
  // The first byte tells the length of the sequence: 0xC3 means 2. A continuation byte gives 0 and
  // is rejected, as are several characters in one name.
  size_t len = c0 < 0x80 ? 1 : c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : c0 >= 0xC0 ? 2 : 0;
  if (name.empty() || len == 0 || name.size() != len)
    throw std::invalid_argument("unknown key name: " + full);
  if (len == 1) {
    char c = name[0];
    if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (ctrl) {
      if (c == '?') {
        c = 0x7f;
      } else if (c == ' ' || (c >= '@' && c <= '_')) {
        // Keeps the low five bits: C-Space gives 0x20 & 0x1f = 0, and C-c below gives 0x63 & 0x1f
        // = 3.
        c = static_cast<char>(c & 0x1f);
      } else if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c & 0x1f);
      } else {
        throw std::invalid_argument("no control code for key: " + full);
      }
    }
    return meta + std::string(1, c);
  }
  if (ctrl) throw std::invalid_argument("no control code for key: " + full);
  return meta + name;
}

void Session::Pump(int ms) {
  auto deadline = After(ms);
  // Pumps at least once, even for 0 ms, and otherwise uses the whole time whether or not output
  // comes.
  do {
    PumpOnce(MsLeft(deadline));
  } while (MsLeft(deadline) > 0);
}

bool Session::Contains(const std::string& utf8) const {
  for (int r = 1; r <= rows_; ++r)
    if (Row(r).find(utf8) != std::string::npos) return true;
  return false;
}

// Text already on the screen counts at once, so wait for something the last key newly brings up.
// On failure the screen goes to stderr.
bool Session::WaitForText(const std::string& utf8, int timeoutMs) {
  auto deadline = After(timeoutMs);
  for (;;) {
    if (Contains(utf8)) return true;
    if (MsLeft(deadline) == 0) break;
    // Once the program is gone and its last output read, waiting longer
    // cannot help.
    if (Exited() && !PumpOnce(std::min(100, MsLeft(deadline)))) {
      if (Contains(utf8)) return true;
      break;
    }
    PumpOnce(MsLeft(deadline));
  }
  std::fprintf(stderr, "e2e: text not on screen: \"%s\"\n%s", utf8.c_str(), Dump().c_str());
  return false;
}

bool Session::WaitForRowText(int row, const std::string& utf8, int timeoutMs) {
  auto deadline = After(timeoutMs);
  for (;;) {
    if (Row(row).find(utf8) != std::string::npos) return true;
    if (MsLeft(deadline) == 0) break;
    if (Exited() && !PumpOnce(std::min(100, MsLeft(deadline)))) {
      if (Row(row).find(utf8) != std::string::npos) return true;
      break;
    }
    PumpOnce(MsLeft(deadline));
  }
  std::fprintf(stderr, "e2e: text not on row %d: \"%s\"\n%s", row, utf8.c_str(), Dump().c_str());
  return false;
}

// done is called many times, so it should have no side effects. The slices of 50 ms let it notice
// conditions that change without any output.
bool Session::WaitUntil(const std::function<bool()>& done, const std::string& what,
                        int timeoutMs) {
  auto deadline = After(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (MsLeft(deadline) == 0) break;
    if (Exited() && !PumpOnce(std::min(100, MsLeft(deadline)))) {
      if (done()) return true;
      break;
    }
    PumpOnce(std::min(50, MsLeft(deadline)));
  }
  std::fprintf(stderr, "e2e: still waiting for %s\n%s", what.c_str(), Dump().c_str());
  return false;
}

// Blanks are kept up to the full width. A byte offset equals the column minus one only while the
// row is plain ASCII. A row outside the screen gives an empty string.
std::string Session::Row(int row) const {
  std::string out;
  if (!screen_ || row < 1 || row > rows_) return out;
  VTermScreenCell cell;
  for (int c = 0; c < cols_;) {
    VTermPos pos{row - 1, c};
    if (!vterm_screen_get_cell(screen_, pos, &cell) || cell.chars[0] == 0 ||
        cell.chars[0] == static_cast<uint32_t>(-1)) {
      out += ' ';
      ++c;
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) AppendUtf8(out, cell.chars[i]);
    // Skips the right half of a wide character, which would otherwise add a blank.
    c += cell.width > 1 ? cell.width : 1;
  }
  return out;
}

std::string Session::ScreenText() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    if (r > 1) out += '\n';
    out += Row(r);
  }
  return out;
}

namespace {
bool GetCell(VTermScreen* screen, int rows, int cols, int row, int col, VTermScreenCell& cell) {
  if (!screen || row < 1 || row > rows || col < 1 || col > cols) return false;
  return vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell) != 0;
}
}  // namespace

char32_t Session::Char(int row, int col) const {
  VTermScreenCell cell;
  if (!GetCell(screen_, rows_, cols_, row, col, cell)) return 0;
  if (cell.chars[0] == static_cast<uint32_t>(-1)) return 0;  // right half of a wide char
  return cell.chars[0] ? cell.chars[0] : U' ';
}

// Gives the palette index, -1 for the default colour or a cell outside the screen, and -2 for a
// direct RGB colour. The default is tested first, as such a colour also carries a type of its own.
int Session::Fg(int row, int col) const {
  VTermScreenCell cell;
  if (!GetCell(screen_, rows_, cols_, row, col, cell)) return -1;
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return -1;
  return VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -2;
}

int Session::Bg(int row, int col) const {
  VTermScreenCell cell;
  if (!GetCell(screen_, rows_, cols_, row, col, cell)) return -1;
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return -1;
  return VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -2;
}

bool Session::Bold(int row, int col) const {
  VTermScreenCell cell;
  return GetCell(screen_, rows_, cols_, row, col, cell) && cell.attrs.bold;
}

// Fg and Bg ignore this attribute, so a reversed cell keeps its unswapped colours there.
bool Session::Reverse(int row, int col) const {
  VTermScreenCell cell;
  return GetCell(screen_, rows_, cols_, row, col, cell) && cell.attrs.reverse;
}

int Session::CursorRow() const {
  if (!state_) return 0;
  VTermPos p;
  vterm_state_get_cursorpos(state_, &p);
  return p.row + 1;
}

int Session::CursorCol() const {
  if (!state_) return 0;
  VTermPos p;
  vterm_state_get_cursorpos(state_, &p);
  return p.col + 1;
}

// Goes by the last known state and does not ask the kernel, so a child that has just ended may
// still show as running.
std::string Session::Dump() const {
  std::ostringstream o;
  o << "screen " << rows_ << "x" << cols_ << ", cursor " << CursorRow() << "," << CursorCol()
    << (cursorVisible_ ? " visible" : " hidden") << ", child ";
  if (pid_ <= 0)
    o << "not started";
  else if (reaped_)
    o << "exited " << status_;
  else
    o << "running";
  o << ", " << output_.size() << " bytes read\n";
  for (int r = 1; r <= rows_; ++r) {
    o << (r < 10 ? " " : "") << r << "|" << Row(r) << "|\n";
  }
  return o.str();
}

bool Session::Exited() {
  if (pid_ <= 0) return false;
  if (reaped_) return true;
  int st;
  pid_t r;
  while ((r = waitpid(pid_, &st, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r != pid_) return false;
  reaped_ = true;
  // A child can be waited for only once, so the result is kept. Death by signal gives 128 plus its
  // number, as in a shell: SIGKILL, 9, gives 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
  return true;
}

int Session::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  auto deadline = After(timeoutMs);
  while (!Exited()) {
    if (MsLeft(deadline) == 0) return -1;
    // No hangup arrives at exit while we hold the slave, so poll waitpid.
    PumpOnce(std::min(10, MsLeft(deadline)));
  }
  // Collect what is still on its way, but not forever if a helper it left
  // behind keeps writing.
  auto drainEnd = After(2000);
  // Ends at the first 30 ms without output, or after 2 seconds in all.
  while (PumpOnce(std::min(30, MsLeft(drainEnd))) && MsLeft(drainEnd) > 0) {
  }
  return status_;
}

bool Session::ReadSlaveModes(struct termios& t) const {
  return slave_ >= 0 && tcgetattr(slave_, &t) == 0;
}

void Session::Resize(int rows, int cols) {
  if (!vt_ || rows < 1 || cols < 1) return;
  rows_ = rows;
  cols_ = cols;
  // The emulator is resized before the kernel signals the program, so the redraw is read into a
  // screen of the new size.
  vterm_set_size(vt_, rows, cols);
  if (slave_ >= 0) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
}

// Closing the master end makes the kernel hang up the terminal, which sends SIGHUP to the child.
// The child is not reaped here, so WaitExit still works.
void Session::HangUp() { CloseFds(); }

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kelvor-e2e-XXXXXX";
  // mkdtemp replaces the X characters in place, so tmpl then holds the path of the new directory.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  return tmpl;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  // Tests may leave read-only directories behind; make them removable
  // before descending into them.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so without the second test a link would change the permissions
    // of a directory outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path, ec);
}

}  // namespace e2e
