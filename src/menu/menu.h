// The menu bar in the command window and the program's main loop.
#pragma once
#include <cstdint>

namespace commands {
struct Command;
}

namespace menu {

// The main menu: words two blanks apart, one blank after the last; each
// word's first letter names its command; the last word is Quit. The
// submenus, whose last word is Return, are in the command table.
extern const char kMainMenu[];

// How RunMenu runs a menu.
constexpr int kMainMode = 0;     // ENTER on Add, Extract or Copy opens the submenu
constexpr int kSubmenuMode = 1;  // ENTER on a command word asks for a name, then runs it
constexpr int kStartMode = 2;    // main menu at start-up: the directory window first

// Runs a menu until it is left (ESC, Quit or Return). Does not return when
// a command ends the program.
void RunMenu(const char* menu, int mode);

// Clears the bar and runs the submenu of a command (A, C or E).
void OpenSubmenu(const commands::Command& command);

// Row 3 of the command window: the description of a command, blank for
// none.
void ShowCommandDescription(const commands::Command* command);

// Positions in a menu: of the next word's first letter, of the previous
// word's, and of the word a key selects (-1 when none does).
int NextMenuWord(const char* menu, int position);
int PreviousMenuWord(const char* menu, int position);
int FindMenuWord(const char* menu, uint16_t key);

}  // namespace menu
