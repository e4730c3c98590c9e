// Command lines quoted for the Microsoft C run-time and split by its
// rules, patterns, and PATH entries.
#include "platform/windows/cmdline.h"

#include <algorithm>
#include <cstring>

#include "text/utf8.h"

namespace platform {

// Only appends: the blank between arguments is the caller's, as in BuildCommandLine.
// SplitCommandLine undoes the quoting.
void AppendQuotedArgument(const char* argument, std::string& line) {
  // An empty argument needs its quotes: bare, it would vanish and the later arguments would move
  // up one place.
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
    // One backslash and a quote become three and a quote: the splitter halves three to one and
    // takes the odd one as the quote's escape.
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
  // Must not be null: unlike the later entries, it is read without a test.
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

std::vector<SplitArgument> SplitCommandLine(const char* line) {
  std::vector<SplitArgument> args;
  const char* p = line;
  // The name is pushed even when empty, so the result holds at least one element.
  SplitArgument name = {"", *p == '"'};
  if (name.quoted) {
    for (p++; *p != '\0' && *p != '"'; p++) name.text += *p;
    if (*p == '"') p++;
  } else {
    for (; *p != '\0' && *p != ' ' && *p != '\t'; p++) name.text += *p;
  }
  args.push_back(name);
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '\0') return args;
    SplitArgument arg = {"", false};
    // The state at this point of the line, whereas arg.quoted stays set once a quote has switched
    // it.
    bool inQuotes = false;
    for (;;) {
      size_t backslashes = 0;
      while (*p == '\\') {
        backslashes++;
        p++;
      }
      if (*p == '"') {
        arg.text.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg.text += '"';
          p++;
        } else if (inQuotes && p[1] == '"') {
          // Quoting stays on after the pair: "a""b c" is the one argument a"b c.
          arg.text += '"';
          p += 2;
        } else {
          inQuotes = !inQuotes;
          arg.quoted = true;
          p++;
        }
        continue;
      }
      arg.text.append(backslashes, '\\');
      if (*p == '\0' || (!inQuotes && (*p == ' ' || *p == '\t'))) break;
      arg.text += *p++;
    }
    args.push_back(arg);
  }
}

namespace {

// The bytes of the character at p: a byte that starts none is one.
size_t CharacterLength(const char* p) {
  // At least one byte, so matching always advances, and a sequence cut short stops at the
  // terminator.
  int length = text::Utf8Length(static_cast<unsigned char>(*p));
  size_t n = 1;
  while (n < static_cast<size_t>(length) && p[n] != '\0') n++;
  return n;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' and '?' alone, without the rule for ".*": the last '*' seen is
// where a mismatch goes back to, one character further into the name.
bool MatchesStars(const char* pattern, const char* name) {
  // Only the last star is kept. With *ab and aab, the first try fails at the second a; resume
  // moves on one character and ab then matches.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = ++pattern;
      resume = name;
      continue;
    }
    const size_t length = CharacterLength(name);
    if (*pattern == '?') {
      pattern++;
      name += length;
      continue;
    }
    const size_t patternLength = CharacterLength(pattern);
    // Equal lengths keep the byte comparison inside both characters.
    bool same = *pattern != '\0' && patternLength == length;
    for (size_t i = 0; same && i < length; i++) same = UpperAscii(pattern[i]) == UpperAscii(name[i]);
    if (same) {
      pattern += length;
      name += length;
      continue;
    }
    if (star == nullptr) return false;
    pattern = star;
    resume += CharacterLength(resume);
    name = resume;
  }
  while (*pattern == '*') pattern++;
  return *pattern == '\0';
}

}  // namespace

// The second try drops the ".*": readme.* fails on readme at the dot, then matches as readme.
bool MatchesPattern(const char* pattern, const char* name) {
  if (MatchesStars(pattern, name)) return true;
  const size_t length = std::strlen(pattern);
  if (length < 2 || std::strcmp(pattern + length - 2, ".*") != 0 || std::strchr(name, '.') != nullptr) return false;
  return MatchesStars(std::string(pattern, length - 2).c_str(), name);
}

std::vector<std::string> SelectMatches(const char* pattern, const std::vector<FoundEntry>& entries) {
  std::vector<std::string> names;
  for (const FoundEntry& entry : entries) {
    if (entry.hidden || entry.name == "." || entry.name == "..") continue;
    // The key decides the match, but the name is what the caller gets.
    if (MatchesPattern(pattern, entry.key.c_str())) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool NextPathEntry(const char*& rest, std::string& entry) {
  for (;;) {
    entry.clear();
    bool quoted = false;
    // A semicolon in quotes doesn't separate: "C:\a;b";D:\x gives C:\a;b, then D:\x.
    while (*rest != '\0' && (quoted || *rest != ';')) {
      if (*rest == '"')
        quoted = !quoted;
      else
        entry += *rest;
      rest++;
    }
    // Noted before the step, so rest stays on the terminator and a further call returns false.
    bool ended = *rest == '\0';
    if (!ended) rest++;  // past the ';'
    if (!entry.empty()) return true;
    if (ended) return false;
  }
}

std::string JoinPath(const std::string& directory, const char* file) {
  std::string path = directory;
  // An empty directory gives the file name alone; the test also guards back(), which needs a
  // character.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += file;
  return path;
}

}  // namespace platform
