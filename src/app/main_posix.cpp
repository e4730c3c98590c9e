// kelvor: a menu and directory shell for the archiver ARJ.
#include <cstdlib>

#include "app/app.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (!platform::OpenClosedStandardDescriptors()) return 1;
  std::exit(app::RunKelvor(argc, argv));
}
