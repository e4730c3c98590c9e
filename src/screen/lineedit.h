// The line editor and the name prompts, which fill the EntryBuffer.
#pragma once
#include <cstdint>

namespace screen {

constexpr int kEntryWidth = 32;
// What the EntryBuffer holds after a cancelled prompt.
constexpr char kCancelMarker = 0x18;

// The text typed at the last prompt, code page 437, trailing blanks cut;
// the CancelMarker alone after ESC.
extern char EntryBuffer[kEntryWidth + 1];

constexpr int kArchivePrompt = 1;
constexpr int kDirectoryPrompt = 2;

// Shows the prompt of a kind (1 archive name, 2 directory name) in the
// command window and edits the EntryBuffer there; returns 13 or 27.
uint16_t PromptForName(int kind);

// Edits the NUL-terminated text in place at the text position, its length
// the field's width; returns the key that ended the edit, 13 or 27.
uint16_t EditLine(char* text);

}  // namespace screen
