// The file system as the commands and the file list need it.
#pragma once
#include <cstddef>

namespace platform {

// DOS attribute bits as told from a POSIX entry.
constexpr int kAttrReadOnly = 0x01;
constexpr int kAttrDirectory = 0x10;

// The attribute word of a named entry: the directory bit for a directory,
// the read-only bit when its owner may not write it; -1 when stat fails.
int GetAttributes(const char* name);

// Whether a name of the current directory is a plain directory (attribute
// word exactly the directory bit). Names that one listing of a small
// directory shows as regular files are answered without a stat.
bool IsPlainDirectory(const char* name);

// True when an entry of that name exists (a link counts, dangling or not).
bool EntryExists(const char* name);

// Opens a file for appending, creating it (mode 0666 less the umask) when
// absent; never follows a symbolic link. Returns a descriptor or -1.
int OpenForAppend(const char* name);
// Writes all bytes; false on any failure.
bool WriteAll(int fd, const char* bytes, size_t size);
// Closes; false when the close reports an error.
bool CloseFile(int fd);
// Deletes a file by name; false when it could not, a name that does not
// exist included.
bool DeleteFile(const char* name);

}  // namespace platform
