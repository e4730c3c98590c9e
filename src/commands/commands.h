// The commands on the marked files: the archiver runs with the scratch
// list, and Copy, Move and Delete done here.
#pragma once

#include "filelist/filelist.h"
#include "screen/lineedit.h"

namespace commands {

// What ENTER on a command word does, and how the command runs.
enum CommandKind {
  kLeaveMenu,        // Quit, Return
  kOpenSubmenu,      // Add, Extract, Copy in the main menu
  kArchiverWithList, // Add, Store: the marked names in the scratch list
  kArchiverOnEach,   // List, Extract, Xtract: once per marked archive
  kCopyOrMove,       // Copy, Move: done here
  kDeleteAfterQuestion,
};

// One command: what its letter means, in one place.
struct Command {
  char letter;              // the word's first letter, which names it
  CommandKind kind;         // in a submenu, or List and Del in the main menu
  const char* description;  // row 3 of the command window
  char archiverLetter;      // the archiver's command, 0 for none
  int prompt;               // screen::kArchivePrompt or kDirectoryPrompt, 0 for none
  const char* submenu;      // the submenu ENTER on it opens in the main menu, or nullptr
};

// The commands, ended by an entry with letter 0.
extern const Command kCommands[];

// The command of a letter, or nullptr.
const Command* FindCommand(char letter);

// Carries out a command (A S L E X C M D) on the marked files and ends
// the program. Returns only when it did nothing: a cancelled prompt, no
// marked file, no archive name, or a command that leaves the menu.
void RunCommand(const Command& command);

// Asks whether to delete the marked files; on yes runs command (D).
void ConfirmDelete(const Command& command);

// Writes the marked names to the scratch list, one a line.
void WriteScratchList();

// Runs the archiver once for each marked archive with the command letter
// l, e or x.
void RunArchiverOnEach(char letter);

// Cuts a marked cell back to its name: trailing blanks and the mark go.
void CutToBareName(filelist::FileCell& cell);

// Copy (C), Move (M) or Delete (D) every marked file.
void CopyMoveDelete(char letter);

// Copies one file into the directory in the EntryBuffer.
void CopyFile(const char* name);

}  // namespace commands
