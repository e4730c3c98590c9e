// The character set the archiver reads names in. ARJ32 takes names in the
// console's (OEM) code page unless told -hy, and its C run-time gives it
// its arguments in the ANSI code page: a name reaches it whole only in a
// set that holds every character of it.
#pragma once
#include <string>

namespace platform {

// Which code page, of GetOEMCP() and GetACP().
enum ArchiverCodePage {
  kArchiverListCodePage,      // the lines of the scratch list: OEM
  kArchiverArgumentCodePage,  // an argument: ANSI and OEM both must hold it
};

// Turns UTF-8 text into the bytes of the code page (for the list, LF
// becomes CR LF, the text-mode line end); false when a character has no
// exact form there (no best fit: a near form could name another file).
bool EncodeForArchiver(const char* utf8, ArchiverCodePage which, std::string& out);

}  // namespace platform
