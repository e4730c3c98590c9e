// The file system: attributes, the append file, the byte-for-byte copy and
// the run of an outside program.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

extern char** environ;

namespace platform {

namespace {

// Large enough that the system calls cost nothing next to the bytes moved.
constexpr size_t kCopyBufferSize = 1024 * 1024;
char CopyBuffer[kCopyBufferSize];

// O_NONBLOCK keeps the open of a FIFO from hanging; the transfer itself
// blocks as usual.
void ClearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Reads until the end of the file; false on a read or write error.
bool CopyByReadWrite(int in, int out) {
  for (;;) {
    ssize_t n = read(in, CopyBuffer, kCopyBufferSize);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, CopyBuffer, static_cast<size_t>(n))) return false;
  }
}

#ifdef __linux__
enum KernelCopy { kKernelCopied, kKernelFailed, kKernelUnsupported };

// Copies inside the kernel. Offsets are the descriptors' own, so a fall
// back to read and write carries on where this stopped.
KernelCopy CopyInKernel(int in, int out) {
  bool first = true;
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) {
      first = false;
      continue;
    }
    if (n == 0) {
      // Files of /proc and the like claim to be empty here; let read tell.
      return first ? kKernelUnsupported : kKernelCopied;
    }
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
      return kKernelUnsupported;
    return kKernelFailed;
  }
}
#endif

bool CopyBytes(int in, int out) {
#ifdef __linux__
  KernelCopy result = CopyInKernel(in, out);
  if (result != kKernelUnsupported) return result == kKernelCopied;
#endif
  return CopyByReadWrite(in, out);
}

// A copy that did not complete must not look like one. A file we made, or
// one named directly, goes; through a link only the bytes go, and the
// user's link stays; a device or pipe is left as it is.
void DropPartialCopy(const char* destination, int fd, bool created) {
  struct stat st;
  if (created || (lstat(destination, &st) == 0 && S_ISREG(st.st_mode))) {
    unlink(destination);
    return;
  }
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    int ignored = ftruncate(fd, 0);
    (void)ignored;
  }
}

// Only wakes sigsuspend when the archiver ends.
void NoteChildEnded(int) {}

void SetAction(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, old);
}

void SetError(char* error, size_t size, int number) {
  if (error && size > 0) std::snprintf(error, size, "%s", std::strerror(number));
}

}  // namespace

int GetAttributes(const char* name) {
  struct stat st;
  if (stat(name, &st) != 0) return -1;
  int attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
  if (!(st.st_mode & S_IWUSR)) attributes |= kAttrReadOnly;
  return attributes;
}

namespace {

// The regular files of the current directory, sorted, when it is small
// enough that one listing costs less than a stat per name.
std::vector<std::string> RegularFiles;
bool RegularFilesListed = false;

void ListRegularFiles() {
  RegularFilesListed = true;
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  struct stat st;
  if (fstat(dirfd(dir), &st) == 0 && st.st_size <= 16384) {
    int seen = 0;
    while (struct dirent* entry = readdir(dir)) {
      if (++seen > 1024) {  // larger than its size said: stat instead
        RegularFiles.clear();
        break;
      }
      if (entry->d_type == DT_REG) RegularFiles.emplace_back(entry->d_name);
    }
    std::sort(RegularFiles.begin(), RegularFiles.end());
  }
  closedir(dir);
}

}  // namespace

bool IsPlainDirectory(const char* name) {
  if (!RegularFilesListed) ListRegularFiles();
  if (std::binary_search(RegularFiles.begin(), RegularFiles.end(), std::string_view(name)))
    return false;
  return GetAttributes(name) == kAttrDirectory;
}

bool EntryExists(const char* name) {
  struct stat st;
  return lstat(name, &st) == 0;
}

