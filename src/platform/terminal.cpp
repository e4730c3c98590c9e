// The terminal driver. Raw mode keeps ISIG, so Ctrl-C and Ctrl-Z arrive as
// signals; the handlers only note them and wake the key wait through a
// self-pipe, and the wait acts on them outside the handler.
#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/keys.h"
#include "platform/render.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "platform/terminfo.h"
#include "screen/textscreen.h"

namespace platform {

namespace {

int TtyFd = -1;
struct termios SavedModes;
bool RawMode = false;
TerminalTraits Traits;  // what the terminal can do, read at the open
bool TooSmall = false;
// The terminal's size; on 24 rows the title row is left out.
int TerminalRows = screen::kRows;
bool ClearFirst = false;  // the terminal's contents are stale: clear them all first
FrontBuffer Front;
KeyDecoder Decoder;
long long LastInputMs = 0;
std::string FrameBytes;

int SignalPipe[2] = {-1, -1};
volatile sig_atomic_t GotTerminate = 0;  // the terminating signal's number
volatile sig_atomic_t GotSuspend = 0;
volatile sig_atomic_t GotResize = 0;
volatile sig_atomic_t RawFlag = 0;       // raw mode is on, for the emergency restore

// What the emergency restore writes: normal colours, default and visible cursor.
const char kResetColours[] = "\x1b[0m";
const char kDefaultCursor[] = "\x1b[0 q\x1b[?25h";  // default shape, visible
const char kRestoreBytes[] = "\x1b[0m\x1b[0 q\x1b[?25h";  // both, for the signal handler
const char kClearAll[] = "\x1b[0m\x1b[H\x1b[2J";  // in the terminal's own colours

long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void NoteSignal(int sig) {
  int saved = errno;
  if (sig == SIGTSTP)
    GotSuspend = 1;
  else if (sig == SIGWINCH)
    GotResize = 1;
  else if (GotTerminate == 0)
    GotTerminate = sig;
  if (SignalPipe[1] >= 0) {
    char b = 0;
    ssize_t ignored = write(SignalPipe[1], &b, 1);
    (void)ignored;
  }
  errno = saved;
}

#if !defined(__SANITIZE_ADDRESS__)
// A fatal fault: put the terminal back, then die of the same signal.
void EmergencyRestore(int sig) {
  if (RawFlag) {
    RawFlag = 0;
    tcsetattr(TtyFd, TCSANOW, &SavedModes);
    ssize_t ignored = write(TtyFd, kRestoreBytes, sizeof kRestoreBytes - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}
#endif

bool EnterRawMode() {
  struct termios raw = SavedModes;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // we send CR and LF ourselves
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(TtyFd, TCSANOW, &raw) != 0) return false;
  RawMode = true;
  RawFlag = 1;
  return true;
}

void LeaveRawMode() {
  if (!RawMode) return;
  RawFlag = 0;
  tcsetattr(TtyFd, TCSANOW, &SavedModes);
  RawMode = false;
}

bool ReadSize(int& rows, int& columns) {
  struct winsize ws;
  if (ioctl(TtyFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  columns = ws.ws_col;
  return true;
}

// The fewest rows that show the screen: on 24 the title row is left out.
constexpr int kMinRows = screen::kRows - 1;

void CheckSize() {
  int rows = 0, columns = 0;
  bool known = ReadSize(rows, columns);
  TooSmall = known && (rows < kMinRows || columns < screen::kColumns);
  TerminalRows = known ? rows : screen::kRows;
  Traits.firstRow = TerminalRows == kMinRows ? 1 : 0;
  // Whatever the terminal did with its contents (a reflow, a copy left
  // outside the screen), they go, and the next frame draws all.
  ClearFirst = true;
  InvalidateFront(Front);
}

// Sends one frame: the model's changes, or the notice of a terminal too
// small to show it.
void DrawModel() {
  FrameBytes.clear();
  if (ClearFirst) FrameBytes = kClearAll;
  ClearFirst = false;
  if (TooSmall) {
    if (Front.valid) return;
    FrameBytes = kClearAll;
    FrameBytes += "KELVOR needs a terminal of at least 80x24.";
    Front.valid = true;
  } else {
    RenderFrame(screen::Screen, Front, Traits, FrameBytes);
  }
  // What the terminal shows is no longer known: the next frame draws all.
  if (!WriteAll(TtyFd, FrameBytes.data(), FrameBytes.size())) InvalidateFront(Front);
}

// Sounds the bell count times: 0x07 on standard output, or on the
// terminal when standard output is not one.
void RingBells(int count) {
  char bells[64];
  std::memset(bells, '\a', sizeof bells);
  const bool onTerminal = TtyFd >= 0 && !isatty(STDOUT_FILENO);
  while (count > 0) {
    size_t n = count < static_cast<int>(sizeof bells) ? static_cast<size_t>(count) : sizeof bells;
    WriteAll(onTerminal ? TtyFd : STDOUT_FILENO, bells, n);
    count -= static_cast<int>(n);
  }
}

// The bells the model rang since the last look, in the order they came
// with the frames: before the next one.
void SendBells() { RingBells(screen::TakeBells()); }

// Keys typed while the notice hides the screen were typed blind: each is
// dropped with a bell, never acted on.
void QueueCodes(const uint16_t* codes, int count) {
  for (int i = 0; i < count; i++) {
    if (TooSmall)
      RingBells(1);
    else
      screen::QueueKey(codes[i]);
  }
}

// Reads what is waiting; returns false when the terminal has gone away.
bool ReadWaiting() {
  unsigned char bytes[4096];
  uint16_t codes[sizeof bytes + 1];  // a held sequence cut short adds one
  for (;;) {
    struct pollfd pfd = {TtyFd, POLLIN, 0};
    int ready = poll(&pfd, 1, 0);
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return true;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL) && !(pfd.revents & POLLIN)) return false;
    ssize_t n = read(TtyFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    QueueCodes(codes, DecodeKeys(Decoder, bytes, static_cast<int>(n), codes));
    LastInputMs = NowMs();
    if (n < static_cast<ssize_t>(sizeof bytes)) return true;
  }
}

void FlushPendingKeys() {
  uint16_t codes[64];
  QueueCodes(codes, FlushKeys(Decoder, codes));
}

void Suspend() {
  GotSuspend = 0;
  HandOverTerminal();
  WriteAll(TtyFd, kRestoreBytes, sizeof kRestoreBytes - 1);
  SetSignalAction(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  // Continued: take the terminal back and draw everything again.
  SetSignalAction(SIGTSTP, NoteSignal, 0);
  EnterRawMode();
  CheckSize();
  InvalidateFront(Front);
}

void RestoreAtExit() { RestoreTerminal(); }

// Closes what OpenTerminal opened, with the message (and the cause) for
// the user; returns false for the caller to pass on.
bool FailToOpen(char* message, size_t size, const char* text, int err) {
  if (err != 0)
    std::snprintf(message, size, "%s: %s\n", text, std::strerror(err));
  else
    std::snprintf(message, size, "%s\n", text);
  for (int& fd : SignalPipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (TtyFd >= 0) close(TtyFd);
  TtyFd = -1;
  return false;
}

const char kNoTerminal[] = "KELVOR needs a terminal, and this run has none.";

void FillKeyQueue(bool wait);

}  // namespace

bool OpenTerminal(char* message, size_t size) {
  // The description is read before anything stays open (its file takes a
  // descriptor for a moment); a refusal is told after the checks that
  // come first.
  char refusal[256];
  bool described = ReadTerminalTraits(Traits, refusal, sizeof refusal);
  TtyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Without a controlling terminal the open fails with ENXIO; anything
  // else (no descriptor left, no permission) is told as it is.
  if (TtyFd < 0)
    return errno == ENXIO ? FailToOpen(message, size, kNoTerminal, 0)
                          : FailToOpen(message, size, "KELVOR can't open the terminal /dev/tty", errno);
  if (tcgetattr(TtyFd, &SavedModes) != 0)
    return errno == ENOTTY ? FailToOpen(message, size, kNoTerminal, 0)
                           : FailToOpen(message, size, "KELVOR can't read the terminal's modes", errno);
  int rows = 0, columns = 0;
  if (ReadSize(rows, columns) && (rows < kMinRows || columns < screen::kColumns)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The terminal has %d columns and %d rows;\n"
                  "KELVOR needs at least %d columns and %d rows.",
                  columns, rows, screen::kColumns, kMinRows);
    return FailToOpen(message, size, text, 0);
  }
  TerminalRows = rows > 0 ? rows : screen::kRows;
  if (!described) return FailToOpen(message, size, refusal, 0);
  Traits.firstRow = TerminalRows == kMinRows ? 1 : 0;
  Decoder.charset = Traits.charset;
  // Names decode, and typed text encodes, in the set the terminal shows.
  text::CharsetInUse = Traits.charset;

  if (pipe(SignalPipe) != 0) {
    int err = errno;
    SignalPipe[0] = SignalPipe[1] = -1;
    return FailToOpen(message, size, "KELVOR can't make the pipe that wakes it on a signal", err);
  }
  for (int fd : SignalPipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  SetSignalAction(SIGINT, NoteSignal, 0);
  SetSignalAction(SIGTERM, NoteSignal, 0);
  SetSignalAction(SIGHUP, NoteSignal, 0);
  SetSignalAction(SIGQUIT, NoteSignal, 0);
  SetSignalAction(SIGTSTP, NoteSignal, 0);
  SetSignalAction(SIGWINCH, NoteSignal, SA_RESTART);
  SetSignalAction(SIGPIPE, SIG_IGN, 0);
  // Past a file size limit a write fails and is told, instead of the run
  // dying with a partial copy left.
  SetSignalAction(SIGXFSZ, SIG_IGN, 0);
#if !defined(__SANITIZE_ADDRESS__)
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    SetSignalAction(sig, EmergencyRestore, SA_RESETHAND);
#endif
  if (!EnterRawMode())
    return FailToOpen(message, size, "KELVOR can't put the terminal in raw mode", errno);
  std::atexit(RestoreAtExit);
  ResetKeyDecoder(Decoder);
  screen::InstallKeyboard(FillKeyQueue);
  InvalidateFront(Front);
  // The earlier contents scroll up out of view rather than being erased.
  std::string scroll = "\x1b[0m\x1b[";
  scroll += std::to_string(rows > 0 ? rows : screen::kRows);
  scroll += "H";
  scroll.append(static_cast<size_t>(rows > 0 ? rows : screen::kRows), '\n');
  WriteAll(TtyFd, scroll.data(), scroll.size());
  return true;
}

void HandlePendingSignals() {
  // The pipe only holds bytes once a flag is set.
  if (!GotTerminate && !GotSuspend && !GotResize) return;
  if (SignalPipe[0] >= 0) {
    char drain[64];
    while (read(SignalPipe[0], drain, sizeof drain) > 0) {
    }
  }
  if (GotTerminate) std::exit(128 + GotTerminate);
  if (GotSuspend && TtyFd >= 0) Suspend();
  if (GotResize) {
    GotResize = 0;
    CheckSize();
  }
}

int PendingExitSignal() { return GotTerminate ? 128 + GotTerminate : 0; }

namespace {

// Queues the codes of bytes already waiting on the terminal, without
// blocking.
void PollKeys() {
  if (TtyFd < 0 || !RawMode) return;
  HandlePendingSignals();
  if (!ReadWaiting()) std::exit(128 + SIGHUP);
  if (KeyDecoderPending(Decoder) && NowMs() - LastInputMs >= kEscWaitMs) FlushPendingKeys();
}

// Draws the model, then blocks until at least one key code is queued.
void WaitForKeys() {
  for (;;) {
    PollKeys();
    if (screen::QueuedCodes() > 0) return;
    DrawModel();
    struct pollfd fds[2] = {{TtyFd, POLLIN, 0}, {SignalPipe[0], POLLIN, 0}};
    int timeout = KeyDecoderPending(Decoder) ? kEscWaitMs : -1;
    int ready = poll(fds, SignalPipe[0] >= 0 ? 2 : 1, timeout);
    if (ready == 0) {
      FlushPendingKeys();
      if (screen::QueuedCodes() > 0) return;
    }
  }
}

// The screen's keyboard: the bells first, then the keys.
void FillKeyQueue(bool wait) {
  SendBells();
  if (wait)
    WaitForKeys();
  else
    PollKeys();
}

}  // namespace

void HandOverTerminal() {
  if (TtyFd < 0 || !RawMode) return;
  SendBells();
  if (!TooSmall) {
    DrawModel();
    // Messages that follow come in the screen's current colours.
    std::string tail;
    AppendAttr((screen::Screen.background << 4) | screen::Screen.foreground, Traits, tail);
    WriteAll(TtyFd, tail.data(), tail.size());
  }
  LeaveRawMode();
}

void RestoreTerminal() {
  if (TtyFd < 0) return;
  SendBells();
  if (GotTerminate) {
    // Ended by a signal: the closing message comes in the terminal's own
    // colours, and below the screen when that still stands.
    std::string end = kResetColours;
    if (RawMode) end += "\x1b[" + std::to_string(TerminalRows) + "H";
    WriteAll(TtyFd, end.data(), end.size());
    LeaveRawMode();
  }
  HandOverTerminal();
  WriteAll(TtyFd, kDefaultCursor, sizeof kDefaultCursor - 1);
}

void ResetTerminalColours() {
  if (TtyFd < 0) return;
  WriteAll(TtyFd, kResetColours, sizeof kResetColours - 1);
}

}  // namespace platform
