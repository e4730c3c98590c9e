// Shared set-up for the end-to-end tests: a scratch directory, the kelvor
// binary started in it on a pseudo-terminal, and the texts it prints.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

inline const char kClosing[] = "\n\n\nKELVOR task completed.  Goodbye...     \n";
inline const char kScratch[] = "KELVOR.$$$";

// An entry of that name exists (a link counts, dangling or not).
inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class KelvorTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override {
    if (!dir_.empty()) RemoveTree(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void MakeFile(const std::string& name, const std::string& contents = "x") {
    WriteFile(Path(name), contents);
  }

  // Starts kelvor in the scratch directory with the given arguments;
  // standard output goes to a file unless toPty.
  bool StartKelvor(Session& s, const std::vector<std::string>& args, bool toPty = false,
                   int rows = 25, int cols = 80, std::vector<std::string> env = {}) {
    Options o;
    o.argv.push_back(KELVOR_BINARY);
    for (const auto& a : args) o.argv.push_back(a);
    o.cwd = dir_;
    o.rows = rows;
    o.cols = cols;
    o.env = env;
    if (!toPty) o.stdoutFile = Path(".stdout");
    return s.Start(o);
  }
  std::string Stdout() const { return ReadFile(Path(".stdout")); }

  // The terminal is back in its normal mode.
  static void ExpectNormalModes(const Session& s) {
    struct termios t;
    ASSERT_TRUE(s.ReadSlaveModes(t));
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ISIG);
    EXPECT_TRUE(t.c_oflag & OPOST);
    EXPECT_TRUE(t.c_iflag & ICRNL);
  }

  std::string dir_;
};

}  // namespace e2e
