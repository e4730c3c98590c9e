// Names between KELVOR's UTF-8 and the UTF-16 of Windows. Pure: no
// windows.h, so the conversions are tested on every platform.
//
// A Windows name is any sequence of 16-bit units, unpaired surrogates
// included; such a unit goes as its own three-byte form (WTF-8), so that
// every name the system gives comes back to it unchanged.
#pragma once
#include <string>

namespace platform {

// Appends the UTF-16 form of a UTF-8 text (three-byte surrogate forms
// taken as the units they stand for) to out. A byte that starts no
// character becomes U+FFFD; returns false when that happened, so that a
// file call can refuse a name that would reach another file.
bool WidenUtf8(const char* utf8, std::u16string& out);

// Appends the UTF-8 form of a UTF-16 text of length units to out; an
// unpaired surrogate goes as its own three-byte form.
void NarrowUtf16(const char16_t* wide, size_t length, std::string& out);

}  // namespace platform
