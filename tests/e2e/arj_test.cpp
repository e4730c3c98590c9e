// The archive commands against the real archiver: what kelvor hands over
// must make arj do the work.
#include <sys/stat.h>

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

TEST_F(ArjTest, ExtractAndXtractUnpackIntoTheCurrentDirectory) {
  struct Case {
    const char* word;
    const char* memberAt;  // where SUB/C.TXT lands
    const char* notAt;
  } cases[] = {{"e", "C.TXT", "SUB/C.TXT"}, {"x", "SUB/C.TXT", "C.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    RemoveTree(dir_);
    dir_ = MakeTempDir();
    MakeFile("A.EXE", kAContents);
    mkdir(Path("SUB").c_str(), 0755);
    MakeFile("SUB/C.TXT", "in sub");
    Arj({"a", "-y", "PACK", "A.EXE", "SUB/C.TXT"}, dir_);
    // SUB stays so that arj x need not ask to make it.
    std::remove(Path("A.EXE").c_str());
    std::remove(Path("SUB/C.TXT").c_str());
    EXPECT_EQ(Run({"PACK.arj"}, 1, {"e", "Enter", c.word, "Enter"}, "Enter directory name:", "OUT"),
              0);
    EXPECT_EQ(Stdout().rfind(std::string("\n\nARJ ") + c.word + " PACK.arj\n", 0), 0u) << Stdout();
    EXPECT_EQ(ReadFile(Path("A.EXE")), kAContents);
    EXPECT_EQ(ReadFile(Path(c.memberAt)), "in sub");
    EXPECT_FALSE(Exists(Path(c.notAt)));
    EXPECT_FALSE(Exists(Path("OUT")));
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

}  // namespace
}  // namespace e2e
