// ARJ main headers as arj 3.10 writes them, for the tests of what a header
// makes the commands pass.
#pragma once
#include <cstdint>
#include <string>

namespace test_support {

// CRC-32 as zlib computes it, the one arj puts after each header.
inline uint32_t ArjCrc32(const std::string& bytes) {
  uint32_t table[256];
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// 0x60 0xEA, the size and the CRC-32 around a basic header.
inline std::string WrapArjHeader(const std::string& basic) {
  std::string out = "\x60\xEA";
  out += static_cast<char>(basic.size() & 0xFF);
  out += static_cast<char>(basic.size() >> 8);
  out += basic;
  uint32_t crc = ArjCrc32(basic);
  for (int i = 0; i < 4; i++) out += static_cast<char>(crc >> (8 * i));
  return out;
}

// The basic header of a main header with these flags: the first header
// (34 bytes: its size, versions 11 and 1, host 2 (UNIX), the flags,
// security version 0, type 2, ...), the archive's name and an empty
// comment.
inline std::string ArjMainBasicHeader(unsigned char flags, const std::string& name = "T.arj") {
  std::string first(34, '\0');
  const unsigned char start[] = {34, 11, 1, 2, flags, 0, 2, 0x51};
  for (size_t i = 0; i < sizeof start; i++) first[i] = static_cast<char>(start[i]);
  return first + name + '\0' + '\0';
}

// The start of an archive with these main header flags: the header and an
// empty extended header; no member follows.
inline std::string ArjArchiveStart(unsigned char flags) {
  return WrapArjHeader(ArjMainBasicHeader(flags)) + std::string(2, '\0');
}

}  // namespace test_support
