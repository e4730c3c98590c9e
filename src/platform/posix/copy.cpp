// The byte-for-byte copy of one file, inside the kernel where it can be.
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

#include "platform/files.h"
#include "platform/exitsignal.h"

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
#else
  const struct timespec& modified = st.st_mtim;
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
  return stamp;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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
Transfer CopyBytes(int in, int out, const struct stat& from) {
#ifdef __linux__
  if (PendingExitSignal() != 0) return kTransferStopped;
  if (S_ISREG(from.st_mode) && from.st_size > 0 && CloneFile(in, out)) return kTransferred;
  Transfer result = CopyInKernel(in, out);
  if (result != kTransferUnsupported) return result;
#else
  (void)from;
#endif
  return CopyByReadWrite(in, out);
}

// Puts the copy on disk; a failed flush is a failed copy.
CopyResult FlushCopy(int fd) {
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

// Whether the copy may write into to: not the source, not a marked file,
// and a regular file.
CopyResult CheckDestination(const struct stat& from, const struct stat& to, const CopyOptions& options) {
  if (SameInode(from, to)) return kCopySameFile;
  FileStamp stamp = StampOf(to);
  for (int i = 0; i < options.markedCount; i++)
    if (IsSameFile(stamp, options.marked[i])) return kCopyOntoMarked;
  if (!S_ISREG(to.st_mode)) return kCopyCantCreate;
  return kCopyDone;
}

// Opens the destination for writing, made new when absent. One that exists
// is looked at before it is opened, so that a device or a FIFO is never
// opened, and once more when open, in case it was swapped meanwhile. A
// file made here is new: it cannot be the source nor a marked file.
CopyResult OpenDestination(const char* destination, const struct stat& from, const CopyOptions& options,
                           int& out, struct stat& to, bool& created) {
  // Not cut on open: the destination may turn out to be one it must not be.
  out = open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = out >= 0;
  if (created) {
    if (fstat(out, &to) == 0) return kCopyDone;
    close(out);
    unlink(destination);
    return kCopyCantCreate;
  }
  if (errno != EEXIST || stat(destination, &to) != 0) return kCopyCantCreate;
  CopyResult result = CheckDestination(from, to, options);
  if (result != kCopyDone) return result;
  out = open(destination, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (out < 0) return kCopyCantCreate;
  result = fstat(out, &to) == 0 ? CheckDestination(from, to, options) : kCopyCantCreate;
  if (result != kCopyDone) {
    close(out);
    return result;
  }
  ClearNonBlocking(out);
  return kCopyDone;
}

// A copy that did not complete must not look like one. The file named
// directly goes; through a link only the bytes go, and the user's link
// stays. An entry that is no longer the file written (ours) is left be.
// fd is the open destination, or -1 once closed.
void DropPartialCopy(const char* destination, int fd, const struct stat& ours) {
  struct stat st;
  if (lstat(destination, &st) == 0 && SameInode(st, ours)) {
    unlink(destination);
    return;
  }
  int ignored = 0;
  if (fd >= 0)
    ignored = ftruncate(fd, 0);
  else if (stat(destination, &st) == 0 && SameInode(st, ours))
    ignored = truncate(destination, 0);
  (void)ignored;
}

}  // namespace

bool ReadFileStamp(const char* name, FileStamp& stamp) {
  struct stat st;
  if (stat(name, &st) != 0) return false;
  stamp = StampOf(st);
  return true;
}

CopyResult CopyFileContents(const char* source, const char* destination, const CopyOptions& options,
                            FileStamp* copied) {
  int in = open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return kCopyCantOpenSource;
  struct stat from;
  if (fstat(in, &from) != 0 || S_ISDIR(from.st_mode)) {
    close(in);
    return kCopyCantOpenSource;
  }
  ClearNonBlocking(in);
  if (copied) *copied = StampOf(from);

  int out = -1;
  struct stat to;
  bool created = false;
  CopyResult result = OpenDestination(destination, from, options, out, to, created);
  if (result != kCopyDone) {
    close(in);
    return result;
  }
  // Only what the copy made or changed is dropped after a failure: an
  // existing file that could not even be cut stays as it was. An empty
  // one is not cut: ext4 flushes a file cut to 0 on close, a cost for
  // nothing here.
  bool changed = created;
  if (to.st_size > 0 && ftruncate(out, 0) != 0) result = kCopyCantCreate;
  if (result == kCopyDone) {
    changed = true;
    Transfer transfer = CopyBytes(in, out, from);
    if (transfer == kTransferStopped)
      result = kCopyInterrupted;
    else if (transfer != kTransferred)
      result = kCopyIncomplete;
  }
  if (result == kCopyDone && options.flush) result = FlushCopy(out);
  if (result != kCopyDone && changed) DropPartialCopy(destination, out, to);
  if (!CloseFile(out) && result == kCopyDone) {
    result = kCopyIncomplete;
    DropPartialCopy(destination, -1, to);
  }
  close(in);
  return result;
}

}  // namespace platform
