// A stand-in for the archiver, first on PATH in the end-to-end tests: it
// appends a record of each run to $FAKE_ARJ_LOG (every argument, argv[0]
// included, the working directory, and the bytes of each !list file), and
// prints one line so the tests see where its output falls.
// $FAKE_ARJ_EXIT sets its status, $FAKE_ARJ_SLEEP_MS makes it wait first
// (after $FAKE_ARJ_READY, a file it creates, tells that it runs), and
// $FAKE_ARJ_SIGNAL makes it die of that signal. $FAKE_ARJ_WAIT_FOR makes it
// wait, after $FAKE_ARJ_READY, until that file exists (20 s at most).
// Portable C++ only: it is built as arj.exe for kelvor.exe too.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Bytes as text on one line: controls, backslash and bytes >= 0x7F escaped.
std::string Escape(const std::string& bytes) {
  std::string out;
  char buf[8];
  for (unsigned char c : bytes) {
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string ReadAll(const char* path) {
  std::string out;
  FILE* f = std::fopen(path, "rb");
  if (!f) return "<unreadable>";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Its line as on POSIX: the tests compare the bytes.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::string record = "run\n";
  for (int i = 0; i < argc; i++) record += "arg " + Escape(argv[i]) + "\n";
  std::error_code error;
  std::string cwd = std::filesystem::current_path(error).string();
  record += "cwd " + (error ? std::string("?") : cwd) + "\n";
  for (int i = 1; i < argc; i++)
    if (argv[i][0] == '!') record += "list " + Escape(ReadAll(argv[i] + 1)) + "\n";
  record += "end\n";
  if (const char* log = std::getenv("FAKE_ARJ_LOG")) {
    FILE* f = std::fopen(log, "ab");
    if (f) {
      std::fputs(record.c_str(), f);
      std::fclose(f);
    }
  }
  std::printf("fake arj:");
  for (int i = 1; i < argc; i++) std::printf(" %s", Escape(argv[i]).c_str());
  std::printf("\n");
  std::fflush(stdout);
  if (const char* ready = std::getenv("FAKE_ARJ_READY")) {
    FILE* f = std::fopen(ready, "w");
    if (f) std::fclose(f);
  }
  using std::chrono::milliseconds;
  if (const char* go = std::getenv("FAKE_ARJ_WAIT_FOR"))
    for (int waited = 0; waited < 20000 && !std::filesystem::exists(go, error); waited += 5)
      std::this_thread::sleep_for(milliseconds(5));
  if (const char* ms = std::getenv("FAKE_ARJ_SLEEP_MS"))
    std::this_thread::sleep_for(milliseconds(std::atoi(ms)));
  if (const char* sig = std::getenv("FAKE_ARJ_SIGNAL")) raise(std::atoi(sig));
  const char* status = std::getenv("FAKE_ARJ_EXIT");
  return status ? std::atoi(status) : 0;
}
