// UTF-8 (with surrogates as their own three-byte forms) to and from UTF-16.
#include "platform/windows/wide.h"

#include "text/utf8.h"

namespace platform {

namespace {

// Decodes the character at p: its value, or -1 when the bytes are no
// shortest form of a value up to U+10FFFF. Surrogates are taken.
long DecodeAt(const unsigned char* p, int& length) {
  length = text::Utf8Length(p[0]);
  if (length == 0) {
    length = 1;
    return -1;
  }
  if (length == 1) return p[0];
  long value = p[0] & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    if ((p[i] & 0xC0) != 0x80) {
      length = i;  // the bad byte starts the next character
      return -1;
    }
    value = (value << 6) | (p[i] & 0x3F);
  }
  const long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF) return -1;
  return value;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool WidenUtf8(const char* utf8, std::u16string& out) {
  bool whole = true;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    int length = 0;
    long value = DecodeAt(p, length);
    p += length;
    if (value < 0) {
      out += u'\xFFFD';
      whole = false;
    } else if (value < 0x10000) {
      out += static_cast<char16_t>(value);
    } else {
      value -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (value >> 10));
      out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    }
  }
  return whole;
}

void NarrowUtf16(const char16_t* wide, size_t length, std::string& out) {
  for (size_t i = 0; i < length; i++) {
    char32_t value = wide[i];
    if (IsHigh(wide[i]) && i + 1 < length && IsLow(wide[i + 1])) {
      value = 0x10000 + ((value - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      i++;
    }
    char bytes[4];
    out.append(bytes, static_cast<size_t>(text::EncodeUtf8(value, bytes)));
  }
}

}  // namespace platform
