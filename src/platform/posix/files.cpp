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

#include <string>
#include <string_view>
#include <vector>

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

bool CloseFile(int fd) {
  // After EINTR the descriptor is released all the same; closing it again
  // could hit a descriptor opened since.
  return close(fd) == 0 || errno == EINTR;
}

bool DeleteFile(const char* name) { return unlink(name) == 0; }

}  // namespace platform
