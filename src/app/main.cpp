// kelvor: a menu and directory shell for the archiver ARJ.
#include <cstdlib>

#include "app/app.h"

int main(int argc, char** argv) {
  std::exit(app::RunKelvor(argc, argv));
}
