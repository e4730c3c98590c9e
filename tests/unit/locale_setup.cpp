// The unit tests run in a UTF-8 locale, as kelvor does on a UTF-8 terminal:
// character widths and case folding come from it.
#include <clocale>

namespace {
struct Utf8Locale {
  Utf8Locale() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
} utf8Locale;
}  // namespace
