// Code page 437 to Unicode, with the glyphs of the control bytes.
#include "screen/cp437.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/system.h"

namespace screen {

namespace {

// Indexed by the byte itself. Entry 0 is a space, so a NUL byte shows as a blank cell.
const char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by the byte less 0x80. UnicodeToCp437 searches this same table, so the order of the
// entries fixes both directions at once.
const char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

// The unsigned parameter keeps the last index within 0 to 127. Byte 0x9B, for example, reads
// kHigh[27], which is 0x00A2.
char32_t Cp437ToUnicode(unsigned char b) {
  if (b < 0x20) return kLow[b];
  if (b == 0x7F) return 0x2302;
  if (b < 0x80) return b;
  return kHigh[b - 0x80];
}

// Not a full inverse of Cp437ToUnicode: the control glyphs are not searched, so 0x263A gives -1
// although byte 1 shows as it.
int UnicodeToCp437(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 0; i < 128; i++)
    if (kHigh[i] == u) return 0x80 + i;
  return -1;
}

}  // namespace screen


namespace screen {

// Gathers six bits from each following byte: E2 82 AC goes 0x02, 0x82, 0x20AC. The loop stops at
// the first byte that is no continuation, so a NUL ends it before anything beyond is read. After a
// return of 0, cp may hold a partial value.
int DecodeUtf8(const unsigned char* p, char32_t& cp) {
  unsigned char b = p[0];
  int len;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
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
  // Refuses longer forms than needed (E0 80 AF would be 0x2F) and values past the last code point
  // (F4 90 80 80 would be 0x110000). Two-byte forms need no test, since leads C0 and C1 were
  // refused above.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp < 0xE000) return 0;
  return len;
}

// Writes no NUL; the caller goes by the returned length.
int EncodeUtf8(char32_t u, char* out) {
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (u >> 18));
  out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

int CharacterWidth(char32_t u) {
  // Control characters also get 1 here, so a caller has to sort them out first, as StoreShown
  // does.
  if (u < 0x300 || (u >= 0x2190 && u < 0x2200) || (u >= 0x2500 && u < 0x25A0)) return 1;
  platform::UseLocale();
  return wcwidth(static_cast<wchar_t>(u));
}

char32_t FoldCase(char32_t u) {
  // ASCII is folded by arithmetic, so its result does not depend on the locale.
  if (u < 0x80) return u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u;
  platform::UseLocale();
  return static_cast<char32_t>(std::towupper(static_cast<wint_t>(u)));
}

namespace {

// Stores what a decoded character shows as at out[count] (and the right
// half of one two columns wide after it); returns the cells it takes.
int StoreShown(char32_t cp, char32_t* out, int count, int max) {
  char32_t shown;
  if (cp < 0x20 || cp == 0x7F) {
    shown = Cp437ToUnicode(static_cast<unsigned char>(cp));
  } else if (cp < 0x80) {
    shown = cp;
  } else if (cp < 0xA0) {
    // 0x80 to 0x9F are control characters too; CharacterWidth would call them one column wide, so
    // they are caught before it is asked.
    shown = kSubstitute;
  } else {
    int width = CharacterWidth(cp);
    // Widths 0 and -1 become one substitute cell, so every character stored takes at least one
    // column.
    shown = width == 1 || width == 2 ? cp : kSubstitute;
    if (width == 2) {
      if (count < max) out[count] = cp;
      if (count + 1 < max) out[count + 1] = kWideTail;
      return 2;
    }
  }
  // The return value does not depend on max, so the callers' count runs on past the end of out
  // while nothing more is stored.
  if (count < max) out[count] = shown;
  return 1;
}

}  // namespace

int DecodeForScreen(const char* bytes, char32_t* out, int max) {
  if (platform::LocaleCharset() == platform::Charset::kLocale)
    return DecodeLocaleForScreen(bytes, out, max);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  int count = 0;
  while (*p) {
    char32_t cp;
    int len = DecodeUtf8(p, cp);
    if (len == 0) {
      if (count < max) out[count] = kSubstitute;
      count++;
      // Only one byte is skipped, so a good character right after a bad lead survives: E2 41 gives
      // the substitute, then A.
      p++;
      continue;
    }
    count += StoreShown(cp, out, count, max);
    p += len;
  }
  return count;
}

int DecodeLocaleForScreen(const char* bytes, char32_t* out, int max) {
  const char* p = bytes;
  size_t left = std::strlen(bytes);
  int count = 0;
  while (left > 0) {
    // A fresh state for each character, so a failed conversion leaves nothing behind for the next.
    std::mbstate_t state{};
    wchar_t wide = 0;
    size_t len = std::mbrtowc(&wide, p, left, &state);
    // The two error values are huge as size_t and must not reach p or left; a length of 0 would
    // never advance the loop.
    if (len == static_cast<size_t>(-1) || len == static_cast<size_t>(-2) || len == 0) {
      // A byte that starts no character of the set.
      if (count < max) out[count] = kSubstitute;
      count++;
      p++;
      left--;
      continue;
    }
    count += StoreShown(static_cast<char32_t>(wide), out, count, max);
    p += len;
    left -= len;
  }
  return count;
}

}  // namespace screen

namespace screen {

void Cp437ToLocale(const char* text, char* out, int size) {
  const bool multibyte = platform::LocaleCharset() == platform::Charset::kLocale;
  int o = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    // Room for the longest result of either branch: MB_LEN_MAX for wcrtomb, 4 for EncodeUtf8.
    char bytes[MB_LEN_MAX > 4 ? MB_LEN_MAX : 4];
    // Bytes below 0x80 skip Cp437ToUnicode, which would turn control codes into glyphs; a tab
    // stays a tab.
    const char32_t u = *p < 0x80 ? *p : Cp437ToUnicode(*p);
    int n = 0;
    if (multibyte) {
      // Typed in this set, so it has the character; '?' should it not.
      std::mbstate_t state{};
      size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(u), &state);
      n = length == static_cast<size_t>(-1) ? 0 : static_cast<int>(length);
      if (n == 0) bytes[n++] = '?';
    } else {
      n = EncodeUtf8(u, bytes);
    }
    // Stops before a character that would not fit whole with the NUL after it: with size 4, o 2
    // and n 2, the text ends at two bytes. As n is at least 1, a size of 0 stops here before any
    // write.
    if (o + n >= size) break;
    for (int i = 0; i < n; i++) out[o++] = bytes[i];
  }
  if (size > 0) out[o] = '\0';
}

}  // namespace screen
