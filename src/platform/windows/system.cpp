// Standard output, printable names and the current directory on Windows,
// where names are UTF-16 and KELVOR holds them as UTF-8.
#include "platform/system.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/windows/win.h"
#include "text/utf8.h"

namespace platform {

bool OpenClosedStandardDescriptors() {
  // Here a handle opened later never takes a standard one's place; a
  // missing one is put on NUL all the same, so that the archiver gets one.
  const DWORD kWhich[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : kWhich) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE || !SetStdHandle(which, nul)) return false;
  }
  return true;
}

char** NarrowArguments(int argc, wchar_t** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  for (int i = 0; i < argc; i++) arguments.push_back(NarrowName(argv[i], std::wcslen(argv[i])));
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return pointers.data();
}

void WriteOutput(const char* text) {
  // A failure has nowhere left to be told. On the console the text goes
  // as characters; redirected, as the UTF-8 bytes it is.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) WriteToHandle(out, text, std::strlen(text));
}

text::Charset LocaleCharset() { return text::Charset::kUtf8; }

bool GetCurrentDirectory(char* buffer, size_t size) {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return false;
  std::wstring wide(length, L'\0');
  length = GetCurrentDirectoryW(length, wide.data());
  if (length == 0 || length >= wide.size()) return false;
  std::string name = NarrowName(wide.c_str(), length);
  if (name.size() + 1 > size) return false;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return true;
}

}  // namespace platform
