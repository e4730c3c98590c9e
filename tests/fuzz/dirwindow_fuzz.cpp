// The directory window under any keys, visit after visit: only marks change,
// the marks land on the cells an index-only account of the moves says, every
// cell shows its text at its grid place, and the command window is left
// current in colour 7.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <fcntl.h>
#include <string>
#include <vector>

#include "filelist/filelist.h"
#include "fuzz_input.h"
#include "screen/layout.h"
#include "screen/textscreen.h"
#include "scripted_keyboard.h"
#include "text/characters.h"
#include "text/cp437.h"

using namespace filelist;
using screen::Screen;

namespace {

// First characters for the names: letters of both cases, a digit, UTF-8
// (é, É), a control byte (shown as ☺), a byte that is no UTF-8.
const char* const kFirsts[] = {"A", "a", "B", "b", "Z", "7", "_", "\xc3\xa9", "\xc3\x89",
                               "\x01", "\x82", " "};
constexpr int kFirstCount = sizeof kFirsts / sizeof kFirsts[0];

std::vector<std::string> Names;
std::vector<char*> Argv;

// Names that exist nowhere, some longer than a cell.
void BuildList(int count, uint8_t seed, uint8_t step) {
  Names.clear();
  for (int k = 0; k < count; k++) {
    std::string name = kFirsts[(seed + k * (step | 1)) % kFirstCount];
    name += std::string(static_cast<size_t>((seed ^ k) % 19), 'q');
    name += "~kvz" + std::to_string(k);
    Names.push_back(name);
  }
  Argv.clear();
  Argv.push_back(const_cast<char*>("kelvor"));
  for (auto& n : Names) Argv.push_back(n.data());
  Argv.push_back(nullptr);
  std::free(FileList);  // built once by the program, here once per input
  FileList = nullptr;
  BuildFileList(static_cast<int>(Argv.size()) - 1, Argv.data());
}

// The key a byte stands for: mostly the keys the window takes.
uint16_t WindowKey(fuzz::Input& in) {
  uint8_t b = in.Byte();
  switch (b % 8) {
    case 0: return text::kKeyUp;
    case 1: return text::kKeyDown;
    case 2: return text::kKeyLeft;
    case 3: return text::kKeyRight;
    case 4: return ' ';
    case 5: return text::kKeyEnter;
    case 6: return b & 8 ? text::kKeyTab : text::kKeyEsc;
    default: return fuzz::NextKey(in);
  }
}

// Where a key moves the highlight, in index terms alone: Up and Down go
// through the index order, Left and Right along the grid row to the last
// or first column that has it, a character to the first cell starting
// with it.
int Moved(int at, uint16_t key) {
  int n = FileCount;
  switch (key) {
    case text::kKeyUp: return (at + n - 1) % n;
    case text::kKeyDown: return (at + 1) % n;
    case text::kKeyRight: return at + kGridRows < n ? at + kGridRows : at % kGridRows;
    case text::kKeyLeft: {
      if (at >= kGridRows) return at - kGridRows;
      int last = at;
      while (last + kGridRows < n) last += kGridRows;
      return last;
    }
    default: {
      if (key >= 0x100) return at;
      wint_t target = std::towupper(static_cast<wint_t>(text::Cp437ToUnicode(static_cast<unsigned char>(key))));
      for (int k = 0; k < n; k++)
        if (std::towupper(static_cast<wint_t>(FileList[k]->text[0])) == target) return k;
      return at;
    }
  }
}

int CellRow(int k) { return k % kGridRows + 3; }
int CellColumn(int k) { return 16 * (k / kGridRows) + 1; }

bool InHelpPanel(int r, int c) { return r >= 24 && c >= 43; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpScreenRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  int count = in.Byte() % (kMaxCells + 1);
  uint8_t seed = in.Byte(), step = in.Byte();
  int background = in.Byte() % 8;
  screen::ResetScreen();
  screen::SetForeground(7);
  screen::SetBackground(background);
  screen::ClearScreen();
  BuildList(count, seed, step);
  FUZZ_CHECK(FileCount == count, "%d cells from %d names", FileCount, count);
  FUZZ_CHECK(FileList[count] == nullptr, "the list is not ended");

  std::vector<char32_t> marks(static_cast<size_t>(count), U' ');
  std::vector<std::u32string> names;
  for (int k = 0; k < count; k++) names.emplace_back(FileList[k]->text, kMarkIndex);

  // Visits until the input is used up, each ended by TAB or ESC.
  for (int visit = 0; visit == 0 || !in.Empty(); visit++) {
    std::vector<uint16_t> script;
    int at = 0;  // every visit starts on the first cell
    for (;;) {
      uint16_t key = in.Empty() ? text::kKeyTab : WindowKey(in);
      script.push_back(key);
      if (key == text::kKeyTab || key == text::kKeyEsc) break;
      if (count == 0) continue;
      if (key == ' ' || key == text::kKeyEnter) {
        marks[static_cast<size_t>(at)] = marks[static_cast<size_t>(at)] == U' ' ? kSelectionMark : U' ';
        at = (at + 1) % count;
      } else {
        at = Moved(at, key);
      }
    }
    screen::TextScreen before = Screen;
    testing_support::ScriptKeys(script);
    RunDirectoryWindow();

    FUZZ_CHECK(screen::QueuedCodes() == 0, "%d codes left queued", screen::QueuedCodes());
    FUZZ_CHECK(Screen.windowTop == 23 && Screen.windowLeft == 1 && Screen.windowBottom == 25 &&
                   Screen.windowRight == 80,
               "window %d,%d-%d,%d is current", Screen.windowTop, Screen.windowLeft,
               Screen.windowBottom, Screen.windowRight);
    FUZZ_CHECK(Screen.foreground == 7, "left in colour %d", Screen.foreground);
    std::vector<std::vector<bool>> inCell(screen::kRows, std::vector<bool>(screen::kColumns));
    for (int k = 0; k < count; k++) {
      const FileCell& cell = *FileList[k];
      FUZZ_CHECK(std::u32string(cell.text, kMarkIndex) == names[static_cast<size_t>(k)],
                 "visit %d: the name of cell %d changed", visit, k);
      FUZZ_CHECK(cell.text[15] == 0, "cell %d is not ended", k);
      FUZZ_CHECK(cell.text[kMarkIndex] == marks[static_cast<size_t>(k)],
                 "visit %d: cell %d of %d is %s", visit, k, count,
                 CellMarked(cell) ? "marked" : "not marked");
      // The cell shows at its grid place, in the normal colour.
      for (int i = 0; i < 15; i++) {
        int r = CellRow(k) - 1, c = CellColumn(k) - 1 + i;
        inCell[r][c] = true;
        FUZZ_CHECK(Screen.cells[r][c].ch == cell.text[i], "visit %d: cell %d column %d shows U+%04X",
                   visit, k, i, static_cast<unsigned>(Screen.cells[r][c].ch));
        FUZZ_CHECK(Screen.cells[r][c].attr == ((background << 4) | 7),
                   "visit %d: cell %d column %d in colour 0x%02X", visit, k, i,
                   Screen.cells[r][c].attr);
      }
    }
    // Nothing else changed but the help panel.
    for (int r = 0; r < screen::kRows; r++)
      for (int c = 0; c < screen::kColumns; c++) {
        if (inCell[r][c] || InHelpPanel(r + 1, c + 1)) continue;
        FUZZ_CHECK(Screen.cells[r][c].ch == before.cells[r][c].ch &&
                       Screen.cells[r][c].attr == before.cells[r][c].attr,
                   "visit %d: cell %d,%d outside the grid cells changed", visit, r + 1, c + 1);
      }
  }
  std::free(FileList);
  FileList = nullptr;
  return 0;
}
