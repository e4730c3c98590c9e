// Faults from outside while kelvor runs: a hung-up terminal, signals, an
// archiver that dies or fails, a full disk, an unreadable source, and the
// current directory taken away. After each the terminal is back in its
// normal modes, no process of the run is left and nothing spins.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "kelvor_run.h"

namespace e2e {
namespace {



// The fields of /proc/PID/stat from the state on (field 3), or none when
// the process is gone.
std::vector<std::string> StatFields(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');  // the command name may hold blanks
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream in(stat.substr(close + 1));
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

// Running or sleeping: not gone, and not a zombie waiting to be reaped.
bool Alive(pid_t pid) {
  std::vector<std::string> f = StatFields(pid);
  return !f.empty() && f[0] != "Z" && f[0] != "X";
}

// True once the process has ended, within a few seconds.
bool Ended(pid_t pid) {
  for (int waited = 0; waited < 3000; waited += 10) {
    if (!Alive(pid)) return true;
    usleep(10000);
  }
  return !Alive(pid);
}

long CpuTicks(pid_t pid) {
  std::vector<std::string> f = StatFields(pid);
  if (f.size() < 13) return -1;
  return std::stol(f[11]) + std::stol(f[12]);  // utime and stime, fields 14 and 15
}

// Live processes still in the session kelvor led: the harness makes it a
// session leader, so whatever it started stays in that session.
std::vector<pid_t> SessionLeftovers(pid_t sid) {
  std::vector<pid_t> left;
  DIR* d = opendir("/proc");
  if (!d) return left;
  while (dirent* e = readdir(d)) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::vector<std::string> f = StatFields(pid);
    if (f.size() > 3 && std::stol(f[3]) == sid && Alive(pid)) left.push_back(pid);
  }
  closedir(d);
  return left;
}

// The first child of a process, or 0.
pid_t ChildOf(pid_t parent) {
  std::string p = std::to_string(parent);
  return std::atoi(ReadFile("/proc/" + p + "/task/" + p + "/children").c_str());
}

class FaultTest : public KelvorTest {
 protected:
  void FreshDir() {
    RemoveTree(dir_);
    dir_ = MakeTempDir();
  }
  std::vector<std::string> FakeArj(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> env = {"PATH=" FAKE_ARJ_DIR ":/usr/bin:/bin",
                                    "FAKE_ARJ_LOG=" + Path("arj.log"),
                                    "FAKE_ARJ_READY=" + Path("arj.ready")};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
  int ArjRuns() const {
    std::istringstream in(ReadFile(Path("arj.log")));
    int runs = 0;
    for (std::string line; std::getline(in, line);) runs += line == "run";
    return runs;
  }
  static void Key(Session& s, const std::string& key) {
    s.SendKey(key);
    s.WaitQuiet(80);
  }
  // Waits for the grid, marks the first `marked` cells, goes to the bar.
  static void ToMenu(Session& s, int marked) {
    ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
    for (int i = 0; i < marked; i++) s.SendKey("Space");
    s.SendKey("Tab");
    ASSERT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
    ASSERT_TRUE(s.WaitQuiet(80));
  }
  // Waits for the prompt, then types the answer and ENTER.
  static void Answer(Session& s, const char* prompt, const std::string& typed) {
    ASSERT_TRUE(s.WaitForText(prompt));
    ASSERT_TRUE(s.WaitQuiet(80));
    s.Send(typed);
    s.WaitQuiet(80);
    s.SendKey("Enter");
  }
  bool WaitForFile(Session& s, const std::string& path) {
    for (int waited = 0; waited < 5000 && !Exists(path); waited += 10) s.Pump(10);
    return Exists(path);
  }
  // While kelvor waits (for a key or for its child) it uses next to no
  // CPU time; a loop that spins would use about 30 ticks in 300 ms.
  static void ExpectIdle(Session& s) {
    long before = CpuTicks(s.Pid());
    s.Pump(300);
    long after = CpuTicks(s.Pid());
    ASSERT_GE(before, 0);
    EXPECT_LE(after - before, 5) << "clock ticks used in 300 ms of waiting";
  }
  // After the end: kelvor reaped and nothing of its session still running.
  static void ExpectNothingLeft(const Session& s) {
    EXPECT_TRUE(Ended(s.Pid()));
    for (int waited = 0; waited < 3000 && !SessionLeftovers(s.Pid()).empty(); waited += 10)
      usleep(10000);
    EXPECT_TRUE(SessionLeftovers(s.Pid()).empty()) << "a process of the run is still alive";
  }
};

TEST_F(FaultTest, HangUpWhileWaitingForAKeyEndsWithStatus129) {
  struct Case {
    const char* where;
    int marked;                     // cells marked before the bar; -1 stays in the grid
    std::vector<std::string> keys;  // in the menu bar
    const char* shows;
  } cases[] = {
      {"file grid", -1, {}, "SPACE selects/deselects file"},
      {"menu bar", 1, {}, "ENTER selects command, ESC Quits"},
      {"archive prompt", 1, {"a", "Enter", "Enter"}, "Enter archive name:"},
      {"directory prompt", 1, {"c", "Enter", "Enter"}, "Enter directory name:"},
      {"delete question", 1, {"d", "Enter"}, "Delete marked files?"},
      {"notice", 0, {"l", "Enter"}, "Press any key to continue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    FreshDir();
    MakeFile("A.TXT");
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT"}));
    if (c.marked >= 0) {
      ASSERT_NO_FATAL_FAILURE(ToMenu(s, c.marked));
    }
    for (const std::string& k : c.keys) Key(s, k);
    ASSERT_TRUE(s.WaitForText(c.shows));
    ASSERT_TRUE(s.WaitQuiet(80));
    ExpectIdle(s);
    s.HangUp();
    EXPECT_EQ(s.WaitExit(), 128 + SIGHUP);
    ExpectNothingLeft(s);
    EXPECT_EQ(Stdout(), kClosing);
    EXPECT_EQ(ReadFile(Path("A.TXT")), "x");
  }
}

TEST_F(FaultTest, SignalsWhileTheArchiverRuns) {
  enum How { kHangUp, kTerm, kKillInt, kCtrlC };
  struct Case {
    const char* what;
    How how;
    int sleepMs;  // of the archiver: far longer than the wait for kelvor's end
    int status;
  } cases[] = {
      {"terminal hung up", kHangUp, 20000, 128 + SIGHUP},
      {"SIGTERM to kelvor", kTerm, 20000, 128 + SIGTERM},
      {"SIGINT to kelvor alone", kKillInt, 2000, 0},
      {"Ctrl-C typed", kCtrlC, 20000, 128 + SIGINT},  // the archiver's end is the run's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshDir();
    MakeFile("A.TXT");
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"A.TXT"}, false, 25, 80,
                            FakeArj({"FAKE_ARJ_SLEEP_MS=" + std::to_string(c.sleepMs)})));
    ASSERT_NO_FATAL_FAILURE(ToMenu(s, 1));
    for (const char* k : {"a", "Enter", "Enter"}) Key(s, k);
    ASSERT_NO_FATAL_FAILURE(Answer(s, "Enter archive name:", "BACK"));
    ASSERT_TRUE(WaitForFile(s, Path("arj.ready")));
    pid_t arj = ChildOf(s.Pid());
    ASSERT_GT(arj, 0);
    ASSERT_TRUE(Exists(Path(kScratch)));
    ExpectIdle(s);
    switch (c.how) {
      case kHangUp:
        s.HangUp();
        break;
      case kTerm:
        kill(s.Pid(), SIGTERM);
        break;
      case kKillInt:
        kill(s.Pid(), SIGINT);
        s.Pump(200);
        EXPECT_TRUE(Alive(s.Pid())) << "kelvor leaves SIGINT to the archiver";
        EXPECT_TRUE(Alive(arj)) << "and the archiver did not get it";
        break;
      case kCtrlC:
        s.Send("\x03");
        break;
    }
    // Within 5 s while the archiver would sleep 20 s: it got the signal.
    int status = s.WaitExit(5000);
    EXPECT_EQ(status, c.status) << s.Dump();
    EXPECT_TRUE(Ended(arj));
    ExpectNothingLeft(s);
    EXPECT_FALSE(Exists(Path(kScratch)));
    EXPECT_EQ(ArjRuns(), 1);
    std::string out = Stdout();
    EXPECT_EQ(out.rfind("\n\nARJ a BACK !KELVOR.$$$\n", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with(kClosing)) << out;
    if (c.how != kHangUp) ExpectNormalModes(s);
  }
}

TEST_F(FaultTest, ArchiverKilledOrFailingIsTheRunsStatus) {
  struct Case {
    const char* env;
    bool list;  // List of two archives, else Add
    int status;
  } cases[] = {
      {"FAKE_ARJ_SIGNAL=9", false, 128 + 9},
      {"FAKE_ARJ_EXIT=2", false, 2},
      {"FAKE_ARJ_SIGNAL=9", true, 128 + 9},
      {"FAKE_ARJ_EXIT=2", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + (c.list ? " List" : " Add"));
    FreshDir();
    MakeFile("ONE.ARJ");
    MakeFile("TWO.ARJ");
    Session s;
    ASSERT_TRUE(StartKelvor(s, {"ONE.ARJ", "TWO.ARJ"}, false, 25, 80, FakeArj({c.env})));
    ASSERT_NO_FATAL_FAILURE(ToMenu(s, 2));
    if (c.list) {
      Key(s, "l");
      s.SendKey("Enter");
    } else {
      for (const char* k : {"a", "Enter", "Enter"}) Key(s, k);
      ASSERT_NO_FATAL_FAILURE(Answer(s, "Enter archive name:", "BACK"));
    }
    EXPECT_EQ(s.WaitExit(), c.status) << s.Dump();
    ExpectNothingLeft(s);
    ExpectNormalModes(s);
    EXPECT_FALSE(Exists(Path(kScratch)));
    std::string out = Stdout();
    if (c.list) {
      EXPECT_EQ(ArjRuns(), 2) << "List goes on to the next archive";
      EXPECT_NE(out.find("ARJ l TWO.ARJ\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(ArjRuns(), 1);
    }
    EXPECT_TRUE(out.ends_with(kClosing)) << out;
  }
}

TEST_F(FaultTest, CopyAndMoveOntoAFullDiskOrFromAnUnreadableSource) {
  struct Case {
    const char* what;
    const char* word;  // c or m
    const char* verb;
    const char* failing;  // the first marked file; B.TXT is the second
  } cases[] = {
      {"destination on a full disk", "c", "Copying", "A.TXT"},
      {"destination on a full disk", "m", "Moving", "A.TXT"},
      {"source fails to read", "c", "Copying", "MEM"},
      {"source fails to read", "m", "Moving", "MEM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.verb);
    FreshDir();
    MakeFile("A.TXT", "alpha");
    MakeFile("B.TXT", "bravo");
    ASSERT_EQ(mkdir(Path("OUT").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/full", Path("OUT/A.TXT").c_str()), 0);
    // Opens as kelvor's own memory; reading it at offset 0 fails with EIO.
    ASSERT_EQ(symlink("/proc/self/mem", Path("MEM").c_str()), 0);
    Session s;
    ASSERT_TRUE(StartKelvor(s, {c.failing, "B.TXT"}));
    ASSERT_NO_FATAL_FAILURE(ToMenu(s, 2));
    for (const char* k : {"c", "Enter", c.word, "Enter"}) Key(s, k);
    ASSERT_NO_FATAL_FAILURE(Answer(s, "Enter directory name:", "OUT"));
    EXPECT_EQ(s.WaitExit(), 1) << s.Dump();
    ExpectNothingLeft(s);
    ExpectNormalModes(s);
    EXPECT_EQ(Stdout(), std::string("\n\n") + c.verb + " " + c.failing + " to (directory) OUT" +
                            "\n\nCan't write OUT/" + c.failing + "\n" + kClosing);
    EXPECT_EQ(ReadFile(Path("A.TXT")), "alpha");
    EXPECT_EQ(ReadFile(Path("B.TXT")), "bravo");
    EXPECT_TRUE(Exists(Path("MEM")));
    EXPECT_FALSE(Exists(Path("OUT/B.TXT"))) << "the run stops at the failure";
    if (std::string(c.failing) == "MEM") {
      EXPECT_FALSE(Exists(Path("OUT/MEM"))) << "the partial destination is removed";
    }
  }
}

TEST_F(FaultTest, CurrentDirectoryRemovedOrUnreadableWhileInTheMenu) {
  struct Case {
    bool removed;  // else made unreadable (mode 000)
    const char* command;
    int status;
    const char* message;
  } cases[] = {
      {true, "copy", 1, "\n\nCan't open A.TXT to copy it\n"},
      {true, "add", 1, "\n\nCan't open scratch file\n"},
      {true, "del", 1, "Deleting A.TXT\nCan't delete A.TXT\n"},  // the file went with it
      {false, "copy", 1, "\n\nCan't open A.TXT to copy it\n"},
      {false, "add", 1, "\n\nCan't open scratch file\n"},
      {false, "del", 1, "Can't delete A.TXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.removed ? "removed, " : "unreadable, ") + c.command);
    FreshDir();
    const std::string work = Path("WORK"), out = Path("OUT");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    ASSERT_LE(out.size(), 32u) << "the directory prompt takes 32 characters";
    WriteFile(work + "/A.TXT", "alpha");
    Options o;
    // Root passes any permission check; without these capabilities a
    // directory of mode 000 bars it as it would anyone.
    if (geteuid() == 0)
      o.argv = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--", KELVOR_BINARY};
    else
      o.argv = {KELVOR_BINARY};
    o.argv.push_back("A.TXT");
    o.cwd = work;
    o.env = FakeArj();
    o.stdoutFile = Path(".stdout");
    Session s;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    ASSERT_NO_FATAL_FAILURE(ToMenu(s, 1));
    if (c.removed) {
      ASSERT_EQ(unlink((work + "/A.TXT").c_str()), 0);
      ASSERT_EQ(rmdir(work.c_str()), 0);
    } else {
      ASSERT_EQ(chmod(work.c_str(), 0), 0);
    }
    ExpectIdle(s);
    std::string command = c.command;
    if (command == "copy") {
      for (const char* k : {"c", "Enter", "c", "Enter"}) Key(s, k);
      ASSERT_NO_FATAL_FAILURE(Answer(s, "Enter directory name:", out));
    } else if (command == "add") {
      for (const char* k : {"a", "Enter", "Enter"}) Key(s, k);
      ASSERT_NO_FATAL_FAILURE(Answer(s, "Enter archive name:", "BACK"));
    } else {
      Key(s, "d");
      s.SendKey("Enter");
      ASSERT_TRUE(s.WaitForText("Delete marked files?"));
      ASSERT_TRUE(s.WaitQuiet(80));
      s.SendKey("y");
    }
    EXPECT_EQ(s.WaitExit(), c.status) << s.Dump();
    ExpectNothingLeft(s);
    ExpectNormalModes(s);
    std::string printed = Stdout();
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    EXPECT_TRUE(printed.ends_with(kClosing)) << printed;
    EXPECT_EQ(ArjRuns(), 0);
    EXPECT_FALSE(Exists(out + "/A.TXT"));
    if (!c.removed) {
      chmod(work.c_str(), 0755);
      EXPECT_EQ(ReadFile(work + "/A.TXT"), "alpha");
      EXPECT_FALSE(Exists(work + "/" + kScratch));
    }
  }
}

}  // namespace
}  // namespace e2e
