// The file system: attributes, the scratch list and deletes.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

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
// enough that one listing costs less than a stat per name. Fixed storage:
// the names end to end, and their offsets sorted by name. On Linux the
// listing reads into the same storage, each batch after the names kept so
// far, its names moved down to follow them: no buffer of its own to touch.
constexpr size_t kListedBytes = 32768;  // more than a folder of 16 KiB holds
constexpr int kListedMost = 1024;
constexpr int kListedFromNames = 40;  // fewer names are stat-ed
alignas(8) char ListedNames[kListedBytes];
uint16_t ListedAt[kListedMost];
// -1 until the folder is listed. Initialised, so it lies in the data that
// start-up has written already, not on a zero page read then written.
int ListedCount = -1;

// Keeps one regular file's name; false when the storage is full, so the
// listing is given up and every name is stat-ed. The name may lie in the
// storage itself, past the names kept.
bool KeepName(const char* name, size_t& used) {
  const size_t length = std::strlen(name) + 1;
  if (ListedCount >= kListedMost || used + length > kListedBytes) return false;
  std::memmove(ListedNames + used, name, length);
  ListedAt[ListedCount++] = static_cast<uint16_t>(used);
  used += length;
  return true;
}

bool NameBefore(uint16_t a, uint16_t b) { return std::strcmp(ListedNames + a, ListedNames + b) < 0; }

// Reads the directory open on fd; false when it holds more than the storage.
bool ReadNames(int fd) {
  size_t used = 0;
  int seen = 0;
#if defined(__linux__)
  // getdents64 straight into the storage: no DIR and no allocation. A
  // name moved down ends before the next entry, which stays unread.
  constexpr size_t kLeastBatch = 1024;  // room for a few of the longest entries
  for (;;) {
    const size_t at = (used + 7) & ~size_t{7};
    if (kListedBytes - at < kLeastBatch) return false;
    ssize_t got = getdents64(fd, ListedNames + at, kListedBytes - at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t offset = 0; offset < got;) {
      const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(ListedNames + at + offset);
      offset += entry->d_reclen;
      if (++seen > kListedMost) return false;  // larger than its size said: stat instead
      if (entry->d_type == DT_REG && !KeepName(entry->d_name, used)) return false;
    }
  }
#else
  DIR* dir = fdopendir(dup(fd));
  if (dir == nullptr) return false;
  bool whole = true;
  while (struct dirent* entry = readdir(dir)) {
    if (++seen > kListedMost || (entry->d_type == DT_REG && !KeepName(entry->d_name, used))) {
      whole = false;
      break;
    }
  }
  closedir(dir);
  return whole;
#endif
}

void ListRegularFiles() {
  ListedCount = 0;
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size <= 16384) {
    if (ReadNames(fd))
      std::sort(ListedAt, ListedAt + ListedCount, NameBefore);
    else
      ListedCount = 0;
  }
  close(fd);
}

}  // namespace

bool IsPlainDirectory(const char* name, int names) {
  // The listing costs about what 60 stat calls do (0.04 ms for a folder of
  // 100 on ext4, which hashes every entry; more for a larger one): for
  // fewer names, a stat each.
  if (ListedCount < 0) {
    if (names < kListedFromNames)
      ListedCount = 0;
    else
      ListRegularFiles();
  }
  const uint16_t* at = std::lower_bound(
      ListedAt, ListedAt + ListedCount, name,
      [](uint16_t offset, const char* key) { return std::strcmp(ListedNames + offset, key) < 0; });
  if (at != ListedAt + ListedCount && std::strcmp(ListedNames + *at, name) == 0) return false;
  return GetAttributes(name) == kAttrDirectory;
}

bool EntryExists(const char* name) {
  struct stat st;
  return lstat(name, &st) == 0;
}

int CreateNewFile(const char* name, int& held) {
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) {
    int saved = errno;
    close(fd);
    unlink(name);
    errno = saved;
    return -1;
  }
  return fd;
}

bool DeleteHeldFile(const char* name, int held) {
  struct stat named, ours;
  bool same = lstat(name, &named) == 0 && fstat(held, &ours) == 0 &&
              named.st_dev == ours.st_dev && named.st_ino == ours.st_ino;
  bool deleted = same && unlink(name) == 0;
  close(held);
  return deleted;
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

bool WriteListLine(int fd, const char* name) {
  return WriteAll(fd, name, std::strlen(name)) && WriteAll(fd, "\n", 1);
}

bool CloseFile(int fd) {
  // After EINTR the descriptor is released all the same; closing it again
  // could hit a descriptor opened since.
  return close(fd) == 0 || errno == EINTR;
}

bool DeleteFile(const char* name) { return unlink(name) == 0; }

}  // namespace platform
