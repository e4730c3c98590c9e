// UTF-8: the one decoder and encoder of the program.
#pragma once

namespace text {

// Decodes the well-formed UTF-8 character at p (shortest form, no
// surrogate); returns its length, or 0 when p does not start one.
int DecodeUtf8(const unsigned char* p, char32_t& cp);
// Writes the UTF-8 form of a character to out (room for 4); returns its length.
int EncodeUtf8(char32_t cp, char* out);

}  // namespace text
