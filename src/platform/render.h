// Frame drawing: the bytes that bring a terminal from what it shows (the
// front buffer) to what the screen model holds. Pure: no terminal here.
#pragma once
#include <cstdint>
#include <string>

#include "screen/textscreen.h"

namespace platform {

// What the terminal shows, as far as we know it.
struct FrontBuffer {
  screen::Cell cells[screen::kRows][screen::kColumns];
  bool valid;          // false: contents unknown, the next frame redraws all
  int row, column;     // the terminal's cursor, 0 when unknown
  int attr;            // the colour attribute on the wire, -1 when unknown
  uint16_t shape;      // the cursor shape on the wire, 0 when unknown
  bool cursorHidden;
};

void InvalidateFront(FrontBuffer& front);

// Appends to out the bytes that make the terminal show the model, with the
// cursor at the model's text position. utf8: the terminal takes UTF-8;
// otherwise every character outside ASCII goes as an ASCII stand-in.
void RenderFrame(const screen::TextScreen& model, FrontBuffer& front, bool utf8,
                 std::string& out);

// The ANSI colour number (0-7) of a DOS colour's low three bits.
int AnsiColour(int dos);

// The SGR sequence that sets a DOS attribute.
void AppendAttr(int attr, std::string& out);

}  // namespace platform
