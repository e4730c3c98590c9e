// Real terminals for the end-to-end tests: tmux (and GNU screen inside it)
// read back through tmux's capture-pane, xterm under Xvfb read back from
// xwd screenshots. What is measured is what the terminal holds, not what
// kelvor sent.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

namespace realterm {

// ---- Programs ----

// The output (stdout and stderr together) and exit status of a program run
// to its end; status -1 if it could not be started or ran past the time.
struct RunResult {
  int status = -1;
  std::string output;
};
// env entries are "NAME=VALUE"; the program gets these and nothing else.
RunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int timeoutMs = 10000);

// A program left running: started in its own process group, stdout and
// stderr to logFile. Stop() sends SIGTERM, then SIGKILL, and reaps it.
class Background {
 public:
  Background() = default;
  ~Background() { Stop(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  // keepFd, if not -1, is handed to the program as descriptor 3.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& logFile, int keepFd = -1);
  bool Running();
  void Stop();

 private:
  pid_t pid_ = -1;
};

bool OnPath(const std::string& program);

// The environment the terminals start from: PATH, HOME (a scratch home,
// so no user's settings are read), LANG=C.UTF-8, SHELL=/bin/sh (tmux runs
// commands with it), TMPDIR if set, plus extra.
std::vector<std::string> BaseEnv(const std::string& home,
                                 const std::vector<std::string>& extra = {});

// Polls done() every 20 ms until it holds or timeoutMs have passed.
bool PollUntil(const std::function<bool()>& done, int timeoutMs);

std::string ShellQuote(const std::string& s);

// ---- The program under test in a terminal ----

// How to start kelvor in a terminal: in filesDir on args, with env added
// and COLORTERM and NO_COLOR removed unless env sets them, after preamble
// (shell text); postscript (shell text) runs in the terminal once kelvor's
// status is written.
struct Launch {
  std::string kelvor;
  std::string metaDir;
  std::string filesDir;
  std::vector<std::string> args{};
  std::vector<std::string> env{};
  std::string preamble{};
  std::string postscript{};
};
// Writes a shell script that first records the terminal's size ("ROWS
// COLS") in metaDir/size and xterm's WINDOWID in metaDir/window, then runs
// kelvor as launch says and writes its exit status to metaDir/status.
// Returns the script's path.
std::string WriteLauncher(const Launch& launch);
// kelvor's exit status once recorded, else -1.
int LauncherStatus(const std::string& metaDir);

// ---- Cells as a terminal holds them ----

struct Colour {
  enum Kind { kDefault, kPalette, kRgb };
  Kind kind = kDefault;
  int value = 0;  // palette index 0-255, or 0xRRGGBB
  bool operator==(const Colour&) const = default;
};
Colour Palette(int index);
Colour Rgb(int rgb);
std::string Describe(const Colour& c);

struct Cell {
  std::string ch = " ";  // one character as UTF-8
  Colour fg, bg;
  bool bold = false;
  // False for a cell the line never reached: tmux leaves erased cells out
  // of capture-pane, so their colour is not known.
  bool written = false;
};

struct Capture {
  int rows = 0, cols = 0;
  int cursorRow = 0, cursorCol = 0;  // 1-based
  bool dead = false;                 // the pane's program has ended
  std::vector<Cell> cells;           // row-major
  const Cell& At(int row, int col) const { return cells[(row - 1) * cols + (col - 1)]; }
  std::string Row(int row) const;  // cols characters, blanks kept
  std::string Text() const;        // all rows, '\n' between them
};

// Reads capture-pane -p -e output: SGR state runs on across lines.
Capture ParseCapture(const std::string& text, int rows, int cols);

// How kelvor shows the DOS colours for a TERM/COLORTERM: the 16 ANSI
// colours (bright ones also bold), the 256-colour palette, or 24-bit.
enum class ColourMode { kAnsi, k256, kDirect };
ColourMode ModeFor(const std::string& term, const std::string& colorterm);
const char* ModeName(ColourMode mode);

// Any of the forms the DOS blue takes: ANSI 4, palette 19, #0000AA.
bool AnyBlue(const Colour& c);
// The bright white of a highlight in any mode, and the normal grey.
bool AnyHighlight(const Cell& c);
bool AnyNormalText(const Cell& c);
// Exactly the colours of the mode: background 1, text 7, highlight 15.
bool ModeBlue(const Colour& c, ColourMode mode);
bool ModeNormalText(const Cell& c, ColourMode mode);
bool ModeHighlight(const Cell& c, ColourMode mode);

// ---- a table of terminals ----

// One run of a test: the terminal's rows, TERM, and COLORTERM ("" for none).
struct TerminalCase {
  int rows;
  const char* term;
  const char* colorterm;
};
void PrintTo(const TerminalCase& c, std::ostream* os);
// A test name's suffix: "25Rows_xterm_256color".
std::string CaseName(const testing::TestParamInfo<TerminalCase>& info);

// ---- kelvor's screen ----

// The files the tests start kelvor on, in grid order: 22, so that the grid
// has a second column of two (first letters all differ, for the search).
extern const std::vector<std::string> kFileNames;
// A scratch folder: root/files holds kFileNames (each file holds its own
// name), root/meta what a run leaves (its status, logs). Returns root.
std::string MakeScratchFolders(std::string& files, std::string& meta);
// Screen row and column of the grid cell with this index.
int FileRow(int index);
int FileColumn(int index);
// n cells of a row from col on, as UTF-8.
std::string Cells(const Capture& c, int row, int col, int n);
std::string TrimRight(const std::string& s);

// ---- tmux ----

// A tmux server of its own on a socket in dir, started with no
// configuration file, the status line off (so the pane is the window) and
// panes kept after their program ends.
class Tmux {
 public:
  Tmux() = default;
  ~Tmux() { Stop(); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // One detached session "k" of cols x rows with TERM term, running command.
  bool Start(const std::string& dir, int cols, int rows, const std::string& term,
             const std::vector<std::string>& command, const std::vector<std::string>& env);
  void Stop();                                          // kill-server
  RunResult Run(const std::vector<std::string>& args);  // tmux -S socket args...
  bool Read(Capture& out);                              // the pane and its cursor
  bool Keys(const std::vector<std::string>& names);     // send-keys by name
  bool Type(const std::string& text);                   // send-keys -l
  bool Resize(int cols, int rows);                      // resize-window
  // Reads the pane until done() holds (false on a time-out); Last() is the
  // screen it last saw.
  bool WaitFor(const std::function<bool(const Capture&)>& done, int timeoutMs = 5000);
  const Capture& Last() const { return last_; }
  std::string LastDump() const;  // Last() as text with its cursor, for messages
  const std::string& Error() const { return error_; }

 private:
  std::string socket_;
  std::vector<std::string> env_;
  Capture last_;
  std::string error_;
};

// ---- X ----

// Xvfb on a display number it picks itself (-displayfd).
class XServer {
 public:
  bool Start(const std::string& dir, int width = 1024, int height = 768);
  void Stop() { process_.Stop(); }
  const std::string& Display() const { return display_; }  // ":N"
  const std::string& Error() const { return error_; }

 private:
  Background process_;
  std::string display_;
  std::string error_;
};

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb8> pixels;  // row-major
  const Rgb8& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes an XWD file (as xwd writes it: big-endian header, then the
// colour map, then the pixels in the header's byte order). TrueColor or
// DirectColor, 24 or 32 bits per pixel. False with why in error.
bool ReadXwd(const std::string& bytes, Image& out, std::string& error);

// WCAG 2 relative luminance, and the contrast ratio of a over b:
// (L(a) + 0.05) / (L(b) + 0.05), below 1 when a is the darker.
double Luminance(const Rgb8& c);
double ContrastRatio(const Rgb8& a, const Rgb8& b);
Rgb8 FromRgb(int rgb);

}  // namespace realterm
