// The console's input mode on Windows: QuickEdit off while KELVOR has the
// console (a click would start a selection that holds its output and
// turns Ctrl-C into a copy), and back as it was after.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/terminal.h"
#include "platform/terminal_system.h"

namespace {

TEST(WindowsConsoleTest, QuickEditIsOffInRawModeAndAsItWasAfter) {
  auto openInput = [] {
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  };
  HANDLE in = openInput();
  // A run without a console (the test command's) is given one.
  if (in == INVALID_HANDLE_VALUE && AllocConsole()) in = openInput();
  ASSERT_NE(in, INVALID_HANDLE_VALUE) << "the tests run with a console";
  DWORD before = 0;
  ASSERT_TRUE(GetConsoleMode(in, &before));
  const DWORD kOn = ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE | ENABLE_LINE_INPUT |
                    ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
  for (DWORD start : {kOn, kOn & ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE)}) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(SetConsoleMode(in, start));
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(in, &mode));
    ASSERT_EQ(mode & ENABLE_QUICK_EDIT_MODE, start & ENABLE_QUICK_EDIT_MODE) << "the console keeps QuickEdit";
    char message[200];
    ASSERT_TRUE(platform::OpenDevice(platform::kControllingTerminal, message, sizeof message)) << message;
    platform::EnterRawMode();
    ASSERT_TRUE(GetConsoleMode(in, &mode));
    EXPECT_EQ(mode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE), static_cast<DWORD>(ENABLE_EXTENDED_FLAGS));
    EXPECT_EQ(mode & ENABLE_INSERT_MODE, static_cast<DWORD>(ENABLE_INSERT_MODE));
    platform::LeaveRawMode();
    ASSERT_TRUE(GetConsoleMode(in, &mode));
    EXPECT_EQ(mode, start);
    platform::CloseDevice();
  }
  SetConsoleMode(in, before);
  CloseHandle(in);
}

}  // namespace
