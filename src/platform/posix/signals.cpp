// Signal actions.
#include "platform/posix/signals.h"

#include <cstring>

namespace platform {

// Installs a signal's action with one sigaction call, from a zeroed structure so that no field is
// left indeterminate.
void SetSignalAction(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, old);
}

}  // namespace platform
