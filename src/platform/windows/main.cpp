// kelvor.exe: the Windows entry. The C run-time splits the command line
// and expands the wildcard patterns (_dowildcard, which MinGW-w64's
// start-up honours for wmain too), in UTF-16; KELVOR takes its arguments
// as UTF-8.
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/system.h"
#include "platform/windows/win.h"

extern "C" {
int _dowildcard = -1;
}

int wmain(int argc, wchar_t** argv) {
  if (!platform::OpenClosedStandardDescriptors()) return 1;
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  for (int i = 0; i < argc; i++) arguments.push_back(platform::NarrowName(argv[i], std::wcslen(argv[i])));
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  std::exit(app::RunKelvor(argc, pointers.data()));
}
