// The line editor and the name prompts.
//
// EditLine drops every key queued before it starts, so keys cannot be
// queued ahead of the call. Each run therefore forks a child on a pseudo-
// terminal; the keys go in as terminal bytes once the child has drawn the
// screen, which it does only when it waits for a key after that drop. The
// child sends back the result, the EntryBuffer and the screen model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model_text.h"
#include "platform/terminal.h"
#include "text/characters.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "screen/lineedit.h"
#include "screen/textscreen.h"

using namespace screen;
using namespace text;
using testing_support::AppendUtf8;
using testing_support::ModelAttr;
using testing_support::ModelRow;

namespace {

// Shown in row 1 before the edit; its arrival on the terminal means the
// child waits for keys.
const char kReadyMark[] = "WAITING-FOR-KEYS";

// The bytes a terminal sends for a key.
std::string KeyBytes(const std::vector<uint16_t>& keys) {
  std::string out;
  for (uint16_t k : keys) {
    switch (k) {
      case kKeyEnter: out += '\r'; break;
      case kKeyEsc: out += '\x1b'; break;
      case kKeyBackspace: out += '\x7f'; break;
      case kKeyHome: out += "\x1b[H"; break;
      case kKeyEnd: out += "\x1b[F"; break;
      case kKeyLeft: out += "\x1b[D"; break;
      case kKeyRight: out += "\x1b[C"; break;
      case kKeyUp: out += "\x1b[A"; break;
      case kKeyDown: out += "\x1b[B"; break;
      case kKeyIns: out += "\x1b[2~"; break;
      case kKeyDel: out += "\x1b[3~"; break;
      case kKeyF1: out += "\x1bOP"; break;
      case kKeyUnknown: out += "\x1b[99~"; break;
      default:
        EXPECT_TRUE(k < 0x80 ? k != 0x7F : k < 0x100) << "no bytes for key " << k;
        if (k < 0x80)
          out += static_cast<char>(k);
        else
          AppendUtf8(Cp437ToUnicode(static_cast<unsigned char>(k)), out);
    }
  }
  return out;
}

std::string Utf8Of(const std::string& cp437) {
  std::string out;
  for (unsigned char c : cp437) AppendUtf8(Cp437ToUnicode(c), out);
  return out;
}

[[noreturn]] void ChildFail(const char* what) {
  ssize_t ignored = write(STDERR_FILENO, what, std::strlen(what));
  (void)ignored;
  _exit(2);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Runs edit in a child on a fresh 80x25 pseudo-terminal with a reset
// screen, types keys once the child waits for them, and takes the child's
// result, EntryBuffer and screen model into this process.
uint16_t RunTyped(const std::function<uint16_t()>& edit, const std::vector<uint16_t>& keys) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    if (master >= 0) close(master);
    return 0;
  }
  struct winsize size = {};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  ioctl(master, TIOCSWINSZ, &size);
  std::string slaveName = ptsname(master);
  int results[2];
  if (pipe(results) != 0) {
    ADD_FAILURE() << "no pipe";
    close(master);
    return 0;
  }
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    close(results[0]);
    if (setsid() < 0) ChildFail("setsid\n");
    int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) ChildFail("controlling terminal\n");
    char message[256];
    if (!platform::OpenTerminal(message, sizeof message)) ChildFail(message);
    ResetScreen();
    for (int i = 0; kReadyMark[i]; i++) Screen.cells[0][i] = Cell{static_cast<char32_t>(kReadyMark[i]), 0x07};
    uint16_t result = edit();
    bool sent = WriteAll(results[1], &result, sizeof result) &&
                WriteAll(results[1], EntryBuffer, sizeof EntryBuffer) &&
                WriteAll(results[1], &Screen, sizeof Screen);
    _exit(sent ? 0 : 3);
  }
  close(results[1]);
  if (pid < 0) {
    ADD_FAILURE() << "no fork";
    close(master);
    close(results[0]);
    return 0;
  }

  const std::string bytes = KeyBytes(keys);
  std::string shown, reply;
  bool typed = false, done = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    struct pollfd fds[2] = {{master, POLLIN, 0}, {results[0], POLLIN, 0}};
    if (poll(fds, 2, 100) < 0 && errno != EINTR) break;
    char chunk[4096];
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n > 0) shown.append(chunk, static_cast<size_t>(n));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(results[0], chunk, sizeof chunk);
      if (n > 0)
        reply.append(chunk, static_cast<size_t>(n));
      else if (n == 0)
        done = true;
    }
    if (!typed && shown.find(kReadyMark) != std::string::npos) {
      typed = true;
      if (!WriteAll(master, bytes.data(), bytes.size())) ADD_FAILURE() << "keys not written";
    }
  }
  if (!done) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  close(results[0]);

  uint16_t result = 0;
  EXPECT_TRUE(typed) << "the child never waited for keys";
  EXPECT_TRUE(done) << "the child did not finish; keys sent: " << testing::PrintToString(bytes);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "child failed, status " << status;
    return 0;
  }
  if (reply.size() != sizeof result + sizeof EntryBuffer + sizeof Screen) {
    ADD_FAILURE() << "short reply from the child: " << reply.size() << " bytes";
    return 0;
  }
  std::memcpy(&result, reply.data(), sizeof result);
  std::memcpy(EntryBuffer, reply.data() + sizeof result, sizeof EntryBuffer);
  std::memcpy(&Screen, reply.data() + sizeof result + sizeof EntryBuffer, sizeof Screen);
  return result;
}

