// The terminal's description read straight from its compiled file: it
// must give what ncurses' library gives for the same TERM, or leave the
// answer to the library.
#include "platform/posix/terminfo.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::TerminfoCaps;

// The environment the library reads, set for one test and put back after.
class TerminfoTest : public testing::Test {
 protected:
  // Gives each test an empty home folder of its own and a search path without TERMINFO or
  // TERMINFO_DIRS, so that descriptions of the user running the tests cannot change a result. A
  // skip or a failed assertion here leaves the body unrun, but TearDown still runs.
  void SetUp() override {
#if !defined(KELVOR_READS_TERMINFO)
    GTEST_SKIP() << "built without the library's folders (no infocmp -D): every description "
                    "goes through the library";
#endif
    // An array and not a pointer to a literal: mkdtemp writes the name it chose over the six X's.
    char folder[] = "/tmp/kelvor-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Set only once the folder exists, and before the environment changes: TearDown takes an empty
    // home_ to mean that there is nothing to put back or remove.
    home_ = folder;
    Keep("HOME");
    Keep("TERMINFO");
    Keep("TERMINFO_DIRS");
    setenv("HOME", home_.c_str(), 1);
    unsetenv("TERMINFO");
    unsetenv("TERMINFO_DIRS");
  }
  void TearDown() override {
    if (home_.empty()) return;  // skipped
    // A variable that was unset is unset again and not left empty, since the direct reader treats
    // an empty TERMINFO as set.
    for (const auto& [name, value, set] : kept_) {
      if (set)
        setenv(name.c_str(), value.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::string command = "rm -rf '" + home_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Puts a compiled entry where the library looks first: ~/.terminfo.
  void Install(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The results of mkdir go unread because the folders may be there from an earlier Install in
    // the same test.
    std::string folder = home_ + "/.terminfo";
    mkdir(folder.c_str(), 0700);
    // Entries are filed under their first letter: kelvor-test goes to .terminfo/k/kelvor-test.
    folder += "/" + name.substr(0, 1);
    mkdir(folder.c_str(), 0700);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::string home_;

 private:
  // Must run before the variable is changed. The value is copied into a string, as a later setenv
  // may invalidate what getenv returned.
  void Keep(const char* name) {
    const char* value = std::getenv(name);
    kept_.push_back({name, value ? value : "", value != nullptr});
  }
  struct Kept {
    std::string name, value;
    bool set;
  };
  std::vector<Kept> kept_;
};

// One compiled entry, laid out as term(5) has it.
constexpr int kAbsent = -1, kCancelled = -2;
// The parts of an entry before Build turns them into bytes. Build works out counts, offsets and
// the string table from these vectors; offsets, table and cutAt override that, so that a case can
// describe a file that contradicts itself.
struct EntryLayout {
  int magic = 0432;
  std::vector<int> bools;        // byte values
  std::vector<int> numbers;      // -1 absent, -2 cancelled
  std::vector<std::string> strings;
  std::vector<int> offsets;      // when not empty: the string offsets as they stand
  std::vector<uint8_t> extended;  // bytes after the standard part
  int cutAt = -1;                // the file ends here
  std::string table;             // when not empty: the string table as it stands
};

// Lets a case name only the parts it changes; the trailing defaults mean no override, no extended
// part and no cut.
EntryLayout Entry(int magic, std::vector<int> bools, std::vector<int> numbers,
                std::vector<std::string> strings, std::vector<int> offsets = {},
                std::vector<uint8_t> extended = {}, int cutAt = -1, std::string table = "") {
  return {magic, bools, numbers, strings, offsets, extended, cutAt, table};
}

// Low byte first, whatever the machine: 0432 is 0x011A and goes out as 1A 01. A negative value
// keeps its two's complement bits, so -2 becomes FE FF.
void PutShort(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Writes header, names, booleans, numbers, string offsets, string table and extended part, in that
// order. With Flags, Numbers and Strings in the 16-bit format that is 12 + 39 + 29 + 28 + 22 + 27
// = 157 bytes.
std::vector<uint8_t> Build(const EntryLayout& layout) {
  const std::string names = "kelvor-test|an entry of the test's own";
  std::string table;
  std::vector<int> offsets;
  // Each string starts where the table ends so far. The ten empty ones of Strings take one byte
  // each, at 0 to 9, so cup starts at 10 and the table is 27 bytes long.
  for (const std::string& s : layout.strings) {
    offsets.push_back(static_cast<int>(table.size()));
    table += s;
    table += '\0';
  }
  // Replaced before the header is written, so the counts there match what follows even when the
  // offsets point nowhere useful: 500 in a table of 27 bytes.
  if (!layout.offsets.empty()) offsets = layout.offsets;
  if (!layout.table.empty()) table = layout.table;
  std::vector<uint8_t> out;
  PutShort(out, layout.magic);
  PutShort(out, static_cast<int>(names.size() + 1));
  PutShort(out, static_cast<int>(layout.bools.size()));
  PutShort(out, static_cast<int>(layout.numbers.size()));
  PutShort(out, static_cast<int>(offsets.size()));
  PutShort(out, static_cast<int>(table.size()));
  out.insert(out.end(), names.begin(), names.end());
  out.push_back(0);
  for (int b : layout.bools) out.push_back(static_cast<uint8_t>(b));
  // Numbers start on an even byte. Flags ends at 80 and needs no filler; two booleans end at 53
  // and need one.
  if (out.size() % 2) out.push_back(0);
  for (int n : layout.numbers) {
    PutShort(out, n & 0xFFFF);
    // The 01036 format holds numbers in 32 bits, low half first: 0x1000000 is written as 0000 and
    // then 0100, which 16 bits could not hold.
    if (layout.magic == 01036) PutShort(out, (n >> 16) & 0xFFFF);
  }
  for (int o : offsets) PutShort(out, o & 0xFFFF);
  out.insert(out.end(), table.begin(), table.end());
  // The extended part starts on an even byte too: after the usual 157 bytes comes one filler. It
  // opens with five counts of two bytes each.
  if (!layout.extended.empty()) {
    if (out.size() % 2) out.push_back(0);
    out.insert(out.end(), layout.extended.begin(), layout.extended.end());
  }
  // Cuts after the header was written, so the counts still promise the whole entry. 120 falls
  // among the string offsets, which run from 108 to 130, and 8 inside the 12-byte header. A value
  // beyond the size would pad with zeros instead.
  if (layout.cutAt >= 0) out.resize(static_cast<size_t>(layout.cutAt));
  return out;
}

// Booleans up to bce (index 28), with bce, gn (6) and hc (7) as given.
std::vector<int> Flags(int bce, int generic = 0, int hardCopy = 0) {
  std::vector<int> flags(29, 0);
  flags[6] = generic;
  flags[7] = hardCopy;
  flags[28] = bce;
  return flags;
}

// Numbers up to colors (index 13).
std::vector<int> Numbers(int colours) {
  std::vector<int> numbers(14, kAbsent);
  numbers[0] = 80;
  numbers[2] = 25;
  numbers[13] = colours;
  return numbers;
}

// Strings up to cup (index 10).
std::vector<std::string> Strings(const std::string& cup = "\x1b[%i%p1%d;%p2%dH") {
  std::vector<std::string> strings(11, "");
  strings[10] = cup;
  return strings;
}

// Asks the library for the same name and compares the three answers. The name must still lead to
// the same entry, so call it before the environment or the installed files change.
void ExpectSameAsLibrary(const std::string& name, const TerminfoCaps& direct) {
  TerminfoCaps library;
  int error = 0;
  // A failed ASSERT returns from this helper only; the caller's loop goes on to the next entry.
  ASSERT_EQ(platform::ReadEntryWithLibrary(name.c_str(), library, error), 0)
      << name << ": read directly, refused by the library (err " << error << ")";
  EXPECT_EQ(direct.placesCursor, library.placesCursor) << name;
  EXPECT_EQ(direct.bce, library.bce) << name;
  EXPECT_EQ(direct.colours, library.colours) << name;
}

// Walks the folders only to gather names; each name is then looked up through the normal search. A
// name present in two roots is therefore checked twice, and the traced path need not be the file
// that was read.
TEST_F(TerminfoTest, EveryInstalledDescriptionReadsAsTheLibraryReadsIt) {
  int read = 0, left = 0;
  std::vector<std::string> seen;
  for (const char* root : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    DIR* top = opendir(root);
    if (top == nullptr) continue;
    while (dirent* letter = readdir(top)) {
      if (letter->d_name[0] == '.') continue;
      std::string folder = std::string(root) + "/" + letter->d_name;
      DIR* inner = opendir(folder.c_str());
      if (inner == nullptr) continue;
      while (dirent* entry = readdir(inner)) {
        if (entry->d_name[0] == '.') continue;
        const std::string name = entry->d_name;
        SCOPED_TRACE(folder + "/" + name);
        TerminfoCaps direct;
        if (platform::ReadEntryDirectly(name.c_str(), direct)) {
          read++;
          ExpectSameAsLibrary(name, direct);
        } else {
          // Declining is allowed and only counted; a wrong answer is what fails.
          left++;
        }
      }
      closedir(inner);
    }
    closedir(top);
  }
  std::printf("%d descriptions read directly, %d left to the library\n", read, left);
  // The everyday ones never need the library.
  for (const char* name : {"xterm", "xterm-256color", "screen", "screen-256color", "tmux-256color",
                           "linux", "vt100", "dumb"}) {
    // These names must be installed on the machine that runs the test.
    TerminfoCaps direct;
    EXPECT_TRUE(platform::ReadEntryDirectly(name, direct)) << name;
  }
}

// The expected values pin the direct reader, and the library must then agree with them. Only a
// boolean byte of 1 counts as true, so 85 and 0xFE give no bce. Negative numbers give -1: 0x8000
// is below zero in 16 bits, while 0x7FFF stays. An entry too short to reach bce, colors or cup is
// still read, with those taken as absent; a bad cup offset costs only placesCursor.
TEST_F(TerminfoTest, CompiledEntriesOfEveryShapeReadAsTheLibraryReadsThem) {
  struct Case {
    const char* what;
    EntryLayout layout;
    bool readDirectly;
    TerminfoCaps caps;  // when read directly
  } cases[] = {
      {"plain", Entry(0432, Flags(1), Numbers(8), Strings()), true, {true, true, 8}},
      {"no bce", Entry(0432, Flags(0), Numbers(256), Strings()), true, {true, false, 256}},
      {"bce cancelled", Entry(0432, Flags(0xFE), Numbers(8), Strings()), true, {true, false, 8}},
      {"bce of another byte than 1", Entry(0432, Flags(85), Numbers(8), Strings()), true, {true, false, 8}},
      {"colors cancelled", Entry(0432, Flags(1), Numbers(kCancelled), Strings()), true, {true, true, -1}},
      {"colors absent", Entry(0432, Flags(1), Numbers(kAbsent), Strings()), true, {true, true, -1}},
      {"colors of the top bit", Entry(0432, Flags(1), Numbers(0x8000), Strings()), true, {true, true, -1}},
      {"colors the most", Entry(0432, Flags(1), Numbers(0x7FFF), Strings()), true, {true, true, 0x7FFF}},
      {"32-bit numbers", Entry(01036, Flags(1), Numbers(0x1000000), Strings()), true, {true, true, 0x1000000}},
      {"32-bit cancelled", Entry(01036, Flags(1), Numbers(kCancelled), Strings()), true, {true, true, -1}},
      {"32-bit below zero", Entry(01036, Flags(1), Numbers(-5), Strings()), true, {true, true, -1}},
      {"fewer booleans, numbers and strings", Entry(0432, {0, 0}, {80}, {"", ""}), true, {false, false, -1}},
      {"cup cancelled", Entry(0432, Flags(1), Numbers(8), Strings(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFE}),
       true, {false, true, 8}},
      {"cup past the table", Entry(0432, Flags(1), Numbers(8), Strings(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 500}),
       true, {false, true, 8}},
      {"cup not ended in the table",
       Entry(0432, Flags(1), Numbers(8), Strings(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {}, -1, {'\0', 'x'}),
       true, {false, true, 8}},
      {"generic", Entry(0432, Flags(1, 1), Numbers(8), Strings()), false, {}},
      {"hard copy", Entry(0432, Flags(1, 0, 1), Numbers(8), Strings()), false, {}},
      {"unknown magic", Entry(0433, Flags(1), Numbers(8), Strings()), false, {}},
      {"cut in its strings", Entry(0432, Flags(1), Numbers(8), Strings(), {}, {}, 120), false, {}},
      {"cut in its header", Entry(0432, Flags(1), Numbers(8), Strings(), {}, {}, 8), false, {}},
      {"a table without strings", Entry(0432, Flags(1), Numbers(8), {}, {}, {}, -1, "ab"), false, {}},
      {"extended counts that do not add up",
       Entry(0432, Flags(1), Numbers(8), Strings(), {}, {0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}), false, {}},
      {"extended part cut", Entry(0432, Flags(1), Numbers(8), Strings(), {}, {1, 0, 0, 0, 0, 0, 1, 0, 40, 0}),
       false, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file of its own for each case, so no case can read the entry of another.
    const std::string name = "kelvor-test-" + std::to_string(n++);
    Install(name, Build(c.layout));
    TerminfoCaps direct;
    ASSERT_EQ(platform::ReadEntryDirectly(name.c_str(), direct), c.readDirectly);
    // A refused entry is not compared: what the library makes of it is left open.
    if (!c.readDirectly) continue;
    EXPECT_EQ(direct.placesCursor, c.caps.placesCursor);
    EXPECT_EQ(direct.bce, c.caps.bce);
    EXPECT_EQ(direct.colours, c.caps.colours);
    ExpectSameAsLibrary(name, direct);
  }
}

// The direct reader must decline once either search variable is set, even to an empty value or to
// the very folder that holds the entry.
TEST_F(TerminfoTest, WhereTheLibrarySearchesElsewhereItIsAsked) {
  const std::vector<uint8_t> plain = Build(Entry(0432, Flags(1), Numbers(8), Strings()));
  Install("kelvor-test", plain);
  TerminfoCaps caps;
  // Shows that the entry can be found, so that the refusals below come from the variable and not
  // from a missing file.
  ASSERT_TRUE(platform::ReadEntryDirectly("kelvor-test", caps));

  struct Case {
    const char* variable;
    std::string value;
  } cases[] = {{"TERMINFO", home_}, {"TERMINFO", ""}, {"TERMINFO_DIRS", home_ + "/.terminfo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    setenv(c.variable, c.value.c_str(), 1);
    EXPECT_FALSE(platform::ReadEntryDirectly("kelvor-test", caps));
    // Back to the state SetUp left, so that each case tests one variable alone.
    unsetenv(c.variable);
  }
  // No variable is set here: the names themselves must be refused, being empty, dots, a path with
  // slashes, or simply not installed.
  for (const char* name : {"", ".", "..", "x/../kelvor-test", "no-such-terminal-kelvor"})
    EXPECT_FALSE(platform::ReadEntryDirectly(name, caps)) << '"' << name << '"';

  // ~/.terminfo comes before the system's folders, as in the library.
  Install("xterm", Build(Entry(0432, Flags(0), Numbers(2), Strings())));
  ASSERT_TRUE(platform::ReadEntryDirectly("xterm", caps));
  // The count of 2 comes from the entry just installed and tells it apart from the system's xterm.
  EXPECT_EQ(caps.colours, 2);
  ExpectSameAsLibrary("xterm", caps);
}

}  // namespace
