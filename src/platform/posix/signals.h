// Signal actions, as the terminal driver and the archiver's run set them.
#pragma once
#include <csignal>

namespace platform {

// Sets the action of a signal: handler (or SIG_DFL, SIG_IGN) with the
// SA_ flags, no other signal blocked while it runs; the action it had goes
// to old when given.
void SetSignalAction(int sig, void (*handler)(int), int flags, struct sigaction* old = nullptr);

}  // namespace platform
