// The run's end by a signal (POSIX) or a console control event (Windows):
// noted where it arrives, asked wherever work must stop for it. Written
// from a signal handler or the console's control thread, so it is a
// lock-free atomic and nothing else.
#pragma once

namespace platform {

// Notes the status the run must end with (128 + the signal's number);
// the first one noted stands. Safe in a signal handler.
void NoteExitSignal(int status);

// The status with which a pending terminating signal ends the run, or 0.
int PendingExitSignal();

// Forgets a noted status: a terminal opened afresh starts with none.
void ForgetExitSignal();

}  // namespace platform
