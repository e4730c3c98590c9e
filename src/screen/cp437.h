// Code page 437, the program's own character set, and its Unicode forms.
#pragma once
#include <cstdint>

namespace screen {

// The Unicode character that shows code page 437 byte b, control bytes as
// their glyphs (0x1B the left arrow).
char32_t Cp437ToUnicode(unsigned char b);
// The code page 437 byte for a Unicode character, or -1 when it has none.
// Control characters map to themselves.
int UnicodeToCp437(char32_t u);

}  // namespace screen

namespace screen {

// How many columns a printable character takes (0, 1 or 2; -1 when the
// locale does not know it), and its upper-case form. Past ASCII both load
// the locale on first use; box drawing and arrows need none.
int CharacterWidth(char32_t u);
char32_t FoldCase(char32_t u);

// The substitute glyph for a byte or character that cannot be shown.
constexpr char32_t kSubstitute = 0xFFFD;
// The right half of a character two columns wide, in the cell after it.
constexpr char32_t kWideTail = 0x110000;
// The mark that a text was cut to fit.
constexpr char32_t kCutMark = 0x2026;

// Decodes the well-formed UTF-8 character at p (shortest form, no
// surrogate); returns its length, or 0 when p does not start one.
int DecodeUtf8(const unsigned char* p, char32_t& cp);
// Writes the UTF-8 form of a character to out (room for 4); returns its length.
int EncodeUtf8(char32_t cp, char* out);

// Turns bytes (a name or path, in the locale's character set: UTF-8, or
// through DecodeLocaleForScreen another set the locale has) into at most
// max cells for the screen: control characters as their code page 437
// glyphs, a character two columns wide as itself and kWideTail, bytes that
// do not decode and characters of no width as the substitute glyph.
// Returns the number of cells the whole text takes; only the first max are
// stored.
int DecodeForScreen(const char* bytes, char32_t* out, int max);
// The same with the bytes decoded by the current locale (mbrtowc).
int DecodeLocaleForScreen(const char* bytes, char32_t* out, int max);

}  // namespace screen

namespace screen {

// Turns a code page 437 text (what is typed at a prompt) into the
// locale's character set (UTF-8 but in a locale of another set), as paths
// and arguments take it; out has room for size bytes (MB_LEN_MAX per
// character is enough).
void Cp437ToLocale(const char* text, char* out, int size);

}  // namespace screen
