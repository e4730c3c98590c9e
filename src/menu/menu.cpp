// The menu bar: the current word highlighted, its description below it,
// Left and Right cycling, first letters selecting, ENTER acting.
#include "menu/menu.h"

#include <cstring>

#include "commands/commands.h"
#include "filelist/filelist.h"
#include "screen/layout.h"
#include "screen/lineedit.h"
#include "screen/textscreen.h"

namespace menu {

const char kMainMenu[] = "Add  Extract  List  Copy  Del  Quit ";

namespace {

bool IsLastWord(char letter) { return letter == 'Q' || letter == 'R'; }

// The menu in colour 7 on row 2, over what stood there.
void DrawBar(const char* menu) {
  screen::SetPosition(2, 2);
  screen::WriteText("                              ");
  screen::SetPosition(2, 2);
  screen::SetForeground(screen::kNormalColour);
  screen::WriteText(menu);
}

void HighlightWord(const char* menu, int current) {
  char one[2] = {0, 0};
  for (int p = current; menu[p] != '\0' && menu[p] != ' '; p++) {
    screen::SetPosition(2, p + 2);
    screen::SetForeground(screen::kHighlightColour);
    one[0] = menu[p];
    screen::WriteText(one);
  }
}

// ENTER on the current word, of command; false when it leaves the menu.
bool ActOnEnter(const commands::Command* command, int mode) {
  if (command == nullptr || command->kind == commands::kLeaveMenu) return false;
  if (command->kind == commands::kDeleteAfterQuestion) {
    commands::ConfirmDelete(*command);
  } else if (mode != kSubmenuMode && command->submenu != nullptr) {
    OpenSubmenu(*command);
  } else if (command->prompt == 0) {
    commands::RunCommand(*command);
  } else {
    screen::PromptForName(command->prompt);
    screen::SetPosition(3, 1);
    commands::RunCommand(*command);
  }
  return true;
}

// The word of menu under a click on screen cell (row, column): its first
// letter's position, or -1 off the words.
int FindClickedWord(const char* menu, int length, int row, int column) {
  const int p = column - screen::kMenuBar.left;
  if (!screen::Contains(screen::kMenuBar, row, column) || p >= length || menu[p] == ' ') return -1;
  int start = p;
  while (start > 0 && menu[start - 1] != ' ') start--;
  return start;
}

}  // namespace

int NextMenuWord(const char* menu, int position) {
  int p = position;
  while (menu[p] != '\0' && menu[p] != ' ') p++;
  while (menu[p] == ' ') p++;
  return p;
}

int PreviousMenuWord(const char* menu, int position) {
  int p = position;
  while (p > 0 && menu[p] != ' ') p--;   // the word at p; the terminator counts as a letter
  while (p > 0 && menu[p] == ' ') p--;   // the blanks before it
  while (p >= 0 && menu[p] != ' ') p--;  // the previous word, to the blank before it
  p++;
  while (menu[p] == ' ') p++;
  return p;
}

int FindMenuWord(const char* menu, uint16_t key) {
  if (key >= 'a' && key <= 'z') key = static_cast<uint16_t>(key - 'a' + 'A');
  int p = 0;
  for (;;) {
    if ((key & 0xFF) == static_cast<unsigned char>(menu[p])) return p;
    if (IsLastWord(menu[p])) return -1;
    p = NextMenuWord(menu, p);
  }
}

void ShowCommandDescription(const commands::Command* command) {
  screen::SetPosition(3, 2);
  screen::WriteText("                                       ");
  screen::SetPosition(3, 2);
  screen::SetForeground(screen::kNormalColour);
  if (command != nullptr) screen::WriteText(command->description);
}

void OpenSubmenu(const commands::Command& command) {
  screen::SetPosition(2, 2);
  screen::WriteText("                                   ");
  screen::SetPosition(2, 2);
  if (command.submenu != nullptr) RunMenu(command.submenu, kSubmenuMode);
}

void RunMenu(const char* menu, int mode) {
  screen::SelectWindow(screen::kCommandWindow);
  screen::DrawCommandFrame();
  const int length = static_cast<int>(std::strlen(menu));
  DrawBar(menu);
  if (mode == kStartMode) {
    filelist::RunDirectoryWindow();
    mode = kMainMode;
  }
  int current = 0;
  for (;;) {
    screen::ShowHelp(screen::kMenuHelp);
    screen::SelectWindow(screen::kCommandWindow);
    DrawBar(menu);
    HighlightWord(menu, current);
    screen::SetPosition(2, current + 2);
    // The command of the current word, looked up once for all it does.
    const commands::Command* command = commands::FindCommand(menu[current]);
    ShowCommandDescription(command);
    screen::SetPosition(2, current + 2);
    uint16_t key = screen::ReadKey();
    if (key == screen::kKeyMouse) {
      // A click on a word chooses it and runs it, as its letter and
      // ENTER; a click on the grid gives it the keyboard, as TAB, and
      // acts there. Anything else of the mouse changes nothing.
      const screen::MouseEvent& click = screen::LastMouse;
      if (click.action != screen::kMouseClick) continue;
      const int word = FindClickedWord(menu, length, click.row, click.column);
      if (word >= 0) {
        current = word;
        screen::PutBackKey(text::kKeyEnter);
      } else if (screen::Contains(screen::kDirectoryWindow, click.row, click.column)) {
        screen::PutBackKey(key);
        filelist::RunDirectoryWindow();
      }
      continue;
    }
    switch (key) {
      case text::kKeyTab:
        filelist::RunDirectoryWindow();
        break;
      case text::kKeyEnter:
        if (!ActOnEnter(command, mode)) return;
        break;
      case text::kKeyEsc:
        return;
      case text::kKeyLeft:
        current = PreviousMenuWord(menu, current == 0 ? length : current);
        break;
      case text::kKeyRight:
        current = IsLastWord(menu[current]) ? 0 : NextMenuWord(menu, current);
        break;
      default: {
        int found = FindMenuWord(menu, key);
        if (found < 0)
          screen::RingBell();
        else
          current = found;
      }
    }
  }
}

}  // namespace menu
