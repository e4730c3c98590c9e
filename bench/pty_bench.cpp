// Terminal benchmark: KELVOR, a floor program and the peers nnn and mc, each
// started in an 80x25 pseudo-terminal read back through libvterm, in turns
// (A B C D A B C D). Measures start-up to the first complete frame, bytes
// and latency per key, CPU time and peak memory of a whole run, and the
// start-up of KELVOR with 100, 10,000 and 100,000 arguments.
//
// Its own pty driver rather than the e2e harness: every read gets a
// timestamp, and the child is spawned with clone(CLONE_VM|CLONE_VFORK) so
// the bench's size adds no fork cost and the moment of execve is known.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both the bench and the spawned child read this same system-wide monotonic clock, so stamps from
// the two processes can be subtracted. For example, 2 s and 500,000 ns give 2000.5.
double NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Appends one code point as one to four UTF-8 bytes, six payload bits in each continuation byte.
// U+2500, for example, takes the three-byte branch: E0|2, 80|14 and 80|00 in hex, which gives E2
// 94 80.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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

// The emulator, the window size and the row loops all use these. The first-frame checks name fixed
// cells such as row 22, column 65, and so depend on 80x25 too.
constexpr int kRows = 25, kCols = 80;

// What the child needs between clone and execve: prepared beforehand, since
// it shares our memory and must not allocate.
struct SpawnData {
  const char* path;
  char* const* argv;
  char* const* envp;
  const char* cwd;
  int slave;
  bool traceExec;  // stop at the end of execve, so its own time is known
  double execMs;  // written by the child just before execve
  int error;      // errno of a failed step, 0 if execve ran
};

// Runs on its own stack but in the parent's memory, while CLONE_VFORK holds the parent until
// execve or _exit. That is how execMs and error get back through the struct. It leaves with _exit,
// because exit would run the parent's atexit handlers and flush its stdio buffers.
int SpawnChild(void* arg) {
  auto* d = static_cast<SpawnData*>(arg);
  // setsid has to come first: only a session leader can take the slave as its controlling
  // terminal. It also makes the child's pid its process group id, which Kill uses to signal the
  // whole group.
  if (setsid() < 0 || ioctl(d->slave, TIOCSCTTY, 0) < 0 || dup2(d->slave, 0) < 0 ||
      dup2(d->slave, 1) < 0 || dup2(d->slave, 2) < 0 || (d->cwd && chdir(d->cwd) < 0)) {
    d->error = errno;
    _exit(127);
  }
  // Closes the original slave and whatever else was inherited. The descriptor table is the child's
  // own, since clone is called without CLONE_FILES, so the parent's descriptors stay open.
  close_range(3, ~0U, 0);
  if (d->traceExec && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) < 0) {
    d->error = errno;
    _exit(127);
  }
  // Taken as late as possible, so the session, terminal and directory set-up counts as spawn cost
  // and not as part of execve.
  d->execMs = NowMs();
  execve(d->path, d->argv, d->envp);
  // Reached only if execve failed, as a successful one does not return. The parent reads this
  // value once _exit releases it.
  d->error = errno;
  _exit(127);
}

// One program on one pseudo-terminal.
class Pty {
 public:
  using Pred = std::function<bool(const Pty&)>;

  // The child is killed and reaped before its terminal goes away, so a run that returns early on a
  // failure leaves no process behind.
  ~Pty() {
    Kill();
    if (master_ >= 0) close(master_);
    if (vt_) vterm_free(vt_);
  }

