// Whole files as strings of bytes, for the tests' set-up and checks.
#pragma once
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace test_support {

// The bytes of a file; "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces a file's contents with bytes; throws when they cannot be
// written, so the test stops there.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace test_support
