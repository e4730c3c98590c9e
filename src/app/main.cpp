// kelvor: a menu and directory shell for the archiver ARJ.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"

namespace {

// Opens each of the standard descriptors that came closed on /dev/null, so
// that nothing opened later (the terminal, a copy, the archiver's archive)
// takes its place and receives text meant for standard output. Returns
// false, with a message where one can go, when that fails.
bool OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got == fd) continue;  // the lower ones are open: it came as the lowest free
    if (got >= 0 && dup2(got, fd) == fd) {
      close(got);
      continue;
    }
    char message[160];
    int n = std::snprintf(message, sizeof message,
                          "KELVOR can't open /dev/null in place of its closed descriptor %d: %s\n",
                          fd, std::strerror(errno));
    if (write(STDOUT_FILENO, message, static_cast<size_t>(n)) < 0) {
      ssize_t ignored = write(STDERR_FILENO, message, static_cast<size_t>(n));
      (void)ignored;
    }
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenClosedStandardDescriptors()) return 1;
  std::exit(app::RunKelvor(argc, argv));
}
