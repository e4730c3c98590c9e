// Command lines quoted for the Microsoft C run-time, and PATH entries.
#include "platform/windows/cmdline.h"

#include <cstring>

namespace platform {

void AppendQuotedArgument(const char* argument, std::string& line) {
  if (*argument != '\0' && std::strpbrk(argument, " \t\n\v\"") == nullptr) {
    line += argument;
    return;
  }
  line += '"';
  for (const char* p = argument;; p++) {
    // Backslashes are literal but where a double quote follows them.
    size_t backslashes = 0;
    while (*p == '\\') {
      backslashes++;
      p++;
    }
    if (*p == '\0') {
      // Before the closing quote: each one doubled.
      line.append(backslashes * 2, '\\');
      break;
    }
    if (*p == '"') {
      // Doubled, and one more for the quote itself.
      line.append(backslashes * 2 + 1, '\\');
      line += '"';
    } else {
      line.append(backslashes, '\\');
      line += *p;
    }
  }
  line += '"';
}

bool BuildCommandLine(const char* const* argv, std::string& line) {
  line.clear();
  const char* name = argv[0];
  if (std::strchr(name, '"') != nullptr) return false;
  bool quoted = *name == '\0' || std::strpbrk(name, " \t") != nullptr;
  if (quoted) line += '"';
  line += name;
  if (quoted) line += '"';
  for (const char* const* arg = argv + 1; *arg != nullptr; arg++) {
    line += ' ';
    AppendQuotedArgument(*arg, line);
  }
  return true;
}

bool NextPathEntry(const char*& rest, std::string& entry) {
  for (;;) {
    entry.clear();
    bool quoted = false;
    while (*rest != '\0' && (quoted || *rest != ';')) {
      if (*rest == '"')
        quoted = !quoted;
      else
        entry += *rest;
      rest++;
    }
    bool ended = *rest == '\0';
    if (!ended) rest++;  // past the ';'
    if (!entry.empty()) return true;
    if (ended) return false;
  }
}

std::string JoinPath(const std::string& directory, const char* file) {
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += file;
  return path;
}

}  // namespace platform
