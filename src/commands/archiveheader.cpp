// The main header of an ARJ archive, read from the first bytes of a file:
// 0x60 0xEA, the basic header's size (2 bytes, little-endian), the basic
// header, then its CRC-32. The basic header begins with the first header's
// size, the archiver's version, the version needed, the host system, the
// flags and the security version; byte 6 of it is the header's type, 2 for
// the main header.
#include "commands/archiveheader.h"

#include <cstdint>

namespace commands {

namespace {

constexpr size_t kFlagsOffset = 4;   // in the basic header
constexpr size_t kTypeOffset = 6;
constexpr unsigned char kMainHeaderType = 2;

// CRC-32 as ARJ and zlib compute it (reflected, polynomial 0xEDB88320),
// bit by bit: a header is read once per marked archive.
uint32_t Crc32(const unsigned char* bytes, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; i++) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

bool ReadMainHeaderFlags(const unsigned char* bytes, size_t length, unsigned char& flags) {
  if (length < 4 || bytes[0] != 0x60 || bytes[1] != 0xEA) return false;
  const size_t size = bytes[2] | static_cast<size_t>(bytes[3]) << 8;
  // Size 0 ends an archive: there is no main header before it.
  if (size == 0 || size > kLargestBasicHeader || length < 4 + size + 4) return false;
  const unsigned char* basic = bytes + 4;
  const size_t firstSize = basic[0];
  if (firstSize <= kTypeOffset || firstSize > size || basic[kTypeOffset] != kMainHeaderType) return false;
  const unsigned char* stored = basic + size;
  const uint32_t crc = stored[0] | static_cast<uint32_t>(stored[1]) << 8 |
                       static_cast<uint32_t>(stored[2]) << 16 | static_cast<uint32_t>(stored[3]) << 24;
  if (crc != Crc32(basic, size)) return false;
  flags = basic[kFlagsOffset];
  return true;
}

}  // namespace commands
