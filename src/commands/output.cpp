// The commands' messages on standard output and their exit status.
#include "commands/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/system.h"
#include "platform/exitsignal.h"

namespace commands {

namespace {
int Status = 0;
}  // namespace

void Print(const char* format, ...) {
  // Even the Move message, with two names each cut to kPathRoom, fits here; anything longer is cut
  // by vsnprintf.
  static char buffer[3 * kPathRoom];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  platform::WriteOutput(buffer);
}

void NoteFailure(int status) {
  // The first nonzero status stays: after NoteFailure(2), a later NoteFailure() leaves 2 for
  // ExitStatus.
  if (Status == 0) Status = status;
}

int ExitStatus() { return Status; }

void EndIfSignalled() {
  int status = platform::PendingExitSignal();
  if (status != 0) std::exit(status);
}

}  // namespace commands