  // To be called once per object, since it creates the emulator, the terminal and the child. On
  // failure it fills error, and the destructor releases whatever had been created by then.
  bool Start(const std::string& path, const std::vector<std::string>& argv,
             const std::vector<std::string>& env, const std::string& cwd, std::string& error,
             bool traceExec = false) {
    // The emulator is set up before startMs_ is taken, so its cost stays out of the start-up
    // figures.
    vt_ = vterm_new(kRows, kCols);
    vterm_set_utf8(vt_, 1);
    // Answers to the program's terminal queries go back to it.
    vterm_output_set_callback(
        vt_,
        [](const char* s, size_t len, void* user) {
          // Handles partial writes and interrupted calls; any other error ends the loop and drops
          // the rest. Keys typed through Send take this path as well.
          auto* self = static_cast<Pty*>(user);
          while (len > 0) {
            ssize_t n = write(self->master_, s, len);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            s += n;
            len -= static_cast<size_t>(n);
          }
        },
        this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);

    // The size is set as the terminal is created, so the program's first size query already sees
    // 80x25 and no resize follows.
    struct winsize ws {};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) < 0) {
      error = std::string("openpty: ") + std::strerror(errno);
      return false;
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Non-blocking mode lets Pump read until nothing is left; a blocking read would hang there
    // once the program falls silent.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    // These arrays only point into argv and env, which stay valid because clone does not return
    // before the child has run execve or exited. Building them before startMs_ keeps the work for
    // 100,000 arguments out of the timing.
    std::vector<char*> av, ev;
    for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    for (const auto& e : env) ev.push_back(const_cast<char*>(e.c_str()));
    ev.push_back(nullptr);
    SpawnData d{path.c_str(), av.data(), ev.data(), cwd.empty() ? nullptr : cwd.c_str(), slave,
                traceExec, 0, 0};
    constexpr size_t kStack = 64 * 1024;
    // With shared memory the child needs a stack of its own, or it would overwrite the parent's
    // frames. clone gets the upper end because the stack grows down. It can be unmapped right
    // after clone returns, as the child has left it by then.
    void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    startMs_ = NowMs();
    // SIGCHLD as the exit signal makes this an ordinary child for waitpid and wait4.
    pid_ = clone(SpawnChild, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD,
                 &d);
    munmap(stack, kStack);
    // While the parent held a slave open, the master would never report the program's end, and
    // eof_ would stay false.
    close(slave);
    // There are two ways to fail: clone itself, with the reason in errno, or a step in the child,
    // with the reason in d.error. In the second case the child has exited with 127 and must still
    // be reaped. Setting pid_ to -1 then turns Kill into a no-op.
    if (pid_ < 0 || d.error != 0) {
      error = path + ": " + std::strerror(pid_ < 0 ? errno : d.error);
      if (pid_ > 0) Reap(0);
      pid_ = -1;
      return false;
    }
    execMs_ = d.execMs;
    // Without tracing the end of execve is unknown, so it is set equal to its start: execve_ms
    // comes out as 0 and user_ms equals exec_ms.
    execDoneMs_ = execMs_;
    if (traceExec) {
      // The kernel stops a traced child with SIGTRAP once execve is done:
      // the argv is copied and the new image mapped, no user code has run.
      int st = 0;
      // On failure pid_ stays set, so the destructor still kills and reaps the child.
      if (waitpid(pid_, &st, __WALL) != pid_ || !WIFSTOPPED(st)) {
        error = path + ": no stop after execve";
        return false;
      }
      // Stamped while the child is still stopped, so the detach is not counted. Detaching with
      // signal 0 lets the program run on without receiving the SIGTRAP.
      execDoneMs_ = NowMs();
      ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
    }
    return true;
  }

  // Reads what has arrived, waiting up to waitMs for the first of it.
  void Pump(double waitMs) {
    // After a hang-up poll would return at once, so the loops in Settle and WaitExit would spin. A
    // short sleep of at most 5 ms takes its place.
    if (eof_) {
      if (waitMs > 0) Sleep(std::min(waitMs, 5.0));
      return;
    }
    struct pollfd p {master_, POLLIN, 0};
    struct timespec ts;
    // A negative wait becomes 0, a plain look at what is there. ppoll takes nanoseconds, so
    // fractions of a millisecond survive: 12.5 ms becomes 0 s and 12,500,000 ns. Its result is not
    // needed, since the read below finds out whether there is data.
    double w = std::max(0.0, waitMs);
    ts.tv_sec = static_cast<time_t>(w / 1e3);
    ts.tv_nsec = static_cast<long>(std::fmod(w, 1e3) * 1e6);
    ppoll(&p, 1, &ts, nullptr);
    char buf[65536];
    for (;;) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        // Stamped before the emulator parses the chunk, so the parsing of the last chunk is not
        // charged to the program.
        lastByteMs_ = NowMs();
        bytes_ += static_cast<size_t>(n);
        // This can call the output callback from inside: a terminal query in the chunk is answered
        // before the next read.
        vterm_input_write(vt_, buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) eof_ = true;  // EIO: slave gone
      break;
    }
  }

  // Reads until pred holds, a byte has come after `fromBytes`, and no byte
  // has come for quietMs. False on timeout.
  bool Settle(const Pred& pred, double quietMs, double timeoutMs, size_t fromBytes) {
    // The quiet period only decides when an answer is over. Callers compute their figures from
    // LastByteMs, so the wait itself is in none of them.
    double deadline = NowMs() + timeoutMs;
    for (;;) {
      // The byte count guards against a screen that already satisfied pred before the key was
      // sent. Without a pred, a single new byte is enough.
      bool ready = bytes_ > fromBytes && (!pred || pred(*this));
      double now = NowMs();
      // Tested before the deadline, so an answer that has already settled is accepted even when
      // time has just run out.
      if (ready && now - lastByteMs_ >= quietMs) return true;
      if (now >= deadline) return false;
      // Once ready, it waits only for the rest of the quiet period. With quietMs 30, a last byte
      // at 100 and now 110, that is 20 ms; a byte at 120 moves the end to 150. While not ready, it
      // waits in slices of at most 50 ms.
      Pump(ready ? lastByteMs_ + quietMs - now : std::min(deadline - now, 50.0));
      // The program is gone, but the last Pump may have brought its final bytes, so the condition
      // is tested once more. If it holds, the loop goes on to the quiet period; if not, nothing
      // more can come and waiting for the timeout would be pointless.
      if (eof_ && !ready) {
        if (bytes_ > fromBytes && (!pred || pred(*this))) continue;
        return false;
      }
    }
  }

  // Types a key the way a terminal would: libvterm encodes it for the
  // modes the program set (an arrow is ESC O B once it asks for
  // application cursor keys) and hands it to the output callback.
  void Send(const std::string& key) {
    static const std::map<std::string, VTermKey> kKeys = {
        {"Down", VTERM_KEY_DOWN},   {"Right", VTERM_KEY_RIGHT}, {"Enter", VTERM_KEY_ENTER},
        {"Tab", VTERM_KEY_TAB},     {"Esc", VTERM_KEY_ESCAPE},  {"F9", static_cast<VTermKey>(VTERM_KEY_FUNCTION(9))},
        {"F10", static_cast<VTermKey>(VTERM_KEY_FUNCTION(10))}};
    // Taken after the static table exists, so the first key does not pay for building it, and
    // before the key is encoded and written.
    keyMs_ = NowMs();
    // A name that is not in the table is sent as its first byte, which is how "q", "/" and "k" are
    // typed.
    if (auto it = kKeys.find(key); it != kKeys.end())
      vterm_keyboard_key(vt_, it->second, VTERM_MOD_NONE);
    else
      vterm_keyboard_unichar(vt_, static_cast<unsigned char>(key[0]), VTERM_MOD_NONE);
  }

  // Waits for the program to end by itself; false on timeout.
  bool WaitExit(double timeoutMs) {
    // The terminal is read between the checks, because a program blocked on a full terminal buffer
    // could not reach its exit.
    double deadline = NowMs() + timeoutMs;
    while (!reaped_) {
      if (Reap(WNOHANG)) break;
      if (NowMs() >= deadline) return false;
      Pump(2);
    }
    // Picks up what was written between the last read and the exit, so Bytes() covers the whole
    // run.
    Pump(0);
    return true;
  }

  void Kill() {
    // Does nothing if no child was started or if it has been reaped: the kernel may have given
    // that pid to another process.
    if (pid_ <= 0 || reaped_) return;
    // The negative pid addresses the process group the child has led since setsid, so helpers
    // still in that group die with it.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    Reap(0);
  }

  // Peak resident memory so far, KiB; -1 if unknown.
  long VmHwmKiB() const {
    // Has to be read while the program is alive. An exited process has no memory lines left in
    // this file, and the result would be -1.
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
  }

  // Turns one screen row into UTF-8 text, with a space for each empty cell so that the text after
  // it keeps its column.
  std::string Row(int row) const {  // 1-based
    std::string out;
    VTermScreenCell cell;
    for (int c = 0; c < kCols; ++c) {
      if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell) || cell.chars[0] == 0) {
        out += ' ';
        continue;
      }
      // libvterm marks the second cell of a double-width character this way. Skipping it keeps the
      // character from being followed by a stray cell.
      if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;
      // A cell can hold a base character and its combining marks; all of them go out in order.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
        AppendUtf8(out, cell.chars[i]);
    }
    return out;
  }
  // Searches row by row, so a text that wraps onto the next row is not found.
  bool Contains(const std::string& text) const {
    for (int r = 1; r <= kRows; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::string Dump() const {
    std::string out;
    for (int r = 1; r <= kRows; ++r) out += (r < 10 ? " " : "") + std::to_string(r) + "|" + Row(r) + "|\n";
    return out;
  }

  size_t Bytes() const { return bytes_; }
  double LastByteMs() const { return lastByteMs_; }
  double StartMs() const { return startMs_; }
  double ExecMs() const { return execMs_; }
  double ExecDoneMs() const { return execDoneMs_; }
  double KeyMs() const { return keyMs_; }
  bool Eof() const { return eof_; }
  // Filled in by Reap, and therefore meaningful only after WaitExit or Kill has collected the
  // child.
  const struct rusage& Usage() const { return usage_; }

 private:
  // wait4 collects the child and its resource usage in one call. With WNOHANG it returns 0 while
  // the child runs, reaped_ stays false and the caller tries again.
  bool Reap(int flags) {
    int st;
    pid_t r;
    while ((r = wait4(pid_, &st, flags, &usage_)) < 0 && errno == EINTR) {
    }
    if (r == pid_) reaped_ = true;
    return reaped_;
  }
  static void Sleep(double ms) {
    struct timespec ts{static_cast<time_t>(ms / 1e3), static_cast<long>(std::fmod(ms, 1e3) * 1e6)};
    nanosleep(&ts, nullptr);
  }

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool eof_ = false;
  // Counts from the start and is never reset. Callers remember the value before a key and subtract
  // it afterwards.
  size_t bytes_ = 0;
  double startMs_ = 0, execMs_ = 0, execDoneMs_ = 0, lastByteMs_ = 0, keyMs_ = 0;
  struct rusage usage_ {};
};

// ---- programs ---------------------------------------------------------------

const std::string kDown = "Down", kRight = "Right", kF9 = "F9", kF10 = "F10";

// Despite its plural name, keys holds a single key for Send. A null ready means that at least one
// byte followed by the quiet period counts as the answer.
struct Step {
  std::string keys;
  std::string measure;  // "" or the figure it feeds: "down", "right", "char"
  Pty::Pred ready;      // what the screen shows once the answer is complete
};

// Everything needed to start one program and drive it. path is executed as given, without a PATH
// search, and env is the complete environment, with nothing added from the bench's own. keyRun and
// quit belong to separate runs, each from a fresh start.
struct Program {
  std::string name;
  std::string path;
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;
  std::string cwd;
  Pty::Pred frame;                // the first frame is complete
  std::vector<Step> keyRun;       // after the first frame, then killed
  std::vector<Step> quit;         // from the grid or list to the end
  std::string note;
};

// Column col is looked up at byte col - 1 of the row, so the cells to its left must hold one byte
// each for the two to agree. Row 22, column 65, for example, compares from byte 64. The text is
// captured by value, so the predicate can outlive the caller's string.
Pty::Pred CellIs(int row, int col, std::string text) {
  return [=](const Pty& p) { return p.Row(row).compare(static_cast<size_t>(col - 1), text.size(), text) == 0; };
}
Pty::Pred Shows(std::string text) {
  return [=](const Pty& p) { return p.Contains(text); };
}

// ---- statistics -------------------------------------------------------------

struct Summary {
  // NaN stands for "no samples": it carries through every ratio, and Fmt prints it as a dash
  // instead of a misleading 0.
  double median = NAN, p10 = NAN, p90 = NAN, min = NAN, max = NAN;
  size_t n = 0;
};

// Expects sorted input and interpolates between the two nearest ranks. For {10, 20, 30, 40} and q
// = 0.9, pos is 2.7, so the result is 30 + (40 - 30) * 0.7 = 37. When pos is whole, lo equals hi
// and the element itself comes back.
double Percentile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return NAN;
  double pos = q * static_cast<double>(sorted.size() - 1);
  size_t lo = static_cast<size_t>(std::floor(pos)), hi = static_cast<size_t>(std::ceil(pos));
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - static_cast<double>(lo));
}