int OpenForAppend(const char* name) {
  int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  ClearNonBlocking(fd);
  return fd;
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // no progress and no reason: give up rather than spin
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CloseFile(int fd) {
  // After EINTR the descriptor is released all the same; closing it again
  // could hit a descriptor opened since.
  return close(fd) == 0 || errno == EINTR;
}

bool DeleteFile(const char* name) {
  if (unlink(name) == 0) return true;
  struct stat st;
  return lstat(name, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

CopyResult CopyFileContents(const char* source, const char* destination) {
  int in = open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return kCopyCantOpenSource;
  struct stat from;
  if (fstat(in, &from) != 0 || S_ISDIR(from.st_mode)) {
    close(in);
    return kCopyCantOpenSource;
  }
  ClearNonBlocking(in);

  // Not cut on open: the destination may turn out to be the source itself.
  int out = open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
  bool created = out >= 0;
  if (!created && errno == EEXIST) out = open(destination, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (out < 0) {
    close(in);
    return kCopyCantCreate;
  }
  struct stat to;
  bool ok = fstat(out, &to) == 0;
  if (ok && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
    close(out);
    close(in);
    return kCopySameFile;
  }
  if (ok) {
    ClearNonBlocking(out);
    // Only a regular file has a length to cut. An empty one is left be:
    // ext4 flushes a file cut to 0 on close, a cost for nothing here.
    if (S_ISREG(to.st_mode) && to.st_size > 0) ok = ftruncate(out, 0) == 0;
  }
  if (ok) ok = CopyBytes(in, out);
  if (!ok) DropPartialCopy(destination, out, created);
  if (!CloseFile(out) && ok) {
    ok = false;
    DropPartialCopy(destination, -1, created);
  }
  close(in);
  return ok ? kCopyDone : kCopyIncomplete;
}

int RunProgram(const char* file, const char* const* argv, char* error, size_t size) {
  if (error && size > 0) error[0] = '\0';

  // What the child must not inherit: our ignored signals and our mask.
  posix_spawnattr_t attr;
  int failure = posix_spawnattr_init(&attr);
  if (failure != 0) {
    SetError(error, size, failure);
    return -1;
  }
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  const int kDefaulted[] = {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN,
                            SIGTTOU, SIGHUP,  SIGTERM, SIGCHLD, SIGXFSZ};
  for (int sig : kDefaulted) sigaddset(&defaults, sig);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // Ctrl-C and Ctrl-\ are the child's business while it runs. Ctrl-Z stops
  // us together with it, so the shell gets the terminal back; a handler of
  // ours would leave the stopped child waited for by a running parent.
  struct sigaction oldInt, oldQuit, oldTstp;
  SetAction(SIGINT, SIG_IGN, &oldInt);
  SetAction(SIGQUIT, SIG_IGN, &oldQuit);
  sigaction(SIGTSTP, nullptr, &oldTstp);
  bool tstpChanged = oldTstp.sa_handler != SIG_IGN;
  if (tstpChanged) SetAction(SIGTSTP, SIG_DFL, nullptr);

  // Waiting is race-free: the signals that end the wait stay blocked but
  // while sigsuspend waits, so none slips in between a check and the wait.
  sigset_t waitSignals, oldMask;
  sigemptyset(&waitSignals);
  for (int sig : {SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&waitSignals, sig);
  sigprocmask(SIG_BLOCK, &waitSignals, &oldMask);
  struct sigaction oldChld;
  SetAction(SIGCHLD, NoteChildEnded, &oldChld);

  pid_t pid = 0;
  failure = posix_spawnp(&pid, file, nullptr, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);

  int result = -1;
  if (failure != 0) {
    SetError(error, size, failure);
  } else {
    bool forwarded = false;
    for (;;) {
      int pending = forwarded ? 0 : PendingExitSignal();
      if (pending > 128) {
        kill(pid, pending - 128);
        forwarded = true;
      }
      int status = 0;
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        if (WIFEXITED(status))
          result = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
          result = 128 + WTERMSIG(status);
        break;
      }
      if (done < 0 && errno != EINTR) {
        SetError(error, size, errno);  // e.g. SIGCHLD ignored: the status is lost
        break;
      }
      sigsuspend(&oldMask);
    }
  }

  sigaction(SIGCHLD, &oldChld, nullptr);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  if (tstpChanged) sigaction(SIGTSTP, &oldTstp, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigaction(SIGINT, &oldInt, nullptr);
  return result;
}

}  // namespace platform
