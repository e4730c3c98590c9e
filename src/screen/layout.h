// The fixed screen layout: title area, command frame and help panel.
#pragma once

namespace screen {

// Blanks the whole screen in the current colours by scrolling it away.
void ClearScreen();
// Row 1, the title; row 2, the rule with the current directory.
void DrawTitleArea();
// The frame line of the command window and its two separators; the
// command window must be the current window, the position at its (1, 1).
void DrawCommandFrame();
// The two help lines of a mode (1 menu, 2 directory window, 3 prompt,
// 4 delete question) in the help panel, which stays the current window.
void ShowHelp(int mode);

}  // namespace screen
