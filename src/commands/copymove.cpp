// Copy, Move and Delete of the marked files, done without the archiver.
// A move is a copy and then a delete of the source, never a rename.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "commands/output.h"
#include "platform/copy.h"
#include "platform/files.h"
#include "platform/system.h"
#include "screen/cp437.h"
#include "screen/lineedit.h"

namespace commands {

namespace {

// The directory typed at the prompt, as a path, and as a person reads it.
char Directory[kPathRoom];
char ShownDirectory[kPathRoom];

void DeleteOrTell(const char* name, const char* shown, const char* format) {
  if (platform::DeleteFile(name)) return;
  Print(format, shown);
  NoteFailure();
}

}  // namespace

void CopyFile(const char* name) {
  char destination[kPathRoom];
  size_t length = std::strlen(Directory);
  bool joined = length > 0 && Directory[length - 1] == '/';
  std::snprintf(destination, sizeof destination, joined ? "%s%s" : "%s/%s", Directory, name);

  char shown[kPathRoom];
  platform::CopyResult result = platform::CopyFileContents(name, destination);
  switch (result) {
    case platform::kCopyDone:
      return;
    case platform::kCopyCantOpenSource:
      platform::MakePrintableName(name, shown, sizeof shown);
      Print("\n\nCan't open %s to copy it\n", shown);
      break;
    case platform::kCopySameFile:
      platform::MakePrintableName(destination, shown, sizeof shown);
      Print("\n\nCan't copy a file onto itself: %s\n", shown);
      break;
    case platform::kCopyCantCreate:
    case platform::kCopyIncomplete:
      platform::MakePrintableName(destination, shown, sizeof shown);
      Print("\n\nCan't write %s\n", shown);
      break;
  }
  std::exit(1);
}

void CopyMoveDelete(char letter) {
  screen::Cp437ToUtf8(screen::EntryBuffer, Directory, sizeof Directory);
  platform::MakePrintableName(Directory, ShownDirectory, sizeof ShownDirectory);
  Print("\n");
  for (int i = 0; i < filelist::FileCount; i++) {
    filelist::FileCell& cell = *filelist::FileList[i];
    if (!filelist::CellMarked(cell)) continue;
    CutToBareName(cell);
    char shown[kPathRoom];
    platform::MakePrintableName(cell.name, shown, sizeof shown);
    if (letter == 'M') {
      Print("\nMoving %s to (directory) %s", shown, ShownDirectory);
      CopyFile(cell.name);
      DeleteOrTell(cell.name, shown, "\nCan't delete %s");
    } else if (letter == 'C') {
      Print("\nCopying %s to (directory) %s", shown, ShownDirectory);
      CopyFile(cell.name);
    } else if (letter == 'D') {
      Print("Deleting %s\n", shown);
      DeleteOrTell(cell.name, shown, "Can't delete %s\n");
    }
    // Ctrl-C or a hang-up ends the walk between two files, never inside one.
    EndIfSignalled();
  }
}

}  // namespace commands
