// The terminal's description: read straight from its compiled file where
// ncurses would read that file first, else by ncurses' terminfo library,
// and given back at once: nothing of it stays held. The library costs
// about 0.045 ms more at start-up (its database walk, the checks of the
// terminal it was given, the whole entry parsed into allocations), a
// quarter of the time to the first frame.
#include "platform/posix/terminfo.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/auxv.h>
#endif

#include "platform/system.h"

// Last: it defines macros named after the capabilities. (It declares a
// struct screen too, so nothing of the screen model may come here.)
#include <term.h>

namespace platform {

namespace {

// Room for TERM in a message: its first line stays within 79 columns.
constexpr size_t kShownTermRoom = 24;

// TERM as a message shows it: printable, and cut to its room with "...".
void ShowTerm(const char* term, char* out, size_t size) {
  char printable[256];
  MakePrintableName(term, printable, sizeof printable);
  size_t room = size - 1 < kShownTermRoom ? size - 1 : kShownTermRoom;
  if (std::strlen(printable) > room)
    std::snprintf(out, size, "%.*s...", static_cast<int>(room - 3), printable);
  else
    std::snprintf(out, size, "%s", printable);
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

ColourMode PickColours(int colours) {
  if (IsSet("NO_COLOR")) return ColourMode::kNone;
  const char* colourTerm = std::getenv("COLORTERM");
  if (colourTerm != nullptr &&
      (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0))
    return ColourMode::kTrueColour;
  if (colours >= 256) return ColourMode::k256;
  return ColourMode::k16;
}

// The capabilities' places in a compiled entry (term.h's order).
constexpr int kGenericType = 6;      // gn: the library refuses it
constexpr int kHardCopy = 7;         // hc: the library refuses it
constexpr int kBackColorErase = 28;  // bce
constexpr int kMaxColors = 13;       // colors
constexpr int kCursorAddress = 10;   // cup
// Beyond these the entry is not an ordinary one: the library decides.
constexpr int kMostBooleans = 44, kMostNumbers = 39, kMostStrings = 414;
constexpr int kMostNameBytes = 512;
constexpr int kMostExtended = 1024;
constexpr size_t kMostEntryBytes = 32768;

int Short(const unsigned char* p) { return p[0] | p[1] << 8; }

// A number of the entry as the library gives it: -1 when absent,
// cancelled or out of its range.
int Number(const unsigned char* p, int width) {
  if (width == 2) {
    int v = Short(p);
    return v >= 0x8000 ? -1 : v;
  }
  int v = static_cast<int>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  return v < 0 ? -1 : v;
}

// Whether the extended part after the standard one holds together: one
// that does not makes the library give up the entry. Its string count must
// be what its offsets and names make: the strings present, then a name for
// every extended capability.
bool ExtendedPartFits(const unsigned char* p, size_t left, int width) {
  if (left < 10) return false;
  const int bools = Short(p), numbers = Short(p + 2), strings = Short(p + 4),
            items = Short(p + 6), table = Short(p + 8);
  if (bools > kMostExtended || numbers > kMostExtended || strings > kMostExtended ||
      table > static_cast<int>(kMostEntryBytes))
    return false;
  size_t at = 10 + static_cast<size_t>(bools);
  if (at % 2) at++;
  at += static_cast<size_t>(numbers) * width;
  const size_t offsets = at;
  at += static_cast<size_t>(strings + bools + numbers + strings) * 2;
  at += static_cast<size_t>(table);
  if (at > left) return false;
  int present = 0;
  for (int i = 0; i < strings; i++) {
    const int offset = Short(p + offsets + 2 * i);
    if (offset < 0x8000)
      present++;
    else if (offset != 0xFFFF)
      return false;  // cancelled or out of range: the library's to judge
  }
  return items == present + bools + numbers + strings;
}

#if defined(KELVOR_TERMINFO_DIRS)
// The path of an entry, then the entry itself: one buffer, so start-up
// touches one page for both.
unsigned char EntryBuffer[kMostEntryBytes + 1];

// Opens folder/suffix/c/name (c the first character of name); -1 with
// errno when it cannot.
int OpenEntry(const char* folder, size_t folderLength, const char* suffix, const char* name) {
  char* path = reinterpret_cast<char*>(EntryBuffer);
  const size_t suffixLength = std::strlen(suffix), nameLength = std::strlen(name);
  if (folderLength + suffixLength + nameLength + 4 > 4096) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char* at = path;
  std::memcpy(at, folder, folderLength);
  at += folderLength;
  std::memcpy(at, suffix, suffixLength);
  at += suffixLength;
  *at++ = '/';
  *at++ = name[0];
  *at++ = '/';
  std::memcpy(at, name, nameLength + 1);
  return open(path, O_RDONLY | O_CLOEXEC);
}

// Reads the open entry whole and parses it; false for the library to decide.
bool ReadOpenEntry(int fd, TerminfoCaps& caps) {
  size_t size = 0;
  ssize_t got;
  do {
    got = read(fd, EntryBuffer + size, sizeof EntryBuffer - size);
    if (got > 0) size += static_cast<size_t>(got);
  } while ((got > 0 && size < sizeof EntryBuffer) || (got < 0 && errno == EINTR));
  close(fd);
  // Read to its end (a last read of 0): no more than an entry holds.
  return got == 0 && ParseCompiledEntry(EntryBuffer, size, caps);
}
#endif

}  // namespace

bool ParseCompiledEntry(const unsigned char* bytes, size_t size, TerminfoCaps& caps) {
  if (size < 12) return false;
  const int magic = Short(bytes);
  const int width = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
  if (width == 0) return false;
  const int nameBytes = Short(bytes + 2), bools = Short(bytes + 4), numbers = Short(bytes + 6),
            strings = Short(bytes + 8), table = Short(bytes + 10);
  if (nameBytes > kMostNameBytes || bools > kMostBooleans || numbers > kMostNumbers ||
      strings > kMostStrings || table > static_cast<int>(kMostEntryBytes))
    return false;
  const size_t flagsAt = 12 + static_cast<size_t>(nameBytes);
  size_t at = flagsAt + bools;
  if (at % 2) at++;
  const size_t numbersAt = at;
  at += static_cast<size_t>(numbers) * width;
  const size_t offsetsAt = at;
  at += static_cast<size_t>(strings) * 2;
  const size_t tableAt = at;
  at += static_cast<size_t>(table);
  if (at > size) return false;
  const unsigned char* flags = bytes + flagsAt;
  const unsigned char* numberAt = bytes + numbersAt;
  const unsigned char* offsets = bytes + offsetsAt;
  const unsigned char* stringTable = bytes + tableAt;
  // A table without strings is not read by the library: an odd entry.
  if (strings == 0 && table > 0) return false;
  if (at % 2) at++;
  if (at < size && !ExtendedPartFits(bytes + at, size - at, width)) return false;

  // A flag is set by the byte 1 alone, as the library reads it.
  auto flag = [&](int i) { return i < bools && flags[i] == 1; };
  if (flag(kGenericType) || flag(kHardCopy)) return false;
  caps.bce = flag(kBackColorErase);
  caps.colours = kMaxColors < numbers ? Number(numberAt + kMaxColors * width, width) : -1;
  caps.placesCursor = false;
  if (kCursorAddress < strings) {
    // As the library takes a string: an offset inside the table, ended
    // within it.
    const int offset = Short(offsets + kCursorAddress * 2);
    if (offset < table)
      caps.placesCursor = std::memchr(stringTable + offset, '\0', static_cast<size_t>(table - offset)) != nullptr;
  }
  return true;
}

bool ReadEntryDirectly(const char* term, TerminfoCaps& caps) {
#if defined(KELVOR_TERMINFO_DIRS)
  // Where the library's search could start elsewhere, or a name it takes
  // apart, it is asked.
  if (std::getenv("TERMINFO") != nullptr || std::getenv("TERMINFO_DIRS") != nullptr) return false;
  if (*term == '\0' || std::strchr(term, '/') != nullptr || std::strcmp(term, ".") == 0 ||
      std::strcmp(term, "..") == 0)
    return false;
#if defined(__linux__)
  if (getauxval(AT_SECURE) != 0) return false;
#else
  if (issetugid()) return false;
#endif
  // ~/.terminfo first, then the library's folders in its order; the first
  // file found is the one it reads.
  const char* home = std::getenv("HOME");
  bool homeTried = home == nullptr || *home == '\0';
  const char* folders = KELVOR_TERMINFO_DIRS;
  for (;;) {
    int fd;
    if (!homeTried) {
      homeTried = true;
      fd = OpenEntry(home, std::strlen(home), "/.terminfo", term);
    } else {
      if (*folders == '\0') return false;
      const size_t length = std::strcspn(folders, ":");
      const char* folder = folders;
      folders += length + (folders[length] == ':');
      if (length == 0) continue;
      fd = OpenEntry(folder, length, "", term);
    }
    if (fd >= 0) return ReadOpenEntry(fd, caps);
    if (errno != ENOENT && errno != ENOTDIR) return false;
  }
#else
  (void)term;
  (void)caps;
  return false;
#endif
}

int ReadEntryWithLibrary(const char* term, TerminfoCaps& caps, int& error) {
  // With an error out-parameter setupterm neither prints nor exits.
  error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != 0) return -1;
  const char* cursorAddress = tigetstr("cup");
  caps.placesCursor = cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
  caps.bce = tigetflag("bce") > 0;
  caps.colours = tigetnum("colors");
  del_curterm(cur_term);
  return 0;
}

bool ReadTerminalTraits(TerminalTraits& traits, char* message, size_t size) {
  traits = TerminalTraits{ColourMode::k16, false, text::Charset::kAscii, 0};
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    std::snprintf(message, size, "KELVOR can't place the cursor on this terminal: TERM is not set.");
    return false;
  }
  char shown[kShownTermRoom + 1];
  TerminfoCaps caps;
  int error = 0;
  if (!ReadEntryDirectly(term, caps) && ReadEntryWithLibrary(term, caps, error) != 0) {
    ShowTerm(term, shown, sizeof shown);
    std::snprintf(message, size, "KELVOR can't place the cursor on this terminal (TERM=%s):\n%s",
                  shown,
                  error < 0 ? "no terminfo database was found." : "terminfo does not know it.");
    return false;
  }
  traits.bce = caps.bce;
  if (!caps.placesCursor) {
    ShowTerm(term, shown, sizeof shown);
    std::snprintf(message, size, "KELVOR can't place the cursor on this terminal (TERM=%s).", shown);
    return false;
  }
  traits.colours = PickColours(caps.colours);
  traits.charset = LocaleCharset();
  return true;
}

}  // namespace platform
