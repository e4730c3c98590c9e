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
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/exitsignal.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/render.h"
#include "platform/signals.h"
#include "platform/terminfo.h"
#include "screen/layout.h"
#include "screen/textscreen.h"

// Under AddressSanitizer its own fault handlers report; GCC tells it with
// __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KELVOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVOR_ASAN 1
#endif
#endif

namespace platform {

namespace {

// A signal the driver took over, and the action it had before.
struct TakenSignal {
  int sig;
  struct sigaction before;
};

// The one terminal of the run, program-wide: everything the driver knows
// of it, and what the signal handlers note for the key wait.
// ResetTerminalState puts it back to "none open".
struct TerminalState {
  int fd = -1;                // read and written; -1 while none is open
  bool ownsFd = false;        // opened here (/dev/tty), so closed here
  struct termios savedModes;  // its modes before raw mode, put back at the end
  bool raw = false;           // raw mode is on
  TerminalTraits traits;      // what it can do, read at the open
  bool tooSmall = false;      // the notice stands in place of the screen
  int rows = screen::kRows;   // its rows; on 24 the title row is left out
  bool clearFirst = false;    // its contents are stale: clear them all first
  FrontBuffer front;          // what it shows
  KeyDecoder decoder;         // bytes typed on their way to KeyCodes
  long long lastInputMs = 0;  // when bytes last came, for a lone ESC
  std::string frame;          // the bytes of one frame, kept for the next
  std::string head;           // bytes that go first in the next frame's write
  TakenSignal taken[16];      // the signals taken over, in order
  int takenCount = 0;
  // Written by the signal handlers.
  int signalPipe[2] = {-1, -1};            // wakes the key wait
  volatile sig_atomic_t suspendNoted = 0;
  volatile sig_atomic_t resizeNoted = 0;
  volatile sig_atomic_t rawForHandler = 0;  // raw mode is on, for the emergency restore
};
TerminalState Terminal;

void ResetTerminalState() {
  Terminal = TerminalState{};
  ForgetExitSignal();
}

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
    Terminal.suspendNoted = 1;
  else if (sig == SIGWINCH)
    Terminal.resizeNoted = 1;
  else
    NoteExitSignal(128 + sig);
  if (Terminal.signalPipe[1] >= 0) {
    char b = 0;
    ssize_t ignored = write(Terminal.signalPipe[1], &b, 1);
    (void)ignored;
  }
  errno = saved;
}

#if !defined(KELVOR_ASAN)
// A fatal fault: put the terminal back, then die of the same signal.
void EmergencyRestore(int sig) {
  if (Terminal.rawForHandler) {
    Terminal.rawForHandler = 0;
    tcsetattr(Terminal.fd, TCSANOW, &Terminal.savedModes);
    ssize_t ignored = write(Terminal.fd, kRestoreBytes, sizeof kRestoreBytes - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}
#endif

// Sets a signal's action for the run, keeping the one it had.
void TakeSignal(int sig, void (*handler)(int), int flags) {
  TakenSignal& slot = Terminal.taken[Terminal.takenCount++];
  slot.sig = sig;
  SetSignalAction(sig, handler, flags, &slot.before);
}

void GiveBackSignals() {
  while (Terminal.takenCount > 0) {
    const TakenSignal& slot = Terminal.taken[--Terminal.takenCount];
    sigaction(slot.sig, &slot.before, nullptr);
  }
}

bool EnterRawMode() {
  struct termios raw = Terminal.savedModes;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // we send CR and LF ourselves
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(Terminal.fd, TCSANOW, &raw) != 0) return false;
  Terminal.raw = true;
  Terminal.rawForHandler = 1;
  return true;
}

void LeaveRawMode() {
  if (!Terminal.raw) return;
  Terminal.rawForHandler = 0;
  tcsetattr(Terminal.fd, TCSANOW, &Terminal.savedModes);
  Terminal.raw = false;
}

bool ReadSize(int& rows, int& columns) {
  struct winsize ws;
  if (ioctl(Terminal.fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  columns = ws.ws_col;
  return true;
}

// The fewest rows that show the screen: on 24 the title row is left out.

void CheckSize() {
  int rows = 0, columns = 0;
  bool known = ReadSize(rows, columns);
  Terminal.tooSmall = known && !screen::ShowsScreen(rows, columns);
  Terminal.rows = known ? rows : screen::kRows;
  Terminal.traits.firstRow = screen::RowsLeftOut(Terminal.rows);
  // Whatever the terminal did with its contents (a reflow, a copy left
  // outside the screen), they go, and the next frame draws all.
  Terminal.clearFirst = true;
  InvalidateFront(Terminal.front);
}

// Sends one frame: the model's changes, or the notice of a terminal too
// small to show it.
void DrawModel() {
  std::string& frame = Terminal.frame;
  // The scroll of the open goes in the first frame's write, so the frame
  // comes in one write.
  frame.swap(Terminal.head);
  Terminal.head.clear();
  const bool standing = Terminal.tooSmall && Terminal.front.valid;  // the notice is shown
  if (!standing && (Terminal.clearFirst || Terminal.tooSmall)) frame += kClearAll;
  Terminal.clearFirst = false;
  if (Terminal.tooSmall && !standing) {
    frame += "KELVOR needs a terminal of at least 80x24.";
    Terminal.front.valid = true;
  } else if (!Terminal.tooSmall) {
    RenderFrame(screen::Screen, Terminal.front, Terminal.traits, frame);
  }
  if (frame.empty()) return;
  // What the terminal shows is no longer known: the next frame draws all.
  if (!WriteAll(Terminal.fd, frame.data(), frame.size())) InvalidateFront(Terminal.front);
}

// Sounds the bell count times: 0x07 on standard output, or on the
// terminal when standard output is not one.
void RingBells(int count) {
  char bells[64];
  std::memset(bells, '\a', sizeof bells);
  const bool onTerminal = Terminal.fd >= 0 && !isatty(STDOUT_FILENO);
  while (count > 0) {
    size_t n = count < static_cast<int>(sizeof bells) ? static_cast<size_t>(count) : sizeof bells;
    WriteAll(onTerminal ? Terminal.fd : STDOUT_FILENO, bells, n);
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
    if (Terminal.tooSmall)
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
    struct pollfd pfd = {Terminal.fd, POLLIN, 0};
    int ready = poll(&pfd, 1, 0);
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return true;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL) && !(pfd.revents & POLLIN)) return false;
    ssize_t n = read(Terminal.fd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    QueueCodes(codes, DecodeKeys(Terminal.decoder, bytes, static_cast<int>(n), codes));
    Terminal.lastInputMs = NowMs();
    if (n < static_cast<ssize_t>(sizeof bytes)) return true;
  }
}

void FlushPendingKeys() {
  uint16_t codes[64];
  QueueCodes(codes, FlushKeys(Terminal.decoder, codes));
}

void Suspend() {
  Terminal.suspendNoted = 0;
  HandOverTerminal();
  WriteAll(Terminal.fd, kRestoreBytes, sizeof kRestoreBytes - 1);
  SetSignalAction(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  // Continued: take the terminal back and draw everything again.
  SetSignalAction(SIGTSTP, NoteSignal, 0);
  EnterRawMode();
  CheckSize();
  InvalidateFront(Terminal.front);
}

// Undoes what an open did, writing nothing to the terminal: the signals
// given back, the pipe closed, the terminal closed when opened here.
void ForgetTerminal() {
  GiveBackSignals();
  for (int fd : Terminal.signalPipe)
    if (fd >= 0) close(fd);
  if (Terminal.ownsFd && Terminal.fd >= 0) close(Terminal.fd);
  ResetTerminalState();
}

// Undoes the open so far, with the message (and the cause) for the user;
// returns false for the caller to pass on.
bool FailToOpen(char* message, size_t size, const char* text, int err) {
  if (err != 0)
    std::snprintf(message, size, "%s: %s\n", text, std::strerror(err));
  else
    std::snprintf(message, size, "%s\n", text);
  ForgetTerminal();
  return false;
}

const char kNoTerminal[] = "KELVOR needs a terminal, and this run has none.";

void FillKeyQueue(bool wait);

}  // namespace

bool OpenTerminal(int fd, char* message, size_t size) {
  // The description is read before anything stays open (its file takes a
  // descriptor for a moment); a refusal is told after the checks that
  // come first.
  char refusal[256];
  bool described = ReadTerminalTraits(Terminal.traits, refusal, sizeof refusal);
  Terminal.ownsFd = fd == kControllingTerminal;
  Terminal.fd = Terminal.ownsFd ? open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : fd;
  // Without a controlling terminal the open fails with ENXIO; anything
  // else (no descriptor left, no permission) is told as it is.
  if (Terminal.fd < 0)
    return errno == ENXIO ? FailToOpen(message, size, kNoTerminal, 0)
                          : FailToOpen(message, size, "KELVOR can't open the terminal /dev/tty", errno);
  if (tcgetattr(Terminal.fd, &Terminal.savedModes) != 0)
    return errno == ENOTTY ? FailToOpen(message, size, kNoTerminal, 0)
                           : FailToOpen(message, size, "KELVOR can't read the terminal's modes", errno);
  int rows = 0, columns = 0;
  if (ReadSize(rows, columns) && !screen::ShowsScreen(rows, columns)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The terminal has %d columns and %d rows;\n"
                  "KELVOR needs at least %d columns and %d rows.",
                  columns, rows, screen::kColumns, screen::kFewestRows);
    return FailToOpen(message, size, text, 0);
  }
  Terminal.rows = rows > 0 ? rows : screen::kRows;
  if (!described) return FailToOpen(message, size, refusal, 0);
  Terminal.traits.firstRow = screen::RowsLeftOut(Terminal.rows);
  Terminal.decoder.charset = Terminal.traits.charset;
  // Names decode, and typed text encodes, in the set the terminal shows.
  text::CharsetInUse = Terminal.traits.charset;

#if defined(__linux__)
  // One call for the pipe and its flags; elsewhere pipe2 may be missing.
  const bool piped = pipe2(Terminal.signalPipe, O_NONBLOCK | O_CLOEXEC) == 0;
#else
  const bool piped = pipe(Terminal.signalPipe) == 0;
  if (piped)
    for (int end : Terminal.signalPipe) {
      fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
      fcntl(end, F_SETFD, FD_CLOEXEC);
    }
#endif
  if (!piped) {
    int err = errno;
    Terminal.signalPipe[0] = Terminal.signalPipe[1] = -1;
    return FailToOpen(message, size, "KELVOR can't make the pipe that wakes it on a signal", err);
  }
  TakeSignal(SIGINT, NoteSignal, 0);
  TakeSignal(SIGTERM, NoteSignal, 0);
  TakeSignal(SIGHUP, NoteSignal, 0);
  TakeSignal(SIGQUIT, NoteSignal, 0);
  TakeSignal(SIGTSTP, NoteSignal, 0);
  TakeSignal(SIGWINCH, NoteSignal, SA_RESTART);
  TakeSignal(SIGPIPE, SIG_IGN, 0);
  // Past a file size limit a write fails and is told, instead of the run
  // dying with a partial copy left.
  TakeSignal(SIGXFSZ, SIG_IGN, 0);
#if !defined(KELVOR_ASAN)
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) TakeSignal(sig, EmergencyRestore, SA_RESETHAND);
#endif
  if (!EnterRawMode())
    return FailToOpen(message, size, "KELVOR can't put the terminal in raw mode", errno);
  ResetKeyDecoder(Terminal.decoder);
  screen::InstallKeyboard(FillKeyQueue);
  InvalidateFront(Terminal.front);
  // The earlier contents scroll up out of view rather than being erased;
  // the bytes go with the first frame.
  std::string& scroll = Terminal.head;
  scroll = "\x1b[0m\x1b[";
  scroll += std::to_string(Terminal.rows);
  scroll += "H";
  scroll.append(static_cast<size_t>(Terminal.rows), '\n');
  return true;
}

void CloseTerminal() {
  RestoreTerminal();
  screen::InstallKeyboard(nullptr);
  ForgetTerminal();
}

void HandlePendingSignals() {
  // The pipe only holds bytes once a flag is set.
  if (!PendingExitSignal() && !Terminal.suspendNoted && !Terminal.resizeNoted) return;
  if (Terminal.signalPipe[0] >= 0) {
    char drain[64];
    while (read(Terminal.signalPipe[0], drain, sizeof drain) > 0) {
    }
  }
  if (PendingExitSignal()) std::exit(PendingExitSignal());
  if (Terminal.suspendNoted && Terminal.fd >= 0) Suspend();
  if (Terminal.resizeNoted) {
    Terminal.resizeNoted = 0;
    CheckSize();
  }
}

namespace {

// Queues the codes of bytes already waiting on the terminal, without
// blocking.
void PollKeys() {
  if (Terminal.fd < 0 || !Terminal.raw) return;
  HandlePendingSignals();
  if (!ReadWaiting()) std::exit(128 + SIGHUP);
  if (KeyDecoderPending(Terminal.decoder) && NowMs() - Terminal.lastInputMs >= kEscWaitMs)
    FlushPendingKeys();
}

// Draws the model, then blocks until at least one key code is queued.
void WaitForKeys() {
  for (;;) {
    PollKeys();
    if (screen::QueuedCodes() > 0) return;
    DrawModel();
    struct pollfd fds[2] = {{Terminal.fd, POLLIN, 0}, {Terminal.signalPipe[0], POLLIN, 0}};
    int timeout = KeyDecoderPending(Terminal.decoder) ? kEscWaitMs : -1;
    int ready = poll(fds, Terminal.signalPipe[0] >= 0 ? 2 : 1, timeout);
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
  if (Terminal.fd < 0 || !Terminal.raw) return;
  SendBells();
  if (!Terminal.tooSmall) {
    DrawModel();
    // Messages that follow come in the screen's current colours.
    std::string tail;
    AppendAttr((screen::Screen.background << 4) | screen::Screen.foreground, Terminal.traits, tail);
    WriteAll(Terminal.fd, tail.data(), tail.size());
  }
  LeaveRawMode();
}

void RestoreTerminal() {
  if (Terminal.fd < 0) return;
  SendBells();
  if (PendingExitSignal()) {
    // Ended by a signal: the closing message comes in the terminal's own
    // colours, and below the screen when that still stands.
    std::string end = kResetColours;
    if (Terminal.raw) end += "\x1b[" + std::to_string(Terminal.rows) + "H";
    WriteAll(Terminal.fd, end.data(), end.size());
    LeaveRawMode();
  }
  HandOverTerminal();
  WriteAll(Terminal.fd, kDefaultCursor, sizeof kDefaultCursor - 1);
}

void ResetTerminalColours() {
  if (Terminal.fd < 0) return;
  WriteAll(Terminal.fd, kResetColours, sizeof kResetColours - 1);
}

}  // namespace platform
