// The archive commands against the real archiver: what kelvor hands over
// must make arj do the work.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include "kelvor_run.h"

namespace e2e {
namespace {

const char kArjPath[] = "PATH=/usr/bin:/bin";
const char kA[] = "alpha\r\n\x1a\0end";  // CR LF, ^Z and a NUL
const std::string kAContents(kA, sizeof kA - 1);
const std::string kBContents(3000, 'b');


class ArjTest : public KelvorTest {
 protected:
  void SetUp() override {
    KelvorTest::SetUp();
    MakeFile("A.EXE", kAContents);
    MakeFile("B.COM", kBContents);
    MakeFile("C.TXT", "not marked");
  }

  // Runs arj itself in cwd and returns what it printed.
  std::string Arj(const std::vector<std::string>& args, const std::string& cwd) {
    Session s;
    Options o;
    o.argv = {"arj"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = cwd;
    o.env = {kArjPath};
    o.noControllingTty = true;
    EXPECT_TRUE(s.Start(o)) << s.Error();
    EXPECT_EQ(s.WaitExit(20000), 0) << s.Output();
    return s.Output();
  }

  // Starts on names with the first `marked` of them marked, goes to the
  // menu bar and sends menuKeys, answering the prompt with typed if one
  // comes. Returns the exit status.
  int Run(const std::vector<std::string>& names, int marked,
          const std::vector<std::string>& menuKeys, const char* prompt, const std::string& typed) {
    Session s;
    EXPECT_TRUE(StartKelvor(s, names, false, 25, 80, {kArjPath}));
    EXPECT_TRUE(s.WaitForText("SPACE selects/deselects file"));
    for (int i = 0; i < marked; i++) s.SendKey("Space");
    s.WaitQuiet(80);
    s.SendKey("Tab");
    EXPECT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
    s.WaitQuiet(80);
    for (const std::string& k : menuKeys) {
      s.SendKey(k);
      s.WaitQuiet(80);
    }
    if (prompt) {
      EXPECT_TRUE(s.WaitForText(prompt));
      s.WaitQuiet(80);
      s.Send(typed);
      s.WaitQuiet(80);
      s.SendKey("Enter");
    }
    int status = s.WaitExit(20000);
    EXPECT_NE(status, -1) << s.Dump();
    return status;
  }

  // A member's contents as arj itself extracts it, away from the scratch files.
  std::string ExtractedInto(const std::string& archive, const std::string& member) {
    std::string out = Path("check");
    mkdir(out.c_str(), 0755);
    Arj({"e", "-y", Path(archive)}, out);
    return ReadFile(out + "/" + member);
  }
};

TEST_F(ArjTest, AddPacksTheMarkedFilesAndLeavesThem) {
  EXPECT_EQ(Run({"A.EXE", "B.COM", "C.TXT"}, 2, {"a", "Enter", "Enter"}, "Enter archive name:", "BACKUP"),
            0);
  std::string out = Stdout();
  EXPECT_EQ(out.rfind("\n\nARJ a BACKUP !KELVOR.$$$\n", 0), 0u) << out;
  EXPECT_TRUE(out.ends_with(kClosing)) << out;
  ASSERT_TRUE(Exists(Path("BACKUP.arj"))) << out;
  std::string listing = Arj({"l", "BACKUP.arj"}, dir_);
  EXPECT_NE(listing.find("A.EXE"), std::string::npos) << listing;
  EXPECT_NE(listing.find("B.COM"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("C.TXT"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("KELVOR"), std::string::npos) << listing;
  EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
  EXPECT_EQ(ReadFile(Path("A.EXE")), kAContents);
  EXPECT_EQ(ReadFile(Path("B.COM")), kBContents);
  EXPECT_FALSE(Exists(Path("KELVOR.$$$")));
}

TEST_F(ArjTest, StoreMovesTheMarkedFilesIntoTheArchive) {
  EXPECT_EQ(Run({"A.EXE", "B.COM", "C.TXT"}, 2, {"a", "Enter", "s", "Enter"}, "Enter archive name:",
                "STORE"),
            0);
  EXPECT_EQ(Stdout().rfind("\n\nARJ m STORE !KELVOR.$$$\n", 0), 0u) << Stdout();
  EXPECT_FALSE(Exists(Path("A.EXE")));
  EXPECT_FALSE(Exists(Path("B.COM")));
  EXPECT_EQ(ReadFile(Path("C.TXT")), "not marked");
  EXPECT_FALSE(Exists(Path("KELVOR.$$$")));
  EXPECT_EQ(ExtractedInto("STORE.arj", "A.EXE"), kAContents);
  EXPECT_EQ(ExtractedInto("STORE.arj", "B.COM"), kBContents);
}

TEST_F(ArjTest, ExtractAndXtractUnpackIntoTheTypedDirectory) {
  struct Case {
    const char* word;
    const char* typed;
    const char* argument;  // the directory as handed over, "" for none
    const char* into;      // where the members land
  } cases[] = {
      {"e", "OUT", " OUT/", "OUT/"},
      {"x", "OUT/", " OUT/", "OUT/"},
      {"e", "", "", ""},
      {"x", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " into \"" + c.typed + "\"");
    RemoveTree(dir_);
    dir_ = MakeTempDir();
    MakeFile("A.EXE", kAContents);
    mkdir(Path("SUB").c_str(), 0755);
    MakeFile("SUB/C.TXT", "in sub");
    Arj({"a", "-y", "PACK", "A.EXE", "SUB/C.TXT"}, dir_);
    std::remove(Path("A.EXE").c_str());
    std::remove(Path("SUB/C.TXT").c_str());
    // The directories are there, so that arj x need not ask to make them.
    mkdir(Path("OUT").c_str(), 0755);
    mkdir(Path("OUT/SUB").c_str(), 0755);
    EXPECT_EQ(Run({"PACK.arj"}, 1, {"e", "Enter", c.word, "Enter"}, "Enter directory name:", c.typed),
              0);
    EXPECT_EQ(Stdout().rfind(std::string("\n\nARJ ") + c.word + " PACK.arj" + c.argument + "\n", 0), 0u)
        << Stdout();
    const std::string into = c.into, other = into.empty() ? "OUT/" : "";
    const std::string member = std::string(c.word) == "x" ? "SUB/C.TXT" : "C.TXT";
    EXPECT_EQ(ReadFile(Path(into + "A.EXE")), kAContents);
    EXPECT_EQ(ReadFile(Path(into + member)), "in sub");
    for (const char* name : {"A.EXE", "C.TXT", "SUB/C.TXT"}) EXPECT_FALSE(Exists(Path(other + name))) << other + name;
    EXPECT_FALSE(Exists(Path(into + (member == "C.TXT" ? "SUB/C.TXT" : "C.TXT"))));
  }
}

// arj adds .arj to an archive's name without a dot; kelvor must make it
// open the marked file, even when a NAME.arj stands beside it.
TEST_F(ArjTest, MarkedNameWithoutADotIsTheArchiveOpened) {
  struct Case {
    const char* name;
    const char* shown;  // as handed over
  } cases[] = {{"data", "data."}, {"-x", "./-x."}, {"!b", "./!b."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(dir_);
    dir_ = MakeTempDir();
    MakeFile("A.EXE", kAContents);
    MakeFile("B.COM", kBContents);
    Arj({"a", "-y", "MARKED", "A.EXE"}, dir_);
    Arj({"a", "-y", "OTHER", "B.COM"}, dir_);
    ASSERT_EQ(std::rename(Path("MARKED.arj").c_str(), Path(c.name).c_str()), 0);
    ASSERT_EQ(std::rename(Path("OTHER.arj").c_str(), Path(std::string(c.name) + ".arj").c_str()), 0);
    std::remove(Path("A.EXE").c_str());
    std::remove(Path("B.COM").c_str());
    mkdir(Path("OUT").c_str(), 0755);
    EXPECT_EQ(Run({c.name}, 1, {"e", "Enter", "Enter"}, "Enter directory name:", "OUT"), 0);
    EXPECT_EQ(Stdout().rfind(std::string("\n\nARJ e ") + c.shown + " OUT/\n", 0), 0u) << Stdout();
    EXPECT_EQ(ReadFile(Path("OUT/A.EXE")), kAContents);
    EXPECT_FALSE(Exists(Path("OUT/B.COM")));
    EXPECT_FALSE(Exists(Path("B.COM")));
  }
}

TEST_F(ArjTest, ListShowsTheArchiversListingAfterItsLine) {
  Arj({"a", "-y", "PACK", "A.EXE", "B.COM"}, dir_);
  EXPECT_EQ(Run({"PACK.arj", "C.TXT"}, 1, {"l", "Enter"}, nullptr, ""), 0);
  std::string out = Stdout();
  ASSERT_EQ(out.rfind("\n\nARJ l PACK.arj\n", 0), 0u) << out;
  std::string listing = out.substr(std::string("\n\nARJ l PACK.arj\n").size());
  EXPECT_NE(listing.find("Processing archive: PACK.arj"), std::string::npos) << out;
  EXPECT_NE(listing.find("\nA.EXE "), std::string::npos) << out;
  EXPECT_NE(listing.find("\nB.COM "), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with(kClosing)) << out;
  EXPECT_EQ(out.find("ARJ l C.TXT"), std::string::npos);
}

// The walk goes on past an archive arj fails on; the run then ends with
// arj's status, or 128 + the signal that ended it.
TEST_F(ArjTest, ArchiversFailureIsTheRunsStatus) {
  Arj({"a", "-y", "PACK", "A.EXE"}, dir_);
  MakeFile("JUNK.ARJ", "not an archive");
  Session direct;
  Options o;
  o.argv = {"arj", "l", "JUNK.ARJ"};
  o.cwd = dir_;
  o.env = {kArjPath};
  o.noControllingTty = true;
  ASSERT_TRUE(direct.Start(o)) << direct.Error();
  const int junkStatus = direct.WaitExit(20000);
  ASSERT_GT(junkStatus, 0) << direct.Output();

  // JUNK.ARJ first in the grid, PACK.arj second.
  EXPECT_EQ(Run({"JUNK.ARJ", "PACK.arj"}, 2, {"l", "Enter"}, nullptr, ""), junkStatus);
  std::string out = Stdout();
  EXPECT_NE(out.find("ARJ l JUNK.ARJ\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ARJ l PACK.arj\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nA.EXE "), std::string::npos) << "the second archive was listed: " << out;
  EXPECT_TRUE(out.ends_with(kClosing)) << out;

  // Past a file size limit arj dies of SIGXFSZ.
  RemoveTree(dir_);
  dir_ = MakeTempDir();
  std::string noise(1 << 20, '\0');  // bytes that do not compress
  unsigned state = 1;
  for (char& b : noise) b = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  MakeFile("BIG.BIN", noise);
  Session s;
  o = Options{};
  o.argv = {"sh", "-c", "ulimit -f 16 && exec \"$0\" \"$@\"", KELVOR_BINARY, "BIG.BIN"};
  o.cwd = dir_;
  o.env = {kArjPath};
  o.stdoutFile = Path(".stdout");
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
  s.SendKey("Space");
  ASSERT_TRUE(s.WaitForText("←"));
  s.SendKey("Tab");
  ASSERT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
  s.SendKey("Enter");
  ASSERT_TRUE(s.WaitForText("Store"));
  s.SendKey("Enter");
  ASSERT_TRUE(s.WaitForText("Enter archive name:"));
  s.Send("BACK");
  ASSERT_TRUE(s.WaitForText("BACK"));
  s.SendKey("Enter");
  EXPECT_EQ(s.WaitExit(20000), 128 + SIGXFSZ) << s.Dump();
  EXPECT_TRUE(Stdout().ends_with(kClosing)) << Stdout();
  EXPECT_FALSE(Exists(Path(kScratch)));
}

// arj crashes when it has no PATH; kelvor hands it the system's default.
TEST_F(ArjTest, ListRunsWithPathUnset) {
  Arj({"a", "-y", "PACK", "A.EXE"}, dir_);
  Session s;
  ASSERT_TRUE(StartKelvor(s, {"PACK.arj"}, false, 25, 80, {"PATH"}));
  ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
  s.SendKey("Space");
  ASSERT_TRUE(s.WaitForText("←"));
  s.SendKey("Tab");
  ASSERT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
  s.SendKey("l");
  ASSERT_TRUE(s.WaitForText("List files in selected archive"));
  s.SendKey("Enter");
  EXPECT_EQ(s.WaitExit(20000), 0) << s.Dump();
  EXPECT_NE(Stdout().find("\nA.EXE "), std::string::npos) << Stdout();
}

}  // namespace
}  // namespace e2e
