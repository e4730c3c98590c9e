// What an archive's main header tells the archive commands: whether the
// file is a volume of a set and whether its members are garbled.
#pragma once
#include <cstddef>

namespace commands {

// The main header's flags the commands act on.
constexpr unsigned char kGarbledFlag = 0x01;
constexpr unsigned char kVolumeFlag = 0x04;

// The largest basic header ARJ writes.
constexpr size_t kLargestBasicHeader = 2600;
// The most bytes of a file's start a main header can take: the 0x60 0xEA
// mark and the size (4), the basic header, its CRC-32 (4).
constexpr size_t kMainHeaderRoom = 4 + kLargestBasicHeader + 4;

// Reads the flags byte of the main header that bytes (length of them, the
// start of a file) begin with. False when they begin none: no 0x60 0xEA
// mark, a size out of range, a first header too short to hold the flags, a
// header of another type, a CRC-32 that does not match, or too few bytes.
bool ReadMainHeaderFlags(const unsigned char* bytes, size_t length, unsigned char& flags);

}  // namespace commands
