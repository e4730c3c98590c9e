// The main header of an archive as the archive commands read it.
#include "commands/archiveheader.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/arjheader.h"

namespace {

using test_support::ArjMainBasicHeader;
using test_support::WrapArjHeader;

bool Read(const std::string& bytes, unsigned char& flags) {
  return commands::ReadMainHeaderFlags(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                       flags);
}

TEST(ArchiveHeaderTest, FlagsOfHeadersAsArjWritesThem) {
  // The first bytes of a volume made by arj a -v60K VOL, and of an archive
  // made by arj a -gsecret G.
  const std::string volume(
      "\x60\xea\x2b\x00\x22\x0b\x01\x02\x14\x00\x02\x51\x6a\x69\x2e\x6b\x6a\x69\x2e\x6b\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x56\x4f\x4c\x2e\x61\x72\x6a\x00\x00\xe6"
      "\x28\x9d\x83",
      51);
  const std::string garbled(
      "\x60\xea\x29\x00\x22\x0b\x01\x02\x11\x00\x02\x00\x6a\x69\x2e\x6b\x6a\x69\x2e\x6b\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x47\x2e\x61\x72\x6a\x00\x00\x48\xfb\x28"
      "\x6e",
      49);
  struct Case {
    const char* what;
    std::string bytes;
    unsigned char flags;
  } cases[] = {
      {"volume", volume, 0x14},
      {"garbled", garbled, 0x11},
      {"volume, more bytes after it", volume + std::string(3000, 'x'), 0x14},
      {"plain, built", WrapArjHeader(ArjMainBasicHeader(0x10)), 0x10},
      {"volume and garbled, built", WrapArjHeader(ArjMainBasicHeader(0x15)), 0x15},
      {"the largest basic header", WrapArjHeader(ArjMainBasicHeader(0x04, std::string(2564, 'n'))), 0x04},
      {"a first header just holding the type",
       WrapArjHeader(std::string("\x07\x0b\x01\x02\x05\x00\x02", 7)), 0x05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char flags = 0;
    EXPECT_TRUE(Read(c.bytes, flags));
    EXPECT_EQ(flags, c.flags);
  }
  EXPECT_EQ(ArjMainBasicHeader(0, std::string(2564, 'n')).size(), 2600u);
  // The builder writes what arj writes.
  EXPECT_EQ(test_support::ArjCrc32(volume.substr(4, 43)), 0x839d28e6u);
}

TEST(ArchiveHeaderTest, BytesThatBeginNoMainHeaderAreRefused) {
  const std::string good = WrapArjHeader(ArjMainBasicHeader(0x14));
  const std::string basic = ArjMainBasicHeader(0x14);
  auto withByte = [](std::string bytes, size_t at, char value) {
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "not an archive at all, though long enough to hold a header"},
      {"the mark alone", "\x60\xea"},
      {"another mark", withByte(good, 1, '\xeb')},
      {"size 0, the end of an archive", std::string("\x60\xea\x00\x00\x00\x00\x00\x00", 8)},
      {"a basic header past 2600 bytes", WrapArjHeader(ArjMainBasicHeader(0x14, std::string(2565, 'n')))},
      {"a first header past the basic header", WrapArjHeader(withByte(basic, 0, static_cast<char>(basic.size() + 1)))},
      {"a first header too short for the type", WrapArjHeader(std::string("\x06\x0b\x01\x02\x04\x00", 6))},
      {"a member's header (type 0)", WrapArjHeader(withByte(basic, 6, 0))},
      {"a CRC-32 that does not match", withByte(good, good.size() - 1, static_cast<char>(good.back() ^ 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char flags = 0xAA;
    EXPECT_FALSE(Read(c.bytes, flags));
    EXPECT_EQ(flags, 0xAA) << "left as it was";
  }
  // Any byte changed in the header fails its CRC; any cut leaves too few bytes.
  for (size_t i = 4; i < good.size(); i++) {
    unsigned char flags = 0;
    EXPECT_FALSE(Read(withByte(good, i, static_cast<char>(good[i] ^ 0x40)), flags)) << "byte " << i;
  }
  for (size_t length = 0; length < good.size(); length++) {
    unsigned char flags = 0;
    EXPECT_FALSE(Read(good.substr(0, length), flags)) << length << " bytes";
  }
}

}  // namespace
