// kelvor: a menu and directory shell for the archiver ARJ.
#include <clocale>
#include <cstdlib>

#include "app/app.h"

int main(int argc, char** argv) {
  // The locale tells whether the terminal takes UTF-8.
  std::setlocale(LC_CTYPE, "");
  std::exit(app::RunKelvor(argc, argv));
}
