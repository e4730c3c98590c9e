// Copy benchmark: platform::CopyFileContents against cp(1) on a 256 MiB
// file of random bytes, alternating A B A B so both see the same cache and
// disk state; prints each median and the ratio KELVOR/cp.
//
// Built with the project; run from the build folder:
//   bench/copy_bench [rounds]    (default 5 rounds of each; uses $TMPDIR or /tmp)
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/copy.h"
#include "platform/files.h"

extern char** environ;

namespace {

constexpr size_t kFileSize = 256u * 1024 * 1024;
constexpr int kMaxRounds = 50;

double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool MakeRandomFile(const char* name) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  static unsigned long long block[1 << 17];  // 1 MiB
  unsigned long long state = 0x9E3779B97F4A7C15ull;
  bool ok = true;
  for (size_t done = 0; ok && done < kFileSize; done += sizeof block) {
    for (unsigned long long& word : block) {  // xorshift64
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    ok = platform::WriteAll(fd, reinterpret_cast<const char*>(block), sizeof block);
  }
  return platform::CloseFile(fd) && ok;
}

bool RunCp(const char* source, const char* destination) {
  const char* argv[] = {"cp", source, destination, nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SizeIsRight(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && static_cast<size_t>(st.st_size) == kFileSize;
}

double Median(double* values, int count) {
  std::sort(values, values + count);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (rounds < 1 || rounds > kMaxRounds) {
    std::fprintf(stderr, "rounds: 1 to %d\n", kMaxRounds);
    return 2;
  }
  const char* base = std::getenv("TMPDIR");
  char dir[4096];
  std::snprintf(dir, sizeof dir, "%s/kelvor-bench-XXXXXX", base && *base ? base : "/tmp");
  if (!mkdtemp(dir)) {
    std::perror("mkdtemp");
    return 1;
  }
  char source[4200], destination[4200];
  std::snprintf(source, sizeof source, "%s/source", dir);
  std::snprintf(destination, sizeof destination, "%s/destination", dir);

  int status = 0;
  double kelvor[kMaxRounds], cp[kMaxRounds];
  if (!MakeRandomFile(source)) {
    std::fprintf(stderr, "cannot write %s\n", source);
    status = 1;
  }
  for (int round = 0; status == 0 && round < rounds; round++) {
    double start = Now();
    platform::CopyResult result = platform::CopyFileContents(source, destination);
    kelvor[round] = Now() - start;
    if (result != platform::kCopyDone || !SizeIsRight(destination)) {
      std::fprintf(stderr, "CopyFileContents failed (%d)\n", static_cast<int>(result));
      status = 1;
    }
    unlink(destination);

    start = Now();
    bool copied = RunCp(source, destination);
    cp[round] = Now() - start;
    if (!copied || !SizeIsRight(destination)) {
      std::fprintf(stderr, "cp failed\n");
      status = 1;
    }
    unlink(destination);
    if (status == 0)
      std::printf("round %d: KELVOR %.3f s, cp %.3f s\n", round + 1, kelvor[round], cp[round]);
  }
  if (status == 0) {
    double a = Median(kelvor, rounds), b = Median(cp, rounds);
    std::printf("256 MiB, %d rounds each\n", rounds);
    std::printf("median KELVOR %.3f s (%.0f MiB/s)\n", a, 256 / a);
    std::printf("median cp     %.3f s (%.0f MiB/s)\n", b, 256 / b);
    std::printf("ratio KELVOR/cp %.2f\n", a / b);
  }
  unlink(destination);
  unlink(source);
  rmdir(dir);
  return status;
}
