// The directory window: a highlight moved over the grid, marks toggled.
// Row and column are kept beside the index and moved with it.
#include "filelist/filelist.h"
#include "screen/layout.h"
#include "screen/textscreen.h"
#include "text/characters.h"
#include "text/cp437.h"
#include "text/keycodes.h"

namespace filelist {

namespace {

struct GridPlace {
  int index, row, column;
};

void MoveDown(GridPlace& at) {
  if (at.index == FileCount - 1) {
    at = {0, 1, 1};
  } else if (at.row == kGridRows) {
    at = {at.index + 1, 1, at.column + kCellStride};
  } else {
    at = {at.index + 1, at.row + 1, at.column};
  }
}

void MoveUp(GridPlace& at, int fullColumns, int partialRows) {
  if (at.index == 0) at = {FileCount, partialRows + 1, kCellStride * fullColumns + 1};
  if (at.row > 1) {
    at = {at.index - 1, at.row - 1, at.column};
  } else {
    at = {at.index - 1, kGridRows, at.column - kCellStride};
  }
}

void MoveRight(GridPlace& at) {
  if (at.index < FileCount - kGridRows) {
    at = {at.index + kGridRows, at.row, at.column + kCellStride};
  } else {
    at = {at.row - 1, at.row, 1};
  }
}

void MoveLeft(GridPlace& at, int fullColumns, int partialRows) {
  if (at.index >= kGridRows) {
    at = {at.index - kGridRows, at.row, at.column - kCellStride};
  } else if (at.row <= partialRows) {
    at = {at.index + kGridRows * fullColumns, at.row, kCellStride * fullColumns + 1};
  } else {
    at = {at.index + kGridRows * (fullColumns - 1), at.row, kCellStride * (fullColumns - 1) + 1};
  }
}

void ToggleMark(FileCell& cell) {
  cell.text[kMarkIndex] = CellMarked(cell) ? U' ' : kSelectionMark;
}

// The character a key stands for, letters folded, or 0 for a key that no
// name can begin with.
char32_t SearchTarget(uint16_t key) {
  if (key >= 256) return 0;
  return text::FoldCase(text::Cp437ToUnicode(static_cast<unsigned char>(key)));
}

// Looks for the first cell whose name begins with the key's character.
bool FindByFirstCharacter(uint16_t key, GridPlace& at) {
  char32_t target = SearchTarget(key);
  if (target == 0) return false;
  GridPlace look = {0, 1, 1};
  for (;;) {
    if (text::FoldCase(FileList[look.index]->text[0]) == target) {
      at = look;
      return true;
    }
    if (look.index == FileCount - 1) return false;
    MoveDown(look);
  }
}

// A click on a word of the menu bar (the bar stands on the command
// window's second row while the grid runs) is the menu's: it leaves the
// grid and is read again there. True when the key was such a click.
bool HandToMenu(uint16_t key) {
  const screen::MouseEvent& click = screen::LastMouse;
  if (key != screen::kKeyMouse || click.action != screen::kMouseClick ||
      !screen::Contains(screen::kMenuBar, click.row, click.column) ||
      screen::Screen.cells[click.row - 1][click.column - 1].ch == U' ')
    return false;
  screen::PutBackKey(key);
  return true;
}

// The cell under screen cell (row, column): false for the blank between
// two cells, a cell past the last, or anything outside the grid.
bool FindCellAt(int row, int column, GridPlace& at) {
  if (!screen::Contains(screen::kDirectoryWindow, row, column)) return false;
  const int gridRow = row - screen::kDirectoryWindow.top + 1;
  const int offset = column - screen::kDirectoryWindow.left;
  if (offset % kCellStride == kCellStride - 1) return false;
  const int index = offset / kCellStride * kGridRows + gridRow - 1;
  if (index >= FileCount) return false;
  at = {index, gridRow, offset / kCellStride * kCellStride + 1};
  return true;
}

void RunEmptyWindow() {
  for (;;) {
    uint16_t key = screen::ReadKey();
    if (key == text::kKeyTab || key == text::kKeyEsc || HandToMenu(key)) return;
    // The wheel has no highlight to move here; a click finds no cell.
    if (key != screen::kKeyMouse || screen::LastMouse.action == screen::kMouseClick) screen::RingBell();
  }
}

}  // namespace

void RunDirectoryWindow() {
  screen::ShowHelp(screen::kDirectoryHelp);
  screen::SelectWindow(screen::kDirectoryWindow);
  if (FileCount == 0) {
    RunEmptyWindow();
    screen::SelectWindow(screen::kCommandWindow);
    return;
  }
  GridPlace at = {0, 1, 1};
  const int fullColumns = FileCount / kGridRows;
  const int partialRows = FileCount % kGridRows;
  bool leave = false;
  while (!leave) {
    screen::SetForeground(screen::kHighlightColour);
    screen::WriteText(FileList[at.index]->text);
    screen::SetPosition(at.row, at.column);
    uint16_t key = screen::ReadKey();
    int previous = at.index;
    switch (key) {
      case text::kKeyTab:
      case text::kKeyEsc:
        leave = true;
        break;
      case text::kKeyEnter:
      case ' ':
        ToggleMark(*FileList[at.index]);
        MoveDown(at);
        break;
      case text::kKeyUp:
        MoveUp(at, fullColumns, partialRows);
        break;
      case text::kKeyDown:
        MoveDown(at);
        break;
      case text::kKeyLeft:
        MoveLeft(at, fullColumns, partialRows);
        break;
      case text::kKeyRight:
        MoveRight(at);
        break;
      case screen::kKeyMouse:
        // The wheel as Up and Down; a click marks its cell, as SPACE
        // without moving on.
        if (screen::LastMouse.action == screen::kMouseWheelUp) {
          MoveUp(at, fullColumns, partialRows);
        } else if (screen::LastMouse.action == screen::kMouseWheelDown) {
          MoveDown(at);
        } else if (HandToMenu(key)) {
          leave = true;
        } else if (FindCellAt(screen::LastMouse.row, screen::LastMouse.column, at)) {
          ToggleMark(*FileList[at.index]);
        } else {
          screen::RingBell();
        }
        break;
      default:
        if (!FindByFirstCharacter(key, at)) screen::RingBell();
        break;
    }
    // The cell left behind, in the normal colour with its mark as it stands.
    screen::SetForeground(screen::kNormalColour);
    screen::WriteText(FileList[previous]->text);
    screen::SetPosition(at.row, at.column);
  }
  screen::SelectWindow(screen::kCommandWindow);
}

}  // namespace filelist
