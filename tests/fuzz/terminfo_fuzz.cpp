// Any compiled terminal description, as a file where the library looks
// first: the parse never reads past the bytes it is given, reading the file
// agrees with parsing its bytes, and what it takes stays in range. (That it
// agrees with the library is the unit test's part: libtinfo 6.4 itself
// overreads and frees twice on some of these inputs.)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/posix/terminfo.h"

namespace {

std::string Entry;  // the description's file, in a private ~/.terminfo
std::string Home;

void RemoveHome() {
  unlink(Entry.c_str());
  rmdir((Home + "/.terminfo/k").c_str());
  rmdir((Home + "/.terminfo").c_str());
  rmdir(Home.c_str());
}

void SetUpHome() {
  char folder[] = "/tmp/kelvor-terminfo-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(folder) != nullptr, "no scratch folder");
  Home = folder;
  mkdir((Home + "/.terminfo").c_str(), 0700);
  mkdir((Home + "/.terminfo/k").c_str(), 0700);
  Entry = Home + "/.terminfo/k/kelvor-fuzz";
  setenv("HOME", Home.c_str(), 1);
  unsetenv("TERMINFO");
  unsetenv("TERMINFO_DIRS");
  std::atexit(RemoveHome);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetUpHome(), true);
  (void)ready;
  // A copy of exactly its size, so that a read past it is caught.
  std::vector<unsigned char> bytes(data, data + size);
  platform::TerminfoCaps parsed;
  const bool parses = platform::ParseCompiledEntry(bytes.data(), bytes.size(), parsed);
  FUZZ_CHECK(!parses || parsed.colours >= -1, "colors %d", parsed.colours);

  FILE* file = std::fopen(Entry.c_str(), "wb");
  FUZZ_CHECK(file != nullptr, "cannot write %s", Entry.c_str());
  FUZZ_CHECK(std::fwrite(data, 1, size, file) == size, "short write");
  std::fclose(file);
  platform::TerminfoCaps read;
  const bool reads = platform::ReadEntryDirectly("kelvor-fuzz", read);
  FUZZ_CHECK(reads == (parses && size <= 32768), "read %d, parsed %d, %zu bytes", reads, parses, size);
  if (reads)
    FUZZ_CHECK(read.placesCursor == parsed.placesCursor && read.bce == parsed.bce &&
                   read.colours == parsed.colours,
               "the file read otherwise than its bytes");
  return 0;
}
