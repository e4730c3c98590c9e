// The terminal driver: the controlling terminal in raw mode, the drawing of
// the screen model, key reading and the signals that end or pause a run.
#pragma once
#include <cstddef>

namespace platform {

// Opens /dev/tty, checks its size, enters raw mode, installs the signal
// handlers and becomes the screen's keyboard: a wait for a key draws the
// model, sends its bells and reads the terminal. On failure returns false
// with a message for the user in message (room for size bytes).
bool OpenTerminal(char* message, size_t size);

// Draws the model, leaves the terminal's cursor at the model's cursor and
// returns the terminal to its normal mode, so that standard output writes
// from there on. Idempotent.
void HandOverTerminal();

// Restores the terminal's modes (normal mode, default cursor, colours
// reset). Runs at every end of the program once the terminal is open.
void RestoreTerminal();

// Handles a signal that arrived since the last check (ends the program for
// SIGINT, SIGTERM and SIGHUP; suspends for SIGTSTP; redraws after a resize).
void HandlePendingSignals();

// Status with which a pending terminating signal ends the run, or 0.
int PendingExitSignal();

}  // namespace platform

namespace platform {
// Resets the terminal's colours, after the closing message.
void ResetTerminalColours();
}  // namespace platform
