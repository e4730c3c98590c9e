// The byte-for-byte copy of one file on Windows, with the guarantees of
// the POSIX one: the destination looked at before it is written (not the
// source, not a marked file, a file on disk), only what the copy made or
// changed dropped after a failure, on disk before a Move deletes its
// source, and Ctrl-C seen between two blocks.
#include "platform/copy.h"

#include "platform/exitsignal.h"
#include "platform/windows/win.h"

namespace platform {

namespace {

// Large enough that the calls cost nothing next to the bytes moved, small
// enough that a Ctrl-C between two blocks is seen at once.
constexpr DWORD kCopyBufferSize = 1024 * 1024;
char CopyBuffer[kCopyBufferSize];

// A file of the disk, not a directory nor a device (CON, NUL, COM1 are
// names in every directory) nor a pipe.
bool IsRegular(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(handle) == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The volume and the file index tell the file; for a regular file the
// length and the last write time (100 ns steps) tell its version.
FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info, bool regular) {
  FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.regular = regular;
  const long long ticks =
      static_cast<long long>((static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                             info.ftLastWriteTime.dwLowDateTime);
  stamp.size = regular ? static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                                info.nFileSizeLow)
                       : 0;
  stamp.modifiedSeconds = regular ? ticks / 10000000 : 0;
  stamp.modifiedNanoseconds = regular ? (ticks % 10000000) * 100 : 0;
  return stamp;
}

bool SameIndex(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool DeleteOnClose(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool CutToZero(HANDLE handle) {
  LARGE_INTEGER zero = {};
  return SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

bool WriteWhole(HANDLE out, const char* bytes, DWORD size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(out, bytes, size, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

enum Transfer { kTransferred, kTransferFailed, kTransferStopped };

// Reads until the end of the file; a Ctrl-C (or the console's closing)
// stops it between two blocks.
Transfer CopyBlocks(HANDLE in, HANDLE out) {
  for (;;) {
    if (PendingExitSignal() != 0) return kTransferStopped;
    DWORD n = 0;
    if (!ReadFile(in, CopyBuffer, kCopyBufferSize, &n, nullptr)) return kTransferFailed;
    if (n == 0) return kTransferred;
    if (!WriteWhole(out, CopyBuffer, n)) return kTransferFailed;
  }
}

// Whether the copy may write into the file open on out: not the source,
// not a marked file, a regular file.
CopyResult CheckDestination(const BY_HANDLE_FILE_INFORMATION& from, HANDLE out,
                            const BY_HANDLE_FILE_INFORMATION& to, const CopyOptions& options) {
  if (SameIndex(from, to)) return kCopySameFile;
  FileStamp stamp = StampOf(to, false);
  for (int i = 0; i < options.markedCount; i++)
    if (IsSameFile(stamp, options.marked[i])) return kCopyOntoMarked;
  if (!IsRegular(out, to)) return kCopyCantCreate;
  return kCopyDone;
}

// Opens the destination for writing, made new when absent; one that
// exists is checked once open and before anything is written. With DELETE
// access the handle can drop the very file it wrote; an existing file
// that grants no delete is opened without it (and only cut after a
// failure). A file made here is new: it cannot be the source nor a
// marked file.
CopyResult OpenDestination(const std::wstring& destination, const BY_HANDLE_FILE_INFORMATION& from,
                           const CopyOptions& options, HANDLE& out, BY_HANDLE_FILE_INFORMATION& to,
                           bool& created, bool& deletable) {
  out = CreateFileW(destination.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  created = out != INVALID_HANDLE_VALUE;
  deletable = created;
  if (created) {
    // A device name opens the device whatever the disposition says: it
    // was not made, and is not dropped.
    if (GetFileInformationByHandle(out, &to) && IsRegular(out, to)) return kCopyDone;
    created = deletable = false;
    CloseHandle(out);
    out = INVALID_HANDLE_VALUE;
    return kCopyCantCreate;
  }
  DWORD error = GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return kCopyCantCreate;
  // Not cut on open: the destination may turn out to be one it must not be.
  out = CreateFileW(destination.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  deletable = out != INVALID_HANDLE_VALUE;
  if (!deletable)
    out = CreateFileW(destination.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return kCopyCantCreate;
  CopyResult result = GetFileInformationByHandle(out, &to) ? CheckDestination(from, out, to, options)
                                                           : kCopyCantCreate;
  if (result != kCopyDone) {
    CloseHandle(out);
    out = INVALID_HANDLE_VALUE;
  }
  return result;
}

}  // namespace

bool ReadFileStamp(const char* name, FileStamp& stamp) {
  std::wstring wide;
  if (!WidenName(name, wide)) return false;
  // No data access: it stands in no one's way. Links are followed; a
  // directory opens with backup semantics.
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  if (known) stamp = StampOf(info, IsRegular(handle, info));
  CloseHandle(handle);
  return known;
}

CopyResult CopyFileContents(const char* source, const char* destination, const CopyOptions& options,
                            FileStamp* copied) {
  std::wstring from, to;
  if (!WidenName(source, from)) return kCopyCantOpenSource;
  if (!WidenName(destination, to)) return kCopyCantCreate;
  HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return kCopyCantOpenSource;
  BY_HANDLE_FILE_INFORMATION fromInfo;
  if (!GetFileInformationByHandle(in, &fromInfo) || !IsRegular(in, fromInfo)) {
    CloseHandle(in);
    return kCopyCantOpenSource;
  }
  if (copied) *copied = StampOf(fromInfo, true);

  HANDLE out = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION toInfo;
  bool created = false, deletable = false;
  CopyResult result = OpenDestination(to, fromInfo, options, out, toInfo, created, deletable);
  if (result != kCopyDone) {
    CloseHandle(in);
    return result;
  }
  // Through a link only the bytes go after a failure, and the user's
  // link stays; a file named directly (or made here) goes whole.
  const DWORD named = GetFileAttributesW(to.c_str());
  const bool throughLink = !created && named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT);
  // Only what the copy made or changed is dropped after a failure: an
  // existing file that could not even be cut stays as it was.
  bool changed = created;
  const bool longer = toInfo.nFileSizeHigh != 0 || toInfo.nFileSizeLow != 0;
  if (longer && !CutToZero(out)) result = kCopyCantCreate;
  if (result == kCopyDone) {
    changed = true;
    Transfer transfer = CopyBlocks(in, out);
    if (transfer == kTransferStopped)
      result = kCopyInterrupted;
    else if (transfer != kTransferred)
      result = kCopyIncomplete;
  }
  if (result == kCopyDone && options.flush && !FlushFileBuffers(out)) result = kCopyIncomplete;
  if (result != kCopyDone && changed) {
    if (deletable && !throughLink)
      DeleteOnClose(out);
    else
      CutToZero(out);
  }
  if (!CloseHandle(out) && result == kCopyDone) {
    // Not known to be whole: the name goes while it is still that file.
    result = kCopyIncomplete;
    HANDLE again = CreateFileW(to.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION now;
    if (again != INVALID_HANDLE_VALUE) {
      if (GetFileInformationByHandle(again, &now) && SameIndex(now, toInfo)) {
        if (throughLink)
          CutToZero(again);
        else
          DeleteOnClose(again);
      }
      CloseHandle(again);
    }
  }
  CloseHandle(in);
  return result;
}

}  // namespace platform
