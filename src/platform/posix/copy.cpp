// The POSIX calls of the copy of one file (platform/copy.cpp), its bytes
// moved inside the kernel where they can be.
#include "platform/copy.h"

#include <cerrno>
#include <fcntl.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/copy_system.h"
#include "platform/exitsignal.h"
#include "platform/files.h"

namespace platform {

namespace {

// Large enough that the system calls cost nothing next to the bytes moved,
// small enough that a Ctrl-C between two blocks is seen at once.
constexpr size_t kCopyBufferSize = 1024 * 1024;
char CopyBuffer[kCopyBufferSize];

// O_NONBLOCK keeps the open of a FIFO from hanging; the transfer itself
// blocks as usual.
void ClearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

FileStamp StampOf(const struct stat& st) {
#ifdef __APPLE__
  const struct timespec& modified = st.st_mtimespec;
  const struct timespec& changed = st.st_ctimespec;
#else
  const struct timespec& modified = st.st_mtim;
  const struct timespec& changed = st.st_ctim;
#endif
  // Only a regular file's length and time tell its versions apart; a
  // FIFO's time moves with every write into it.
  bool regular = S_ISREG(st.st_mode);
  FileStamp stamp;
  stamp.device = static_cast<unsigned long long>(st.st_dev);
  stamp.inode = static_cast<unsigned long long>(st.st_ino);
  stamp.regular = regular;
  stamp.size = regular ? static_cast<long long>(st.st_size) : 0;
  stamp.modifiedSeconds = regular ? static_cast<long long>(modified.tv_sec) : 0;
  stamp.modifiedNanoseconds = regular ? static_cast<long long>(modified.tv_nsec) : 0;
  stamp.changedSeconds = regular ? static_cast<long long>(changed.tv_sec) : 0;
  stamp.changedNanoseconds = regular ? static_cast<long long>(changed.tv_nsec) : 0;
  return stamp;
}

enum Transfer { kTransferred, kTransferFailed, kTransferStopped, kTransferUnsupported };

// Reads until the end of the file. A signal that ends the run stops it
// between two blocks; one that interrupts a read that waits (a FIFO) is
// seen at once, since the handlers do not restart calls.
Transfer CopyByReadWrite(int in, int out) {
  for (;;) {
    if (PendingExitSignal() != 0) return kTransferStopped;
    ssize_t n = read(in, CopyBuffer, kCopyBufferSize);
    if (n == 0) return kTransferred;
    if (n < 0) {
      if (errno == EINTR) continue;
      return kTransferFailed;
    }
    if (!WriteAll(out, CopyBuffer, static_cast<size_t>(n))) return kTransferFailed;
  }
}

#ifdef __linux__
// One request to the kernel: a few milliseconds of work, so that a Ctrl-C
// waits for no more than that.
constexpr size_t kKernelChunk = 8 * 1024 * 1024;

// Copies inside the kernel. Offsets are the descriptors' own, so a fall
// back to read and write carries on where this stopped.
Transfer CopyInKernel(int in, int out) {
  bool first = true;
  for (;;) {
    if (PendingExitSignal() != 0) return kTransferStopped;
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, kKernelChunk, 0);
    if (n > 0) {
      first = false;
      continue;
    }
    if (n == 0) {
      // Files of /proc and the like claim to be empty here; let read tell.
      return first ? kTransferUnsupported : kTransferred;
    }
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
      return kTransferUnsupported;
    return kTransferFailed;
  }
}
#endif

#ifdef __linux__
// Where the file system shares blocks between files (Btrfs, XFS, bcachefs)
// the destination is made to share the source's: a new file with the same
// bytes, in one call whatever the length. Any failure falls back to the
// copy: most mean the file system cannot clone (EOPNOTSUPP, EXDEV, EINVAL,
// ENOTTY), and for the rest (EIO, ENOSPC) the copy finds and reports its
// own. A failed clone moves neither offset, so the copy starts at 0.
bool CloneFile(int in, int out) {
  for (;;) {
    if (ioctl(out, FICLONE, in) == 0) return true;
    if (errno != EINTR || PendingExitSignal() != 0) return false;
  }
}
#endif

// from is the source as opened; only a regular file with bytes is worth a
// clone (a /proc file claims length 0).
Transfer CopyBytes(int in, int out, const FileStamp& from) {
#ifdef __linux__
  if (PendingExitSignal() != 0) return kTransferStopped;
  if (from.regular && from.size > 0 && CloneFile(in, out)) return kTransferred;
  Transfer result = CopyInKernel(in, out);
  if (result != kTransferUnsupported) return result;
#else
  (void)from;
#endif
  return CopyByReadWrite(in, out);
}

int Descriptor(SystemHandle handle) { return static_cast<int>(handle); }

}  // namespace

