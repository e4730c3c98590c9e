// Copy, Move and Del of the marked files, done by kelvor itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kelvor_run.h"

namespace e2e {
namespace {


bool IsDirectory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// 2,500 bytes with ^Z, NUL, CR LF and every other byte value in them.
std::string BinaryContents() {
  std::string s;
  for (int i = 0; s.size() < 2500; i++) {
    s += static_cast<char>(i % 256);
    if (i % 97 == 0) s += "\r\n\x1a";
  }
  s.resize(2500);
  s[0] = '\x1a';
  s[1] = '\0';
  return s;
}

class CopyMoveTest : public KelvorTest {
 protected:
  void FreshDir() {
    RemoveTree(dir_);
    dir_ = MakeTempDir();
  }
  // Starts on names with all of them marked and runs Copy ("c") or Move
  // ("m") into the typed directory. Returns the exit status.
  int CopyOrMove(const std::vector<std::string>& names, const std::string& word,
                 const std::string& directory) {
    Session s;
    MarkAllInMenu(s, names);
    for (const char* k : {"c", "Enter"}) Key(s, k);
    Key(s, word);
    s.SendKey("Enter");
    EXPECT_TRUE(s.WaitForText("Enter directory name:"));
    s.WaitQuiet(80);
    s.Send(directory);
    s.WaitQuiet(80);
    s.SendKey("Enter");
    int status = s.WaitExit();
    EXPECT_NE(status, -1) << s.Dump();
    return status;
  }
  int Delete(const std::vector<std::string>& names) {
    Session s;
    MarkAllInMenu(s, names);
    Key(s, "d");
    s.SendKey("Enter");
    EXPECT_TRUE(s.WaitForText("Delete marked files?"));
    s.WaitQuiet(80);
    s.SendKey("y");
    int status = s.WaitExit();
    EXPECT_NE(status, -1) << s.Dump();
    return status;
  }
  void MarkAllInMenu(Session& s, const std::vector<std::string>& names) {
    ASSERT_TRUE(StartKelvor(s, names));
    ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
    for (size_t i = 0; i < names.size(); i++) s.SendKey("Space");
    s.SendKey("Tab");
    ASSERT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
    ASSERT_TRUE(s.WaitQuiet(80));
  }
  void Key(Session& s, const std::string& key) {
    s.SendKey(key);
    s.WaitQuiet(80);
  }
};

TEST_F(CopyMoveTest, CopyAndMoveTellEachFileAndCopyItByteForByte) {
  const std::string binary = BinaryContents();
  struct Case {
    const char* word;
    const char* verb;
    const char* typed;
    const char* into;  // the directory the files land in
  } cases[] = {
      {"c", "Copying", "OUT", "OUT"},
      {"c", "Copying", "OUT/", "OUT"},
      {"m", "Moving", "OUT/SUB", "OUT/SUB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.typed);
    FreshDir();
    mkdir(Path("OUT").c_str(), 0755);
    mkdir(Path("OUT/SUB").c_str(), 0755);
    MakeFile("A.EXE", binary);
    MakeFile("B.COM", "");
    EXPECT_EQ(CopyOrMove({"A.EXE", "B.COM"}, c.word, c.typed), 0);
    std::string to = std::string(" to (directory) ") + c.typed;
    EXPECT_EQ(Stdout(), std::string("\n\n") + c.verb + " A.EXE" + to + "\n" + c.verb + " B.COM" + to +
                            kClosing);
    std::string into = Path(c.into);
    EXPECT_EQ(ReadFile(into + "/A.EXE"), binary);
    struct stat st;
    ASSERT_EQ(stat((into + "/B.COM").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    bool moved = std::string(c.word) == "m";
    EXPECT_EQ(Exists(Path("A.EXE")), !moved);
    EXPECT_EQ(Exists(Path("B.COM")), !moved);
    if (!moved) {
      EXPECT_EQ(ReadFile(Path("A.EXE")), binary);
    }
  }
}

TEST_F(CopyMoveTest, LongerDestinationIsCutToTheSource) {
  mkdir(Path("OUT").c_str(), 0755);
  MakeFile("A.EXE", "short\r\n");
  MakeFile("OUT/A.EXE", std::string(10000, 'Z'));
  EXPECT_EQ(CopyOrMove({"A.EXE"}, "c", "OUT"), 0);
  EXPECT_EQ(ReadFile(Path("OUT/A.EXE")), "short\r\n");
}

TEST_F(CopyMoveTest, CopyErrorsEndTheRunWithStatus1BeforeTheNextFile) {
  struct Case {
    const char* first;  // the first of the two marked files
    const char* typed;
    const char* message;
  } cases[] = {
      {"A.EXE", "NOWHERE", "\n\nCan't write NOWHERE/A.EXE\n"},
      {"A.EXE", "OUT/NO/SUCH/", "\n\nCan't write OUT/NO/SUCH/A.EXE\n"},
      {"A.EXE", "B.COM", "\n\nCan't write B.COM/A.EXE\n"},  // a file, not a directory
      // No directory typed: the root, where a directory "proc" always stands.
      {"proc", "", "\n\nCan't write /proc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FreshDir();
    mkdir(Path("OUT").c_str(), 0755);
    MakeFile(c.first, "a");
    MakeFile("B.COM", "b");
    EXPECT_EQ(CopyOrMove({c.first, "B.COM"}, "c", c.typed), 1);
    EXPECT_EQ(Stdout(), std::string("\n\nCopying ") + c.first + " to (directory) " + c.typed + c.message +
                            kClosing);
    EXPECT_EQ(ReadFile(Path(c.first)), "a");
    EXPECT_EQ(ReadFile(Path("B.COM")), "b");
  }
  // A source that cannot be read: a directory that is listed.
  FreshDir();
  mkdir(Path("OUT").c_str(), 0755);
  mkdir(Path("RODIR").c_str(), 0555);
  MakeFile("A.EXE", "a");
  EXPECT_EQ(CopyOrMove({"RODIR", "A.EXE"}, "m", "OUT"), 1);
  EXPECT_EQ(Stdout(), std::string("\n\nMoving RODIR to (directory) OUT\n\nCan't open RODIR to copy it\n") +
                          kClosing);
  EXPECT_TRUE(IsDirectory(Path("RODIR")));
  EXPECT_FALSE(Exists(Path("OUT/RODIR")));
  EXPECT_EQ(ReadFile(Path("A.EXE")), "a");
}

TEST_F(CopyMoveTest, MoveStopsAtTheFirstFailingFile) {
  mkdir(Path("OUT").c_str(), 0755);
  mkdir(Path("OUT/B.COM").c_str(), 0755);  // can't be opened for writing
  MakeFile("A.EXE", "a");
  MakeFile("B.COM", "b");
  MakeFile("C.TXT", "c");
  EXPECT_EQ(CopyOrMove({"A.EXE", "B.COM", "C.TXT"}, "m", "OUT"), 1);
  EXPECT_EQ(Stdout(), std::string("\n\nMoving A.EXE to (directory) OUT\nMoving B.COM to (directory) OUT") +
                          "\n\nCan't write OUT/B.COM\n" + kClosing);
  EXPECT_FALSE(Exists(Path("A.EXE")));
  EXPECT_EQ(ReadFile(Path("OUT/A.EXE")), "a");
  EXPECT_EQ(ReadFile(Path("B.COM")), "b");
  EXPECT_TRUE(IsDirectory(Path("OUT/B.COM")));
  EXPECT_EQ(ReadFile(Path("C.TXT")), "c");
  EXPECT_FALSE(Exists(Path("OUT/C.TXT")));
}

TEST_F(CopyMoveTest, FileIsNeverCopiedOntoItself) {
  struct Case {
    const char* word;
    const char* typed;
    bool hardLink;  // OUT/A.EXE is another name of A.EXE
    const char* shown;
  } cases[] = {
      {"c", ".", false, "./A.EXE"},
      {"m", ".", false, "./A.EXE"},
      {"m", "OUT", true, "OUT/A.EXE"},
  };
  const std::string contents = "precious\r\n\x1a";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.typed);
    FreshDir();
    mkdir(Path("OUT").c_str(), 0755);
    MakeFile("A.EXE", contents);
    if (c.hardLink) {
      ASSERT_EQ(link(Path("A.EXE").c_str(), Path("OUT/A.EXE").c_str()), 0);
    }
    EXPECT_EQ(CopyOrMove({"A.EXE"}, c.word, c.typed), 1);
    std::string verb = std::string(c.word) == "c" ? "Copying" : "Moving";
    EXPECT_EQ(Stdout(), "\n\n" + verb + " A.EXE to (directory) " + c.typed +
                            "\n\nCan't copy a file onto itself: " + c.shown + "\n" + kClosing);
    EXPECT_EQ(ReadFile(Path("A.EXE")), contents);
  }
}

TEST_F(CopyMoveTest, WriteFailurePartWayIsNotDoneAndMoveKeepsItsSource) {
  for (const char* word : {"c", "m"}) {
    SCOPED_TRACE(word);
    FreshDir();
    mkdir(Path("OUT").c_str(), 0755);
    ASSERT_EQ(symlink("/dev/full", Path("OUT/A.EXE").c_str()), 0);  // every write: ENOSPC
    MakeFile("A.EXE", BinaryContents());
    MakeFile("B.COM", "b");
    EXPECT_EQ(CopyOrMove({"A.EXE", "B.COM"}, word, "OUT"), 1);
    std::string verb = std::string(word) == "c" ? "Copying" : "Moving";
    EXPECT_EQ(Stdout(), "\n\n" + verb + " A.EXE to (directory) OUT\n\nCan't write OUT/A.EXE\n" + kClosing);
    EXPECT_EQ(ReadFile(Path("A.EXE")), BinaryContents());
    EXPECT_EQ(ReadFile(Path("B.COM")), "b");
    EXPECT_TRUE(Exists(Path("OUT/A.EXE"))) << "the link to the device is the user's";
    EXPECT_FALSE(Exists(Path("OUT/B.COM")));
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

TEST_F(CopyMoveTest, DelTellsEachFileAndDeletesIt) {
  MakeFile("A.EXE");
  MakeFile("B.COM");
  EXPECT_EQ(Delete({"A.EXE", "B.COM"}), 0);
  EXPECT_EQ(Stdout(), std::string("\nDeleting A.EXE\nDeleting B.COM\n") + kClosing);
  EXPECT_FALSE(Exists(Path("A.EXE")));
  EXPECT_FALSE(Exists(Path("B.COM")));
}

TEST_F(CopyMoveTest, DelGoesOnPastAFileItCannotDelete) {
  MakeFile("A.EXE");
  mkdir(Path("RODIR").c_str(), 0555);  // listed; unlink fails with EISDIR
  MakeFile("B.COM");
  EXPECT_EQ(Delete({"A.EXE", "RODIR", "B.COM"}), 1);
  EXPECT_EQ(Stdout(), std::string("\nDeleting A.EXE\nDeleting RODIR\nCan't delete RODIR\nDeleting B.COM\n") +
                          kClosing);
  EXPECT_FALSE(Exists(Path("A.EXE")));
  EXPECT_TRUE(IsDirectory(Path("RODIR")));
  EXPECT_FALSE(Exists(Path("B.COM")));
}


// Ctrl-C during a copy ends the walk after the file in hand, never inside it.
TEST_F(CopyMoveTest, InterruptEndsTheWalkBetweenTwoFiles) {
  ASSERT_EQ(mkfifo(Path("A.PIPE").c_str(), 0644), 0);  // its copy waits for our bytes
  MakeFile("B.TXT", "second");
  ASSERT_EQ(mkdir(Path("OUT").c_str(), 0755), 0);
  Session s;
  MarkAllInMenu(s, {"A.PIPE", "B.TXT"});
  for (const char* k : {"c", "Enter", "c"}) Key(s, k);
  s.SendKey("Enter");
  ASSERT_TRUE(s.WaitForText("Enter directory name:"));
  s.WaitQuiet(80);
  s.Send("OUT\r");
  int fifo = open(Path("A.PIPE").c_str(), O_WRONLY);  // blocks until the copy opens it
  ASSERT_GE(fifo, 0);
  s.Pump(100);
  s.SendKey("C-c");
  s.Pump(100);
  EXPECT_FALSE(s.Exited()) << "the file in hand is finished first";
  ASSERT_EQ(write(fifo, "first", 5), 5);
  close(fifo);
  EXPECT_EQ(s.WaitExit(), 130);
  EXPECT_EQ(ReadFile(Path("OUT/A.PIPE")), "first");
  EXPECT_FALSE(Exists(Path("OUT/B.TXT")));
  EXPECT_EQ(Stdout(), std::string("\n\nCopying A.PIPE to (directory) OUT") + kClosing);
}


// Past the file size limit the copy fails part-way like on a full disk:
// told, its partial file removed, the source of a Move kept.
TEST_F(CopyMoveTest, FileSizeLimitFailsTheCopyWithoutAPartialFile) {
  for (const char* word : {"c", "m"}) {
    SCOPED_TRACE(word);
    FreshDir();
    ASSERT_EQ(mkdir(Path("OUT").c_str(), 0755), 0);
    std::string big(20000, 'b');
    MakeFile("BIG.DAT", big);
    Session s;
    Options o;
    o.argv = {"/bin/sh", "-c", "ulimit -f 8; exec \"$0\" BIG.DAT", KELVOR_BINARY};
    o.cwd = dir_;
    o.stdoutFile = Path(".stdout");
    ASSERT_TRUE(s.Start(o));
    ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
    s.SendKey("Space");
    s.SendKey("Tab");
    ASSERT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
    s.WaitQuiet(80);
    for (const char* k : {"c", "Enter", word}) Key(s, k);
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForText("Enter directory name:"));
    s.WaitQuiet(80);
    s.Send("OUT\r");
    EXPECT_EQ(s.WaitExit(), 1);
    std::string verb = std::string(word) == "c" ? "Copying" : "Moving";
    EXPECT_EQ(Stdout(), "\n\n" + verb + " BIG.DAT to (directory) OUT\n\nCan't write OUT/BIG.DAT\n" +
                            kClosing);
    EXPECT_FALSE(Exists(Path("OUT/BIG.DAT")));
    EXPECT_EQ(ReadFile(Path("BIG.DAT")), big);
  }
}

}  // namespace
}  // namespace e2e
