// Paths as Windows would read them, and the \\?\ form that it reads as
// they are. Pure: no windows.h, so the rules are tested on every platform.
//
// Windows rewrites a path it is given in the usual form: it drops the dots
// and blanks that end its last part ("v.txt." opens v.txt), resolves "."
// and "..", and takes '/' for '\'. A path in the \\?\ form reaches the
// system's name space untouched, past 260 characters too.
#pragma once
#include <string>

namespace platform {

// The \\?\ form of name's full path. base is the full path a name that is
// not absolute is read against: the current directory, or for "X:name"
// the current directory of drive X. Separators become '\', "." and ".."
// are resolved as Windows resolves them, every other part is kept as it
// is. False where name must go as it is: it names a device (NUL, CON,
// COM1, ... in every directory; the \\?\ form would name a file instead),
// or it is in the \\?\ or \\.\ form already, or base is no full path.
bool MakeVerbatimPath(const std::u16string& name, const std::u16string& base, std::u16string& out);

// Whether a part of path (parts between '/' and '\') ends in a dot or a
// blank, "." and ".." aside: such a name reaches another file unless it
// goes in the \\?\ form, and the archiver's run-time has no such form.
bool HasPartEndingInDotOrBlank(const char* path);

}  // namespace platform
