// Standard output, printable names and the current directory.
#include "platform/system.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

void WriteOutputBytes(const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to tell it
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void WriteOutput(const char* text) { WriteOutputBytes(text, std::strlen(text)); }

namespace {

// Length of the UTF-8 character at p that is printable (no C1 control,
// well formed, shortest form), or 0.
int PrintableUtf8Length(const unsigned char* p) {
  unsigned char b = p[0];
  int len;
  unsigned cp;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  for (int i = 1; i < len; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp < 0xE000) return 0;
  if (cp >= 0x80 && cp < 0xA0) return 0;  // C1 controls act as escapes on some terminals
  return len;
}

}  // namespace

void MakePrintableName(const char* name, char* out, size_t size) {
  if (size == 0) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  size_t o = 0;
  while (*p && o + 1 < size) {
    if (*p < 0x80) {
      out[o++] = (*p < 0x20 || *p == 0x7F) ? '?' : static_cast<char>(*p);
      p++;
      continue;
    }
    int len = PrintableUtf8Length(p);
    if (len == 0) {
      out[o++] = '?';
      p++;
      continue;
    }
    if (o + static_cast<size_t>(len) + 1 > size) break;
    std::memcpy(out + o, p, static_cast<size_t>(len));
    o += static_cast<size_t>(len);
    p += len;
  }
  out[o] = '\0';
}

bool GetCurrentDirectory(char* buffer, size_t size) { return getcwd(buffer, size) != nullptr; }

}  // namespace platform
