// The run's signal state, shared by the terminal driver, the copy and the
// archiver's run.
#include "platform/exitsignal.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int> ExitStatus{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written from signal handlers");
}  // namespace

void NoteExitSignal(int status) {
  int none = 0;
  ExitStatus.compare_exchange_strong(none, status);
}

int PendingExitSignal() { return ExitStatus.load(); }

void ForgetExitSignal() { ExitStatus.store(0); }

}  // namespace platform
