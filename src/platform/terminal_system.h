// What each system's terminal does for the one terminal driver
// (platform/driver.cpp), and what the driver offers back. Included by the
// driver and the systems' terminal files alone.
#pragma once
#include <cstddef>
#include <cstdint>

#include "screen/textscreen.h"

namespace platform {

// --- Each system: platform/posix/terminal.cpp, platform/windows/terminal.cpp

// What the user calls the screen in messages: "terminal", "console window".
extern const char kTerminalName[];

// Opens the terminal: fd (a test's, which stays the caller's), or the
// controlling terminal for kControllingTerminal; saves its modes. False
// with a message for the user in message (no line end), nothing left open.
bool OpenDevice(int fd, char* message, size_t size);

// Its size; false when it cannot be told.
bool ReadDeviceSize(int& rows, int& columns);

// Makes the open terminal the run's: its signals or control events
// taken, raw mode on, the earlier contents scrolled out of view (the
// bytes may wait for the first frame), rows rows shown. False with a
// message as OpenDevice; CloseDevice then undoes it.
bool StartDevice(int rows, char* message, size_t size);

// Gives back all that OpenDevice and StartDevice took, writing nothing.
void CloseDevice();

// Raw mode on and off: keys one at a time without echo, and the mouse
// reported where the terminal can and the user lets it; back to the modes
// found, the mouse left to the terminal.
bool EnterRawMode();
void LeaveRawMode();

// Stops the run until it is continued (job control), the terminal handed
// over before; nothing where the system has none.
void SuspendDevice();

// The suspend and resize noted since the last look, each taken once.
void TakeDeviceNotes(bool& suspend, bool& resize);

// Reads what input waits, without blocking, into the driver's
// QueueTypedKey; false when the terminal has gone away.
bool ReadInput();

// Blocks until input or a signal comes, or the system's short wait ends
// (a lone ESC to finish, a window size to look at again).
void WaitForInput();

// The terminal has rows rows now; what it shows is no longer known.
void ResizeFrame(int rows);

// Sends one frame: the terminal cleared first when clear, then the model,
// or notice in its place when given. False when it could not be sent
// whole (the next frame draws everything).
bool PresentFrame(bool clear, const char* notice);

// Text written from here on comes in the DOS attribute attr.
void SetOutputColours(int attr);
// Text written from here on comes in the terminal's own colours.
void ResetDeviceColours();
// The cursor to the start of the terminal's last row.
void PlaceCursorBelowScreen();
// The cursor's shape and visibility as found.
void RestoreDeviceCursor();

// Sounds count (at most 64) bells.
void WriteBells(int count);

// --- The driver, for the systems

// A key typed: queued for the screen, or dropped with a bell while the
// terminal is too small to show it.
void QueueTypedKey(uint16_t code);
// A mouse event, in the model's cells, the same way.
void QueueTypedMouse(const screen::MouseEvent& event);

// Reads the terminal's size again: the next frame clears it and draws
// everything, or the notice while it is too small.
void CheckTerminalSize();

}  // namespace platform
