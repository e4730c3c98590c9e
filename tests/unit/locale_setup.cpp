// The unit tests run in a UTF-8 locale, as kelvor does on a UTF-8 terminal:
// character widths and case folding come from it. A test that opens the
// terminal finds a known one, whatever the shell that runs the tests has:
// an xterm in its 16 colours.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>

namespace {
struct Utf8Locale {
  Utf8Locale() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    setenv("TERM", "xterm", 1);
    unsetenv("COLORTERM");
    unsetenv("NO_COLOR");
  }
} utf8Locale;

constexpr char kLatin1[] = "en_US.ISO-8859-1";

// Makes the Latin-1 locale from the system's definitions in a private
// folder and loads it from there; the folder goes at once, the loaded
// locale stays mapped. (It is loaded through setlocale: newlocale keeps
// hold of LOCPATH's copy.)
locale_t MakeLatin1Locale() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                       "/kelvor-locale-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return locale_t(0);
  std::string command = "localedef -i en_US -f ISO-8859-1 '" + folder + "/" + kLatin1 +
                        "' >/dev/null 2>&1";
  // localedef warns of things no test uses; what counts is the locale it leaves.
  locale_t made = locale_t(0);
  if (std::system(command.c_str()) >= 0) {
    std::string current = std::setlocale(LC_CTYPE, nullptr);
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_CTYPE, kLatin1) != nullptr) made = duplocale(LC_GLOBAL_LOCALE);
    unsetenv("LOCPATH");
    std::setlocale(LC_CTYPE, current.c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return made;
}
}  // namespace

namespace unit_support {

// A Latin-1 locale for character types, for the tests of terminals that
// take ISO 8859-1: the system's, or one made for the run when the system
// has none. (locale_t)0 when neither can be had.
locale_t Latin1Locale() {
  static locale_t latin1 = [] {
    locale_t system = newlocale(LC_CTYPE_MASK, kLatin1, locale_t(0));
    return system != locale_t(0) ? system : MakeLatin1Locale();
  }();
  return latin1;
}

}  // namespace unit_support