bool ReadHandleStamp(SystemHandle handle, FileStamp& stamp) {
  struct stat st;
  if (fstat(Descriptor(handle), &st) != 0) return false;
  stamp = StampOf(st);
  return true;
}

bool ReadFileStamp(const char* name, FileStamp& stamp) {
  struct stat st;
  if (stat(name, &st) != 0) return false;
  stamp = StampOf(st);
  return true;
}

bool OpenCopySource(const char* source, SystemHandle& in, FileStamp& stamp) {
  int fd = open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  ClearNonBlocking(fd);
  in = fd;
  stamp = StampOf(st);
  return true;
}

DestinationCreation CreateCopyDestination(const char* destination, CopyDestination& out, FileStamp& stamp) {
  int fd = open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? kDestinationExists : kDestinationFailed;
  out.handle = fd;
  if (ReadHandleStamp(fd, stamp)) return kDestinationCreated;
  close(fd);
  out.handle = kNoHandle;
  unlink(destination);
  return kDestinationFailed;
}

bool OpenCopyDestination(const char* destination, CopyDestination& out, FileStamp& stamp) {
  // O_NONBLOCK: a FIFO swapped in after the look cannot hang the open.
  int fd = open(destination, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  if (!ReadHandleStamp(fd, stamp)) {
    close(fd);
    return false;
  }
  ClearNonBlocking(fd);
  out.handle = fd;
  return true;
}

bool CutCopyDestination(const CopyDestination& out) { return ftruncate(Descriptor(out.handle), 0) == 0; }

CopyResult TransferCopyBytes(SystemHandle in, const CopyDestination& out, const FileStamp& from) {
  switch (CopyBytes(Descriptor(in), Descriptor(out.handle), from)) {
    case kTransferred: return kCopyDone;
    case kTransferStopped: return kCopyInterrupted;
    default: return kCopyIncomplete;
  }
}

CopyResult FlushCopyDestination(const CopyDestination& out) {
  const int fd = Descriptor(out.handle);
#ifdef __APPLE__
  // There fsync leaves the bytes in the drive's cache.
  if (fcntl(fd, F_FULLFSYNC) == 0) return kCopyDone;
#endif
  for (;;) {
    if (fsync(fd) == 0) return kCopyDone;
    if (errno != EINTR) return kCopyIncomplete;
    if (PendingExitSignal() != 0) return kCopyInterrupted;
  }
}

void KeepSourceAttributes(SystemHandle, const CopyDestination&, const FileStamp&, bool) {}

bool CloseCopyDestination(CopyDestination& out) {
  const int fd = Descriptor(out.handle);
  out.handle = kNoHandle;
  return CloseFile(fd);
}

void CloseCopySource(SystemHandle in) { close(Descriptor(in)); }

// The file named directly goes; through a link only the bytes go, and the
// user's link stays. An entry that is no longer the file written (ours) is
// left be.
void DropPartialCopy(const char* destination, const CopyDestination& out, const FileStamp& ours) {
  struct stat st;
  if (lstat(destination, &st) == 0 && IsSameFile(StampOf(st), ours)) {
    unlink(destination);
    return;
  }
  int ignored = 0;
  if (out.handle != kNoHandle)
    ignored = ftruncate(Descriptor(out.handle), 0);
  else if (stat(destination, &st) == 0 && IsSameFile(StampOf(st), ours))
    ignored = truncate(destination, 0);
  (void)ignored;
}

}  // namespace platform
