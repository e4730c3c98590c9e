// kelvor.exe: the Windows entry. The C run-time splits the command line
// and expands the wildcard patterns (_dowildcard, which MinGW-w64's
// start-up honours for wmain too), in UTF-16; KELVOR takes its arguments
// as UTF-8.
#include <cstdlib>

#include "app/app.h"
#include "platform/system.h"

extern "C" {
int _dowildcard = -1;
}

int wmain(int argc, wchar_t** argv) {
  if (!platform::OpenClosedStandardDescriptors()) return 1;
  std::exit(app::RunKelvor(argc, platform::NarrowArguments(argc, argv)));
}
