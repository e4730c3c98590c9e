// RunCommand, the entry of every command: the archive commands with the
// scratch list, and the hand-over to Copy, Move and Delete.
#include "commands/commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "screen/cp437.h"
#include "screen/layout.h"
#include "screen/lineedit.h"
#include "screen/textscreen.h"
#include "commands/output.h"

namespace commands {

namespace {

// The list the archiver reads the marked names from.
const char kScratchListName[] = "KELVOR.$$$";

const char kScratchListArgument[] = "!KELVOR.$$$";
// The archiver's program file, looked for along PATH.
const char kArchiverFile[] = "arj";

bool AnyCellMarked() {
  for (int i = 0; i < filelist::FileCount; i++)
    if (filelist::CellMarked(*filelist::FileList[i])) return true;
  return false;
}

// A notice on rows 2 and 3 of the command window, then one key press.
void ShowNotice(const char* text) {
  screen::SetPosition(2, 2);
  screen::SetForeground(15);
  screen::WriteText(text);
  screen::SetPosition(3, 2);
  screen::SetForeground(7);
  screen::WriteText("Press any key to continue              ");
  screen::ReadKey();
}

// An argument for the archiver: a name beginning with '-' or '!' goes as
// ./NAME, so that it cannot be taken for a switch or a list file.
void MakeArchiverArgument(const char* name, char* out, size_t size) {
  size_t prefix = name[0] == '-' || name[0] == '!' ? 2 : 0;
  std::memcpy(out, "./", prefix);
  std::snprintf(out + prefix, size - prefix, "%s", name);
}

// Whether the archiver takes a name as it stands: it expands * and ? in
// its arguments and list lines, reads its list a line a name, and drops
// the blanks around a name.
bool ArchiverTakesLiterally(const char* name) {
  size_t length = std::strlen(name);
  if (length == 0 || name[0] == ' ' || name[0] == '\t' || name[length - 1] == ' ' ||
      name[length - 1] == '\t')
    return false;
  for (const char* p = name; *p; p++)
    if (*p == '*' || *p == '?' || *p == '\n' || *p == '\r') return false;
  return true;
}

// Every marked name must reach the archiver as that file and no other;
// one that cannot ends the command before anything runs.
void CheckMarkedNamesForArchiver() {
  bool refused = false;
  for (int i = 0; i < filelist::FileCount; i++) {
    const filelist::FileCell& cell = *filelist::FileList[i];
    if (!filelist::CellMarked(cell) || ArchiverTakesLiterally(cell.name)) continue;
    char shown[kPathRoom];
    platform::MakePrintableName(cell.name, shown, sizeof shown);
    Print("\n\nKELVOR can't hand \"%s\" to the archiver: ARJ would not take that name as it is\n",
          shown);
    refused = true;
  }
  if (refused) std::exit(1);
}

// Runs the archiver; a failure to start it is told and noted.
void RunArchiver(const char* const* argv) {
  char reason[256];
  if (platform::RunProgram(kArchiverFile, argv, reason, sizeof reason) < 0) {
    Print("\nKELVOR can't run the archiver %s: %s\n", kArchiverFile, reason);
    NoteFailure();
  }
}

// Add (a) or Store (m): the marked names through the scratch list.
void RunArchiverWithList(char command) {
  char archive[kPathRoom];
  char typed[kPathRoom];
  screen::Cp437ToUtf8(screen::EntryBuffer, typed, sizeof typed);
  MakeArchiverArgument(typed, archive, sizeof archive);
  WriteScratchList();
  char shown[kPathRoom];
  platform::MakePrintableName(archive, shown, sizeof shown);
  Print("\n\nARJ %c %s %s\n", command, shown, kScratchListArgument);
  const char letter[2] = {command, '\0'};
  const char* argv[] = {"ARJ", letter, archive, kScratchListArgument, nullptr};
  RunArchiver(argv);
  platform::DeleteFile(kScratchListName);
}

}  // namespace

void CutToBareName(filelist::FileCell& cell) {
  for (int i = filelist::kMarkIndex; i >= 0; i--) {
    if (cell.text[i] != U' ' && cell.text[i] != filelist::kSelectionMark) break;
    cell.text[i] = 0;
  }
}

void WriteScratchList() {
  int fd = platform::OpenForAppend(kScratchListName);
  if (fd < 0) {
    Print("\n\nCan't open scratch file\n");
    std::exit(1);
  }
  bool written = true;
  for (int i = 0; i < filelist::FileCount; i++) {
    filelist::FileCell& cell = *filelist::FileList[i];
    if (!filelist::CellMarked(cell)) continue;
    CutToBareName(cell);
    written = platform::WriteAll(fd, cell.name, std::strlen(cell.name)) &&
              platform::WriteAll(fd, "\n", 1) && written;
  }
  if (!platform::CloseFile(fd) || !written) {
    // A list cut short would have the archiver work on part of the files.
    platform::DeleteFile(kScratchListName);
    Print("\n\nCan't write scratch file\n");
    std::exit(1);
  }
}

void RunArchiverOnEach(char letter) {
  Print("\n\n");
  const char command[2] = {letter, '\0'};
  for (int i = 0; i < filelist::FileCount; i++) {
    filelist::FileCell& cell = *filelist::FileList[i];
    if (!filelist::CellMarked(cell)) continue;
    CutToBareName(cell);
    char archive[kPathRoom];
    MakeArchiverArgument(cell.name, archive, sizeof archive);
    char shown[kPathRoom];
    platform::MakePrintableName(archive, shown, sizeof shown);
    Print("ARJ %c %s\n", letter, shown);
    const char* argv[] = {"ARJ", command, archive, nullptr};
    RunArchiver(argv);
    EndIfSignalled();
  }
}

void RunCommand(char letter) {
  if (screen::EntryBuffer[0] == screen::kCancelMarker) {
    screen::EntryBuffer[0] = '\0';
    return;
  }
  if (!AnyCellMarked()) {
    ShowNotice("No file(s) selected.                   ");
    return;
  }
  if ((letter == 'A' || letter == 'S') && screen::EntryBuffer[0] == '\0') {
    // The archiver would take the list file's name for the archive and
    // pack every file of the directory into it.
    ShowNotice("No archive name given.                 ");
    return;
  }
  if (letter == '\0' || std::strchr("ASLEXCMD", letter) == nullptr) return;
  platform::HandOverTerminal();
  const bool archiver = std::strchr("ASLEX", letter) != nullptr;
  if (archiver) CheckMarkedNamesForArchiver();
  const char command = static_cast<char>(letter - 'A' + 'a');  // the archiver's letters are lower case
  if (letter == 'A')
    RunArchiverWithList('a');
  else if (letter == 'S')
    RunArchiverWithList('m');
  else if (archiver)
    RunArchiverOnEach(command);
  else
    CopyMoveDelete(letter);
  EndIfSignalled();
  std::exit(ExitStatus());
}

void ConfirmDelete() {
  screen::ShowHelp(4);
  screen::SetWindow(23, 1, 25, 80);
  screen::SetPosition(2, 2);
  screen::WriteText("                                   ");
  screen::SetPosition(3, 1);
  screen::WriteText("                                   ");
  screen::SetPosition(2, 2);
  screen::WriteText("Delete marked files? (Y/ )");
  screen::SetPosition(2, 26);
  screen::SetForeground(15);
  screen::WriteText("N");
  screen::SetPosition(2, 26);
  uint16_t key = screen::ReadKey();
  if (key == 'Y' || key == 'y')
    RunCommand('D');
  else if (key != screen::kKeyEnter && key != screen::kKeyEsc && key != 'N' && key != 'n')
    screen::RingBell();
  screen::SetForeground(7);
}

}  // namespace commands
