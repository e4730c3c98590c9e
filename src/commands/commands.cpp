// RunCommand, the entry of every command, and the delete question.
#include "commands/commands.h"

#include "screen/layout.h"
#include "screen/lineedit.h"
#include "screen/textscreen.h"

namespace commands {

namespace {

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

}  // namespace

void RunCommand(char letter) {
  if (screen::EntryBuffer[0] == screen::kCancelMarker) {
    screen::EntryBuffer[0] = '\0';
    return;
  }
  if (!AnyCellMarked()) {
    ShowNotice("No file(s) selected.                   ");
    return;
  }
  (void)letter;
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