// Takes a copy, so the caller's samples keep their order. NaNs have to go before the sort, because
// they have no place in the ordering std::sort relies on.
Summary Summarize(std::vector<double> v) {
  Summary s;
  std::erase_if(v, [](double x) { return std::isnan(x); });
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.n = v.size();
  s.median = Percentile(v, 0.5);
  s.p10 = Percentile(v, 0.1);
  s.p90 = Percentile(v, 0.9);
  s.min = v.front();
  s.max = v.back();
  return s;
}

std::string Fmt(double x, int decimals) {
  if (std::isnan(x)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

// ---- the bench --------------------------------------------------------------

struct Config {
  // Each recorded round starts every program twice, once in WholeRun and once in KeyRun. 60 rounds
  // thus give 120 start-up samples per program, and 60 x (20 + 1) = 1,260 for Down.
  int runs = 60;
  int argRuns = 20;
  // The silence that marks the end of an answer. A larger value makes the bench slower but is not
  // added to the latencies.
  double quietMs = 30;
  bool show = false;
  bool mainBench = true;
  bool argsBench = true;
  std::vector<std::string> only;
  std::vector<std::pair<std::string, std::string>> variants;  // more KELVOR builds: name, path
  std::string kelvor = KELVOR_BINARY;
  std::string floorBin = FLOOR_BINARY;
  std::string floorStaticBin = FLOOR_STATIC_BINARY;  // floor.c linked whole with the C library
  std::string floorStaticPieBin = FLOOR_STATIC_PIE_BINARY;  // the same as a static PIE, as KELVOR
  std::string floorNolibcBin = FLOOR_NOLIBC_BINARY;  // the same frame, no C library; may be empty
};

Config config;
// main sets this before either bench runs. PrivateEnv builds the homes below it, and the exit
// handler removes the whole tree.
std::string tempRoot;

// Looks in the same three folders, in the same order, as the PATH handed to the measured programs,
// whatever the caller's own PATH says. Empty means not installed.
std::string FindOnPath(const std::string& name) {
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    std::string full = std::string(dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

// Runs cmd through the shell and returns its standard output without trailing newlines and blanks.
// The exit status is not looked at, so a command that prints nothing just yields an empty string.
std::string CommandOutput(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A private home per program, so no user's configuration plays a part.
std::vector<std::string> PrivateEnv(const std::string& name) {
  std::string home = tempRoot + "/home-" + name;
  for (const char* sub : {"", "/.config", "/.local/share", "/.cache", "/.local/state", "/tmp"})
    fs::create_directories(home + sub);
  // This is the child's whole environment: a variable missing here is unset for the program, even
  // if the bench itself has it.
  return {"PATH=/usr/local/bin:/usr/bin:/bin",
          "HOME=" + home,
          "XDG_CONFIG_HOME=" + home + "/.config",
          "XDG_DATA_HOME=" + home + "/.local/share",
          "XDG_CACHE_HOME=" + home + "/.cache",
          "XDG_STATE_HOME=" + home + "/.local/state",
          "TMPDIR=" + home + "/tmp",
          "SHELL=/bin/sh",
          "USER=bench",
          "TERM=xterm-256color",
          "LANG=C.UTF-8"};
}

// pattern must be a printf format with a single int. The zero-padded numbers make the returned
// order the sorted order as well.
std::vector<std::string> MakeFiles(const std::string& dir, int count, const char* pattern,
                                   bool withContents) {
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, i);
    names.push_back(name);
    std::string path = dir + "/" + name;
    // Existing files are kept as they are, which makes repeated runs on the 100,000-file folder
    // cheap.
    if (fs::exists(path)) continue;
    std::ofstream out(path);
    // The remainder is taken before the 100 is added, so lengths range from 100 to 499 plus the
    // newline: file 1 gets 107 and file 58 gets 100 + 406 % 400 = 106.
    if (withContents) out << std::string(static_cast<size_t>(100 + i * 7 % 400), 'x') << '\n';
  }
  return names;
}

// Round -1 warms up; the count goes to stderr only when someone watches.
void Progress(const char* what, int round, int rounds) {
  if (!isatty(STDERR_FILENO)) return;
  std::fprintf(stderr, "\r%s: round %d of %d ", what, round + 1, rounds);
  if (round + 1 == rounds) std::fprintf(stderr, "\n");
}

struct Samples {
  // Reading a figure nobody recorded creates an empty list, which Summarize turns into NaN.
  std::map<std::string, std::vector<double>> v;  // figure -> samples
};

void Show(const Program& p, const Pty& pty, const std::string& what) {
  if (!config.show) return;
  std::fprintf(stderr, "---- %s: %s (%zu bytes so far)\n%s", p.name.c_str(), what.c_str(),
               pty.Bytes(), pty.Dump().c_str());
}

// Prints the reason with the current screen, and returns false so that callers can pass it
// straight on.
bool Fail(const Program& p, const Pty& pty, const std::string& what) {
  std::fprintf(stderr, "pty_bench: %s: %s\n%s", p.name.c_str(), what.c_str(), pty.Dump().c_str());
  return false;
}

// The common beginning of each run; pty must be a fresh object. Since KeyRun and WholeRun both
// record here, each adds its own start-up sample.
bool StartAndFrame(const Program& p, Pty& pty, Samples& s, bool record, bool traceExec = false) {
  std::string error;
  if (!pty.Start(p.path, p.argv, p.env, p.cwd, error, traceExec)) {
    std::fprintf(stderr, "pty_bench: %s: %s\n", p.name.c_str(), error.c_str());
    return false;
  }
  if (!pty.Settle(p.frame, config.quietMs, 10000, 0)) return Fail(p, pty, "no complete first frame");
  if (record) {
    // The four times share one end, the last byte of the frame, except execve_ms. With start 0,
    // execve at 0.2, its end at 0.9 and the last byte at 3.0, they are startup 3.0, exec 2.8,
    // execve 0.7 and user 2.1.
    s.v["startup_ms"].push_back(pty.LastByteMs() - pty.StartMs());
    s.v["exec_ms"].push_back(pty.LastByteMs() - pty.ExecMs());
    s.v["execve_ms"].push_back(pty.ExecDoneMs() - pty.ExecMs());
    s.v["user_ms"].push_back(pty.LastByteMs() - pty.ExecDoneMs());
    s.v["frame_bytes"].push_back(static_cast<double>(pty.Bytes()));
  }
  Show(p, pty, "first frame");
  return true;
}

bool RunStep(const Program& p, Pty& pty, const Step& step, Samples& s, bool record,
             bool showDowns = false) {
  // Has to be read before Send: it tells Settle which bytes are new, and it is the base for the
  // size of the answer.
  size_t before = pty.Bytes();
  pty.Send(step.keys);
  bool ok = pty.Settle(step.ready, config.quietMs, 3000, before);
  if (!ok) return Fail(p, pty, "no answer to a key (" + step.measure + ")");
  if (record && !step.measure.empty()) {
    // The measure name plus the suffix forms the key, so "down" feeds down_bytes and down_ms.
    // These must match the keys in kFigures.
    s.v[step.measure + "_bytes"].push_back(static_cast<double>(pty.Bytes() - before));
    s.v[step.measure + "_ms"].push_back(pty.LastByteMs() - pty.KeyMs());
  }
  // With showDowns set, the screen after a Down is left out. WholeRun sets it from the second Down
  // on, so --show prints one of the twenty.
  if (step.measure != "down" || !showDowns)
    Show(p, pty, "after key " + (step.measure.empty() ? std::string("(setup)") : step.measure));
  return true;
}

// Start, 20 Downs, quit: CPU time and peak memory of the whole.
bool WholeRun(const Program& p, Samples& s, bool record) {
  Pty pty;
  if (!StartAndFrame(p, pty, s, record)) return false;
  for (int i = 0; i < 20; ++i)
    if (!RunStep(p, pty, Step{kDown, "down", nullptr}, s, record, i > 0)) return false;
  // Read before the quit keys, while the process surely exists. The peak therefore covers start-up
  // and the 20 Downs, but not the quitting.
  long hwm = pty.VmHwmKiB();
  for (size_t i = 0; i < p.quit.size(); ++i) {
    size_t before = pty.Bytes();
    pty.Send(p.quit[i].keys);
    // The last key ends the program and may bring no further output, so it is left to WaitExit;
    // its ready field is not used.
    if (i + 1 < p.quit.size() && !pty.Settle(p.quit[i].ready, config.quietMs, 3000, before))
      return Fail(p, pty, "quit sequence stalled");
  }
  // This also reaps the child, which is what fills in the usage read below.
  if (!pty.WaitExit(5000)) return Fail(p, pty, "did not quit");
  Show(p, pty, "after quit");
  if (record) {
    const struct rusage& ru = pty.Usage();
    // User and system time, seconds to milliseconds and microseconds to milliseconds: 0 s and
    // 4,500 us count as 4.5.
    double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                 static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    s.v["cpu_ms"].push_back(cpu);
    s.v["hwm_mib"].push_back(static_cast<double>(hwm) / 1024.0);
    s.v["minflt"].push_back(static_cast<double>(ru.ru_minflt));
    s.v["run_bytes"].push_back(static_cast<double>(pty.Bytes()));
  }
  return true;
}

bool KeyRun(const Program& p, Samples& s, bool record) {
  Pty pty;
  if (!StartAndFrame(p, pty, s, record)) return false;
  for (const Step& step : p.keyRun)
    if (!RunStep(p, pty, step, s, record)) return false;
  return true;  // killed by the destructor
}

std::vector<Program> MakePrograms(const std::string& filesDir, const std::vector<std::string>& names) {
  std::vector<Program> out;
  const Step tab{"Tab", "", nullptr};
  {
    Program k;
    k.name = "kelvor";
    k.path = fs::absolute(config.kelvor).string();
    k.argv = {"kelvor"};
    k.argv.insert(k.argv.end(), names.begin(), names.end());  // as a shell gives `kelvor *`
    k.env = PrivateEnv(k.name);
    k.cwd = filesDir;
    // The last of the 100 names in this cell means the grid is filled. The floor draws FILE100.TXT
    // in the same place: column 4 * 16 + 1, row 22.
    k.frame = CellIs(22, 65, names.back());
    // Walks from the grid to the menu, one entry right, back with "a", then through two Enters to
    // the name prompt. Each text has to appear before the next key goes out; otherwise a key could
    // land in the wrong place and the character would not be measured at the prompt.
    k.keyRun = {{kDown, "down", nullptr},
                {"Tab", "", Shows("Add selected file(s) to archive")},
                {kRight, "right", Shows("Extract files from selected archive")},
                {"a", "", Shows("Add selected file(s) to archive")},
                {"Enter", "", Shows("Add  Store  Return")},
                {"Enter", "", Shows("Enter archive name:")},
                {"k", "char", nullptr}};
    k.quit = {{"Tab", "", Shows("Add selected file(s) to archive")},
              {"q", "", Shows("Quit KELVOR")},
              {"Enter", "", nullptr}};
    out.push_back(k);
    // A variant differs only in name, binary and home; argv[0] stays "kelvor". Samples are filed
    // by name, so each variant needs a name of its own.
    for (const auto& [name, path] : config.variants) {
      Program v = k;
      v.name = name;
      v.path = fs::absolute(path).string();
      v.env = PrivateEnv(name);
      out.push_back(v);
    }
  }
  {
    Program f;
    f.name = "floor";
    f.path = fs::absolute(config.floorBin).string();
    f.argv = {"floor"};
    f.env = PrivateEnv(f.name);
    f.cwd = filesDir;
    // This is the last text in the floor's frame, so once it shows, the rows above have been
    // drawn.
    f.frame = CellIs(25, 1, "floor ready");
    // Seven keys, as many as KELVOR gets. The floor answers all of them with the same two strings,
    // so there is no text to wait for.
    f.keyRun = {{kDown, "down", nullptr}, tab, {kRight, "right", nullptr}, {"a", "", nullptr},
                {"Enter", "", nullptr},    {"Enter", "", nullptr},  {"k", "char", nullptr}};
    f.quit = {{"q", "", nullptr}};
    out.push_back(f);
    // The two floors the start-up is held to: linked whole, and without a
    // C library; same frame, same keys. And the first as a static PIE, to
    // show what KELVOR's randomised addresses cost.
    auto floorLike = [&](const char* name, const std::string& bin) {
      Program p = f;
      p.name = name;
      p.path = fs::absolute(bin).string();
      p.argv = {name};
      p.env = PrivateEnv(p.name);
      out.push_back(p);
    };
    floorLike("floor-static", config.floorStaticBin);
    floorLike("floor-static-pie", config.floorStaticPieBin);
    if (!config.floorNolibcBin.empty()) {
      floorLike("floor-nolibc", config.floorNolibcBin);
    } else {
      std::fprintf(stderr, "pty_bench: no floor without a C library on this machine: left out\n");
    }
  }
  if (std::string nnn = FindOnPath("nnn"); !nnn.empty()) {
    Program n;
    n.name = "nnn";
    n.path = nnn;
    n.argv = {"nnn"};
    n.env = PrivateEnv(n.name);
    n.cwd = filesDir;
    // The counter includes the number of files, so this check holds only for a folder of 100.
    n.frame = Shows("1/100");
    n.keyRun = {{kDown, "down", nullptr}, {"/", "", nullptr}, {"k", "char", nullptr}};
    n.quit = {{"q", "", nullptr}};
    n.note = "no menu bar: Right not measured; the prompt is its filter ('/' then a character)";
    out.push_back(n);
  } else {
    std::fprintf(stderr, "pty_bench: nnn not installed (apt-get install nnn): left out\n");
  }
  if (std::string mc = FindOnPath("mc"); !mc.empty()) {
    Program m;
    m.name = "mc";
    m.path = mc;
    // Without --nosubshell mc would start a shell beside itself, and that start would show in its
    // figures.
    m.argv = {"mc", "--nosubshell", "--nomouse"};
    m.env = PrivateEnv(m.name);
    m.cwd = filesDir;
    // Needs both the key bar on the bottom row and the first file in a panel, since either alone
    // could appear in a half-drawn frame.
    m.frame = [first = names.front()](const Pty& p) {
      return p.Row(kRows).find("Quit") != std::string::npos && p.Contains(first);
    };
    m.keyRun = {{kDown, "down", nullptr},
                {"k", "char", nullptr},
                {kF9, "", nullptr},
                {kRight, "right", nullptr}};
    m.quit = {{kF10, "", nullptr}, {"Enter", "", nullptr}};
    m.note = "the typed character goes to its command line; Right is F9 then Right";
    out.push_back(m);
  } else {
    std::fprintf(stderr, "pty_bench: mc not installed (apt-get install mc): left out\n");
  }
  // Filters after the list is built, so notices about programs not installed appear even for ones
  // that were not asked for. Ratios against a program dropped here print as a dash.
  if (!config.only.empty())
    std::erase_if(out, [](const Program& p) {
      return std::find(config.only.begin(), config.only.end(), p.name) == config.only.end();
    });
  return out;
}

struct Figure {
  const char* key;
  const char* label;
  int decimals;
};

// The rows of both result tables, in this order. A key that no run records does not fail but
// prints dashes. exec_ms, execve_ms and user_ms are recorded as well but not listed here.
const Figure kFigures[] = {
    {"startup_ms", "start-up to first frame, ms", 2},
    {"frame_bytes", "first frame, bytes", 0},
    {"down_bytes", "Down in the grid/list, bytes", 0},
    {"down_ms", "Down in the grid/list, ms", 3},
    {"right_bytes", "Right in the menu bar, bytes", 0},
    {"right_ms", "Right in the menu bar, ms", 3},
    {"char_bytes", "character at a prompt, bytes", 0},
    {"char_ms", "character at a prompt, ms", 3},
    {"cpu_ms", "whole run CPU (user+sys), ms", 2},
    {"hwm_mib", "whole run VmHWM, MiB", 2},
    {"minflt", "whole run minor page faults", 0},
    {"run_bytes", "whole run, bytes", 0},
};

void PrintMachine() {
  struct utsname u;
  uname(&u);
  std::string cpu = CommandOutput("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-");
  while (!cpu.empty() && cpu.front() == ' ') cpu.erase(0, 1);
  std::printf("machine: %ld CPUs, %s, %s %s\n", sysconf(_SC_NPROCESSORS_ONLN), cpu.c_str(),
              u.sysname, u.release);
}

void MainBench() {
  std::string filesDir = tempRoot + "/files";
  // The count is tied to the first-frame checks: KELVOR's last grid cell and nnn's "1/100" both
  // assume 100 files.
  std::vector<std::string> names = MakeFiles(filesDir, 100, "FILE%03d.TXT", true);
  std::vector<Program> programs = MakePrograms(filesDir, names);
  std::map<std::string, Samples> samples;

  std::printf("## Terminal: %d runs, quiet %.0f ms, 100 files, %dx%d, TERM=xterm-256color, "
              "LANG=C.UTF-8\n\n",
              config.runs, config.quietMs, kCols, kRows);
  for (const Program& p : programs) {
    std::string version;
    if (p.name == "nnn") version = " " + CommandOutput(p.path + " -V 2>/dev/null");
    if (p.name == "mc") version = " " + CommandOutput(p.path + " --version 2>/dev/null | head -1");
    std::printf("- %s: %s%s%s%s\n", p.name.c_str(), p.path.c_str(), version.c_str(),
                p.note.empty() ? "" : "; ", p.note.c_str());
  }
  std::printf("\n");
  std::fflush(stdout);

  // One round unrecorded: caches warm, private homes set up.
  for (int round = -1; round < config.runs; ++round) {
    Progress("terminal", round, config.runs);
    bool record = round >= 0;
    // All programs take their turn within a round, so a slow drift of the machine touches them
    // alike. A failure ends the bench through std::exit, which still runs the clean-up registered
    // in main.
    for (const Program& p : programs)
      if (!WholeRun(p, samples[p.name], record)) std::exit(1);
    for (const Program& p : programs)
      if (!KeyRun(p, samples[p.name], record)) std::exit(1);
    config.show = false;  // screens of the warm-up round only
  }

  // Gives NaN for a program that did not run, so the tables need no special case for a missing
  // peer.
  auto median = [&](const std::string& prog, const char* key) {
    auto it = samples.find(prog);
    if (it == samples.end()) return static_cast<double>(NAN);
    return Summarize(it->second.v[key]).median;
  };
  std::printf("| figure | program | median | p10 | p90 | min | max | n | x floor | x nnn | x mc |\n");
  std::printf("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
  for (const Figure& f : kFigures) {
    for (const Program& p : programs) {
      Summary s = Summarize(samples[p.name].v[f.key]);
      auto ratio = [&](const char* other) { return Fmt(s.median / median(other, f.key), 2); };
      std::printf("| %s | %s | %s | %s | %s | %s | %s | %zu | %s | %s | %s |\n", f.label,
                  p.name.c_str(), Fmt(s.median, f.decimals).c_str(), Fmt(s.p10, f.decimals).c_str(),
                  Fmt(s.p90, f.decimals).c_str(), Fmt(s.min, f.decimals).c_str(),
                  Fmt(s.max, f.decimals).c_str(), s.n, ratio("floor").c_str(),
                  ratio("nnn").c_str(), ratio("mc").c_str());
    }
  }

  // The same medians side by side, with KELVOR's ratios.
  std::printf("\n| figure (medians) |");
  for (const Program& p : programs) std::printf(" %s |", p.name.c_str());
  std::printf(" kelvor / floor | kelvor / floor-static | kelvor / floor-static-pie |"
              " kelvor / floor-nolibc | kelvor / nnn | kelvor / mc |\n|---|");
  // One column per program plus the six ratios named in the header above; adding a ratio means
  // changing this number too.
  for (size_t i = 0; i < programs.size() + 6; ++i) std::printf("--:|");
  std::printf("\n");
  for (const Figure& f : kFigures) {
    std::printf("| %s |", f.label);
    for (const Program& p : programs) std::printf(" %s |", Fmt(median(p.name, f.key), f.decimals).c_str());
    double k = median("kelvor", f.key);
    std::printf(" %s | %s | %s | %s | %s | %s |\n", Fmt(k / median("floor", f.key), 2).c_str(),
                Fmt(k / median("floor-static", f.key), 2).c_str(),
                Fmt(k / median("floor-static-pie", f.key), 2).c_str(),
                Fmt(k / median("floor-nolibc", f.key), 2).c_str(),
                Fmt(k / median("nnn", f.key), 2).c_str(), Fmt(k / median("mc", f.key), 2).c_str());
  }

  // The targets, KELVOR against the floor and the peers.
  auto K = [&](const char* key) { return median("kelvor", key); };
  auto F = [&](const char* key) { return median("floor", key); };
  struct Target {
    std::string what;
    double value, limit;
    int decimals;
  };
  std::vector<Target> targets = {
      {"start-up <= 1.5 x floor (ratio)", K("startup_ms") / F("startup_ms"), 1.5, 2},
      {"start-up <= 0.6 x nnn (ratio)", K("startup_ms") / median("nnn", "startup_ms"), 0.6, 2},
      {"VmHWM <= 0.7 x nnn (ratio)", K("hwm_mib") / median("nnn", "hwm_mib"), 0.7, 2},
      {"first frame bytes <= floor's (ratio)", K("frame_bytes") / F("frame_bytes"), 1.0, 2},
      {"Down <= 64 bytes", K("down_bytes"), 64, 0},
      {"Right in the menu bar <= 96 bytes", K("right_bytes"), 96, 0},
      {"typed character <= 16 bytes", K("char_bytes"), 16, 0},
      {"Down latency <= 1.25 x floor (ratio)", K("down_ms") / F("down_ms"), 1.25, 2},
      {"Right latency <= 1.25 x floor (ratio)", K("right_ms") / F("right_ms"), 1.25, 2},
      {"character latency <= 1.25 x floor (ratio)", K("char_ms") / F("char_ms"), 1.25, 2},
      {"whole run CPU <= 1.5 x floor (ratio)", K("cpu_ms") / F("cpu_ms"), 1.5, 2},
      {"VmHWM <= 2.5 MiB", K("hwm_mib"), 2.5, 2},
  };
  std::printf("\n| target (KELVOR, medians) | measured | verdict |\n|---|--:|---|\n");
  // NaN is checked first, because comparing it with the limit is false and would read as MISSED.
  // The unrounded value is compared: 1.504 against 1.5 prints as 1.50 and is still MISSED.
  for (const Target& t : targets)
    std::printf("| %s | %s | %s |\n", t.what.c_str(), Fmt(t.value, t.decimals).c_str(),
                std::isnan(t.value) ? "not measured" : t.value <= t.limit ? "met" : "MISSED");
  std::printf("\n");
  std::fflush(stdout);
}

// KELVOR with 100, 10,000 and 100,000 names as arguments. The child is
// traced through its execve, so the kernel's copy of a huge argv is timed
// apart from what the program does after it; the floor with the same argv
// shows what is left that no program avoids (the loader, the first frame).
void ArgsBench() {
  const char* base = std::getenv("TMPDIR");
  // Lies outside tempRoot, so the exit handler leaves it in place and a later run finds its
  // 100,000 files ready.
  std::string dir = std::string(base && *base ? base : "/tmp") + "/kelvor-bench-100000-files";
  std::vector<std::string> names = MakeFiles(dir, 100000, "F%06d", false);
  const int counts[] = {100, 10000, 100000};
  struct Row {
    std::map<std::string, std::vector<double>> k, f;  // kelvor, floor
  };
  std::map<int, Row> rows;

  Program k, f;
  k.name = "kelvor";
  k.path = fs::absolute(config.kelvor).string();
  k.env = PrivateEnv("kelvor");
  k.cwd = dir;
  // names[99] is the 100th name, so the same cell marks a complete first page for all three
  // counts.
  k.frame = CellIs(22, 65, names[99]);
  f.name = "floor";
  f.path = fs::absolute(config.floorBin).string();
  f.env = PrivateEnv("floor");
  f.cwd = dir;
  f.frame = CellIs(25, 1, "floor ready");

  for (int round = -1; round < config.argRuns; ++round) {
    Progress("arguments", round, config.argRuns);
    for (int n : counts) {
      for (Program* p : {&k, &f}) {
        p->argv = {p->name};
        p->argv.insert(p->argv.end(), names.begin(), names.begin() + n);
        Samples s;
        Pty pty;
        // Records even in the warm-up round, but into a local Samples that is thrown away by the
        // continue below. In the other rounds each list holds exactly one value, hence the [0]
        // when copying.
        if (!StartAndFrame(*p, pty, s, true, true)) std::exit(1);
        // Read before Kill, as the figure disappears with the process.
        long hwm = pty.VmHwmKiB();
        pty.Kill();
        if (round < 0) continue;
        auto& into = p == &k ? rows[n].k : rows[n].f;
        for (const char* key : {"startup_ms", "execve_ms", "user_ms"}) into[key].push_back(s.v[key][0]);
        into["hwm_mib"].push_back(static_cast<double>(hwm) / 1024.0);
      }
    }
  }

  std::printf("## Arguments: KELVOR started with N names, execve traced (%d runs each; "
              "median [p10-p90])\n\n",
              config.argRuns);
  std::printf("| N | argv bytes | kelvor start-up ms | execve (kernel) ms | kelvor after execve ms | "
              "floor after execve ms | kelvor VmHWM MiB | floor VmHWM MiB |\n");
  std::printf("|--:|--:|--:|--:|--:|--:|--:|--:|\n");
  auto spread = [](const std::vector<double>& v, int d) {
    Summary s = Summarize(v);
    return Fmt(s.median, d) + " [" + Fmt(s.p10, d) + "-" + Fmt(s.p90, d) + "]";
  };
  for (int n : counts) {
    Row& r = rows[n];
    // 7 is "kelvor" with its terminating zero. Each name adds its length plus one: 100 names of 7
    // characters give 7 + 100 * 8 = 807. The pointer array is not included.
    size_t argvBytes = 7;
    for (int i = 0; i < n; ++i) argvBytes += names[static_cast<size_t>(i)].size() + 1;
    std::printf("| %d | %zu | %s | %s | %s | %s | %s | %s |\n", n, argvBytes,
                spread(r.k["startup_ms"], 2).c_str(), spread(r.k["execve_ms"], 2).c_str(),
                spread(r.k["user_ms"], 2).c_str(), spread(r.f["user_ms"], 2).c_str(),
                spread(r.k["hwm_mib"], 2).c_str(), spread(r.f["hwm_mib"], 2).c_str());
  }
  auto med = [&](int n, const char* key) { return Summarize(rows[n].k[key]).median; };
  // This ratio includes the kernel's copying of the arguments; the next one starts after execve
  // and shows only how the program itself copes with more names.
  double whole = med(100000, "startup_ms") / med(100, "startup_ms");
  double after = med(100000, "user_ms") / med(100, "user_ms");
  std::printf("\n| target | measured | verdict |\n|---|--:|---|\n");
  std::printf("| 100,000 args <= 2 x 100 args, whole start-up (ratio) | %s | %s |\n",
              Fmt(whole, 2).c_str(), whole <= 2 ? "met" : "MISSED");
  std::printf("| 100,000 args <= 2 x 100 args, after execve (ratio) | %s | %s |\n\n",
              Fmt(after, 2).c_str(), after <= 2 ? "met" : "MISSED");
  std::fflush(stdout);
}

void Usage() {
  std::fprintf(stderr,
               "usage: pty_bench [--runs N] [--arg-runs N] [--quiet MS] [--only a,b] [--show]\n"
               "                 [--no-args] [--args-only] [--kelvor PATH] [--floor PATH]\n"
               "                 [--floor-static PATH] [--floor-static-pie PATH] [--floor-nolibc PATH]\n"
               "                 [--variant NAME=PATH]...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option.
    // Usage does not return, so argv is not read beyond its end.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    // At least one round, so that there are samples to summarize; text that is not a number counts
    // as 0 and becomes 1.
    if (a == "--runs") config.runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--arg-runs") config.argRuns = std::max(1, std::atoi(value().c_str()));
    else if (a == "--quiet") config.quietMs = std::atof(value().c_str());
    else if (a == "--show") config.show = true;
    else if (a == "--no-args") config.argsBench = false;
    else if (a == "--args-only") config.mainBench = false;
    else if (a == "--kelvor") config.kelvor = value();
    else if (a == "--floor") config.floorBin = value();
    else if (a == "--floor-static") config.floorStaticBin = value();
    else if (a == "--floor-static-pie") config.floorStaticPieBin = value();
    else if (a == "--floor-nolibc") config.floorNolibcBin = value();
    else if (a == "--variant") {
      std::string v = value();
      size_t eq = v.find('=');
      // The name must not be empty. The split is at the first '=', so the path may contain more of
      // them.
      if (eq == std::string::npos || eq == 0) Usage();
      config.variants.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    }
    else if (a == "--only") {
      // Repeated --only options add up. Names are compared exactly, without trimming blanks.
      std::stringstream list(value());
      std::string name;
      while (std::getline(list, name, ',')) config.only.push_back(name);
    } else Usage();
  }
  // A write to a closed pipe now fails with an error instead of ending the bench before its
  // clean-up. An ignored signal stays ignored across execve, so the measured programs start with
  // this setting too.
  signal(SIGPIPE, SIG_IGN);
  const char* base = std::getenv("TMPDIR");
  tempRoot = std::string(base && *base ? base : "/tmp") + "/kelvor-pty-bench-XXXXXX";
  // mkdtemp replaces the X's in the string's own buffer; the length does not change, so tempRoot
  // then holds the real path.
  if (!mkdtemp(tempRoot.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  // Also when a run fails and ends the bench early.
  std::atexit([] {
    // The error_code form does not throw on a file system error, which would be fatal in an exit
    // handler. tempRoot was constructed before this handler was registered, so it still exists
    // when the handler runs.
    std::error_code ec;
    fs::remove_all(tempRoot, ec);
  });
  PrintMachine();
  std::printf("\n");
  if (config.mainBench) MainBench();
  if (config.argsBench) ArgsBench();
  return 0;
}
