// The byte-for-byte copy of one file, inside the kernel where it can be.
#include "platform/copy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/files.h"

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

}  // namespace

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
}  // namespace platform
