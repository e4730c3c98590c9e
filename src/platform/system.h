// Standard output and the small system queries the program needs.
#pragma once
#include <cstddef>

namespace platform {

// Writes the bytes to standard output at once (no buffering), retrying
// short writes.
void WriteOutput(const char* text);
void WriteOutputBytes(const char* bytes, size_t size);

// Copies name into out (room for size bytes, cut to fit) for a person to
// read on standard output: control characters, and bytes that are not
// UTF-8, become '?'.
void MakePrintableName(const char* name, char* out, size_t size);

// The current directory into buffer; false when it cannot be told.
bool GetCurrentDirectory(char* buffer, size_t size);

}  // namespace platform
