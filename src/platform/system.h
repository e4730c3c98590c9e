// Standard output and the small system queries the program needs.
#pragma once
#include <cstddef>

namespace platform {

// Writes the bytes to standard output at once (no buffering), retrying
// short writes.
void WriteOutput(const char* text);
void WriteOutputBytes(const char* bytes, size_t size);

// Copies name into out (room for size bytes, cut to fit) for a person to
// read on standard output: control characters, and bytes that are no
// character of the locale's set (UTF-8 almost everywhere), become '?'.
void MakePrintableName(const char* name, char* out, size_t size);

// Loads the user's locale for character types, once, unless a locale is in
// use already: the widths and cases of characters past ASCII come from it.
void UseLocale();

// The locale's character set: what the terminal takes and the keyboard
// sends, and what names on disk are written in.
enum class Charset {
  kUtf8,    // UTF-8, with encoders and decoders of our own
  kAscii,   // ASCII alone (the C locale): stand-ins past it
  kLocale,  // another set, through the C library's multibyte functions
};

// The locale's character set, told once. The locale's name tells UTF-8 in
// the common case without loading the locale; otherwise the loaded
// locale's set.
Charset LocaleCharset();

// The current directory into buffer; false when it cannot be told.
bool GetCurrentDirectory(char* buffer, size_t size);

}  // namespace platform
