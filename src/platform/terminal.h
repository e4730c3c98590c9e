// The terminal driver: the controlling terminal in raw mode, the drawing of
// the screen model, key reading and the signals that end or pause a run.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Opens /dev/tty, checks its size, enters raw mode and installs the signal
// handlers. On failure returns false with a message for the user in
// message (room for size bytes).
bool OpenTerminal(char* message, size_t size);

// Draws the model, then blocks until at least one key code is queued.
void WaitForKeys();

// Without a terminal: the keys that later waits hand out one at a time
// (the keyboard of a test). A wait with none left aborts.
void ScriptKeys(const uint16_t* keys, int count);

// Queues the codes of bytes already waiting on the terminal, without
// blocking.
void PollKeys();

// Draws the model, leaves the terminal's cursor at the model's cursor and
// returns the terminal to its normal mode, so that standard output writes
// from there on. Idempotent.
void HandOverTerminal();

// Restores the terminal's modes (normal mode, default cursor, colours
// reset). Runs at every end of the program once the terminal is open.
void RestoreTerminal();

// Sounds the bell: 0x07 on standard output, or on the terminal when
// standard output is not one.
void RingTerminalBell();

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
