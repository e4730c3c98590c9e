// What CreateProcessW is given: the command line, quoted so that the
// Microsoft C run-time splits it back into the very arguments, and the
// entries of PATH that the program is looked for in. Pure: no windows.h.
#pragma once
#include <string>

namespace platform {

// Appends one argument to a command line as the run-time's splitting
// reads it back: as it is when it holds no blank, tab, line end or double
// quote and is not empty; otherwise in double quotes, a double quote
// inside as \" and the backslashes before a double quote (the closing one
// included) doubled.
void AppendQuotedArgument(const char* argument, std::string& line);

// The whole command line of argv (ended by a null entry): argument 0, the
// name the program is given for itself, then each argument after one
// blank. Argument 0 is read by other rules (up to a blank, or between two
// double quotes, no backslash escapes), so it may hold no double quote:
// false then, with line left empty.
bool BuildCommandLine(const char* const* argv, std::string& line);

// Takes the next directory from a PATH value (entries separated by ';',
// a part in double quotes kept whole, the quotes dropped; empty entries
// skipped) and moves rest past it. False when no entry is left.
bool NextPathEntry(const char*& rest, std::string& entry);

// The directory and a file name joined with a backslash, none added where
// the directory ends in '\' or '/'.
std::string JoinPath(const std::string& directory, const char* file);

}  // namespace platform
