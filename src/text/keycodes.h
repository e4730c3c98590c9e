// KeyCodes: one key press as a 16-bit value, as a PC BIOS gives it: the
// character code for a character key (code page 437), the scan code
// shifted left 8 bits for an extended key.
#pragma once
#include <cstdint>

namespace text {

constexpr uint16_t kKeyHome = 0x4700, kKeyUp = 0x4800, kKeyPgUp = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00, kKeyRight = 0x4D00, kKeyEnd = 0x4F00;
constexpr uint16_t kKeyDown = 0x5000, kKeyPgDn = 0x5100, kKeyIns = 0x5200;
constexpr uint16_t kKeyDel = 0x5300, kKeyF1 = 0x3B00, kKeyF10 = 0x4400;
constexpr uint16_t kKeyF11 = 0x8500, kKeyF12 = 0x8600;
// A key no routine takes: an unknown escape sequence or a character that
// code page 437 lacks.
constexpr uint16_t kKeyUnknown = 0xFF00;
constexpr uint16_t kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27;

}  // namespace text