std::vector<uint16_t> Typed(const std::string& s) {
  std::vector<uint16_t> keys;
  for (unsigned char c : s) keys.push_back(c);
  return keys;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint16_t> Times(int n, uint16_t key) { return std::vector<uint16_t>(n, key); }

const std::vector<uint16_t> kEnter = {kKeyEnter};

const std::string kFull = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 characters
const std::string kTyped32 = "abcdefghijklmnopqrstuvwxyz!#$%&(";

std::string Pad(const std::string& s) { return s + std::string(kEntryWidth - s.size(), ' '); }

struct EditCase {
  const char* name;
  std::string start;  // "": the empty archive prompt; else the field's 32 characters
  std::vector<uint16_t> keys;
  std::string buffer;  // EntryBuffer after the edit, code page 437
  int cursor;          // cursor index when the edit ended
  uint16_t result;
  std::string shown;   // the field as last drawn; "": the buffer padded to 32
};

const EditCase kCases[] = {
    {"EnterOnEmptyFieldGivesEmptyText", "", kEnter, "", 0, 13, ""},
    {"LeadingBlanksRemain", "", std::vector<uint16_t>{kKeyRight, kKeyRight} + Typed("abc") + kEnter, "  abc", 5, 13,
     ""},
    {"ThirtyThirdCharacterReplacesTheThirtySecond", "", Typed(kTyped32 + "Z") + kEnter,
     kTyped32.substr(0, 31) + "Z", 31, 13, ""},
    {"CodePage437CharactersAreTyped", "", std::vector<uint16_t>{0x82, 0xE1, 0xFE} + kEnter, "\x82\xE1\xFE", 3, 13,
     ""},
    {"InsertIntoFullFieldDropsLastCharacter", kFull, {kKeyRight, 'x', kKeyEnter}, "Ax" + kFull.substr(1, 30), 2, 13,
     ""},
    {"InsertInLastColumnReplacesIt", kFull, {kKeyEnd, 'x', kKeyEnter}, kFull.substr(0, 31) + "x", 31, 13, ""},
    {"EndOnFirstColumnOnlyStaysThere", Pad("Q"), {kKeyEnd, kKeyEnter}, "Q", 0, 13, ""},
    {"EndAfterTwoCharactersGoesPastThem", Pad("QR"), {kKeyEnd, kKeyEnter}, "QR", 2, 13, ""},
    {"EndSkipsInnerBlanks", Pad("A  B"), {kKeyEnd, kKeyEnter}, "A  B", 4, 13, ""},
    {"EndOnFullFieldStaysOnLastColumn", kFull, {kKeyEnd, kKeyEnter}, kFull, 31, 13, ""},
    {"EndWithOnlyLastColumnFilled", std::string(31, ' ') + "Z", {kKeyEnd, kKeyEnter}, std::string(31, ' ') + "Z", 31,
     13, ""},
    {"EndOnBlankFieldGoesToFirstColumn", "", {kKeyRight, kKeyRight, kKeyEnd, kKeyEnter}, "", 0, 13, ""},
    {"RightStopsJustAfterTheField", "", Times(40, kKeyRight) + kEnter, "", 32, 13, ""},
    {"CharacterAfterFieldIsIgnored", kFull, {kKeyEnd, kKeyRight, 'x', kKeyEnter}, kFull, 32, 13, ""},
    {"DelAfterFieldBlanksLastColumn", kFull, {kKeyEnd, kKeyRight, kKeyDel, kKeyEnter}, kFull.substr(0, 31), 32, 13,
     ""},
    {"BackspaceAfterFieldDeletesLastCharacter", kFull, {kKeyEnd, kKeyRight, kKeyBackspace, kKeyEnter},
     kFull.substr(0, 31), 31, 13, ""},
    {"DelPullsTheRestLeft", kFull, {kKeyRight, kKeyDel, kKeyDel, kKeyEnter}, "A" + kFull.substr(3), 1, 13, ""},
    {"BackspaceInsideJoinsNeighbours", Pad("abc"), {kKeyRight, kKeyRight, kKeyBackspace, kKeyEnter}, "ac", 1, 13, ""},
    {"BackspaceAndLeftAtFirstColumnDoNothing", Pad("abc"), {kKeyBackspace, kKeyLeft, kKeyEnter}, "abc", 0, 13, ""},
    {"OverwriteAfterIns", Pad("hello world"), Times(1, kKeyIns) + Typed("JE") + kEnter, "JEllo world", 2, 13, ""},
    {"InsAgainInsertsAgain", Pad("hello world"), {kKeyIns, 'J', kKeyIns, 'E', kKeyEnter}, "JEello world", 2, 13, ""},
    {"InsertIsOnAtEntry", Pad("hello world"), Typed("J") + kEnter, "Jhello world", 1, 13, ""},
    {"HomeLeftRightMoveTheCursor", Pad("abc"),
     {kKeyEnd, kKeyLeft, 'X', kKeyHome, 'Y', kKeyRight, kKeyRight, kKeyLeft, kKeyEnter}, "YabXc", 2, 13, ""},
    {"TrailingBlanksCutInnerBlanksKept", "", Typed(" a  b   ") + kEnter, " a  b", 8, 13, ""},
    {"BellKeysChangeNothing", "",
     Typed("ab") + std::vector<uint16_t>{kKeyLeft, kKeyTab, kKeyUp, kKeyDown, kKeyF1, 255, 31, kKeyUnknown, kKeyEnter},
     "ab", 1, 13, ""},
    {"EscLeavesCancelMarkerAndTypedTextVisible", "", Typed("abc") + std::vector<uint16_t>{kKeyEsc}, "\x18", 3, 27,
     Pad("abc")},
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditLineTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditLineTest, KeysGiveTextCursorAndResult) {
  const EditCase& c = GetParam();
  ASSERT_TRUE(c.start.empty() || c.start.size() == kEntryWidth);
  uint16_t result = RunTyped(
      [&c] {
        if (c.start.empty()) return PromptForName(kArchivePrompt);
        std::memcpy(EntryBuffer, c.start.c_str(), kEntryWidth + 1);
        SetWindow(23, 1, 25, 80);
        SetPosition(3, 2);
        return EditLine(EntryBuffer);
      },
      c.keys);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(std::string(EntryBuffer), c.buffer);
  int row, column;
  GetPosition(row, column);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column - 2, c.cursor) << "cursor index";
  EXPECT_EQ(ModelRow(25, 2, 33), Utf8Of(c.shown.empty() ? Pad(c.buffer) : c.shown));
  EXPECT_EQ(Screen.cursorShape, kCursorUnderline);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditLineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(PromptTest, DrawsLabelBlankLineAndFieldAndLeavesCommandWindowCurrent) {
  struct Kind {
    int kind;
    const char* label;
  };
  for (Kind k : {Kind{kArchivePrompt, "Enter archive name:                 "},
                 Kind{kDirectoryPrompt, "Enter directory name:               "}}) {
    uint16_t result = RunTyped(
        [&k] {
          for (int r = 24; r <= 25; r++)
            for (int c = 1; c <= kColumns; c++) Screen.cells[r - 1][c - 1] = Cell{U'x', 0x07};
          SetForeground(14);
          SetBackground(1);
          return PromptForName(k.kind);
        },
        Typed("n") + kEnter);
    EXPECT_EQ(result, 13);
    EXPECT_STREQ(EntryBuffer, "n");
    EXPECT_EQ(ModelRow(24, 1, 42), "x" + std::string(k.label) + "xxxxx");
    EXPECT_EQ(ModelRow(25, 1, 42), "xn" + std::string(38, ' ') + "xx") << "39 blanks from column 2";
    EXPECT_EQ(ModelAttr(24, 2), 0x1E) << "drawn in the current colours";
    EXPECT_EQ(ModelAttr(25, 40), 0x1E);
    EXPECT_EQ(ModelRow(24, 43, 79), "ESCAPE aborts entry, ENTER ends entry");
    EXPECT_EQ(ModelRow(25, 43, 79), "Arrows, Home, End, and Ins are active");
    EXPECT_EQ(Screen.foreground, 14);
    EXPECT_EQ(Screen.background, 1);
    EXPECT_EQ(Screen.windowTop, 23);
    EXPECT_EQ(Screen.windowLeft, 1);
    EXPECT_EQ(Screen.windowBottom, 25);
    EXPECT_EQ(Screen.windowRight, 80);
  }
}

TEST(PromptTest, KeysQueuedBeforeTheFieldShowsAreDropped) {
  uint16_t result = RunTyped(
      [] {
        for (uint16_t k : Typed("junk") + std::vector<uint16_t>{kKeyDown, kKeyEnter}) QueueKey(k);
        return PromptForName(kDirectoryPrompt);
      },
      Typed("ok") + kEnter);
  EXPECT_EQ(result, 13);
  EXPECT_STREQ(EntryBuffer, "ok");
}

TEST(EditLineWidthTest, NarrowFieldKeepsItsWidthAndStaysInsideItsBuffer) {
  struct Narrow {
    const char* start;
    std::vector<uint16_t> keys;
    const char* text;
    int cursor;
  };
  const Narrow cases[] = {
      {"a", {kKeyRight, kKeyDel, kKeyEnter}, "", 1},
      {"a", {'b', 'c', kKeyEnter}, "c", 0},
      {"ab ", {kKeyEnd, kKeyRight, kKeyRight, kKeyBackspace, 'z', kKeyEnter}, "abz", 2},
  };
  for (const Narrow& n : cases) {
    uint16_t result = RunTyped(
        [&n] {
          // Exactly the text's size, so that the sanitizer sees a byte read
          // or written past the NUL.
          std::vector<char> storage(n.start, n.start + std::strlen(n.start) + 1);
          SetPosition(5, 10);
          uint16_t r = EditLine(storage.data());
          std::strcpy(EntryBuffer, storage.data());
          return r;
        },
        n.keys);
    EXPECT_EQ(result, 13);
    EXPECT_STREQ(EntryBuffer, n.text) << n.start;
    EXPECT_EQ(Screen.row, 5);
    EXPECT_EQ(Screen.column - 10, n.cursor) << n.start;
  }
}

}  // namespace
