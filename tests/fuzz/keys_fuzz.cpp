// The key decoder on any byte stream: only KeyCodes it can produce, the same
// codes however the stream is cut into reads, at most n + 1 codes a read,
// and nothing held once the input went quiet; in every character set, the
// C library's decoding (for sets other than UTF-8) agreeing with our own on
// UTF-8.
#include <algorithm>
#include <clocale>
#include <vector>

#include "fuzz_input.h"
#include "platform/posix/keys.h"
#include "text/keycodes.h"

namespace {

bool ValidKey(uint16_t k) {
  // 0 is the extended-key prefix; LF comes as ENTER and DEL as Backspace.
  if (k < 0x100) return k != 0 && k != 0x0A && k != 0x7F;
  if ((k & 0xFF) != 0) return false;
  int scan = k >> 8;
  if (scan >= 0x3B && scan <= 0x44) return true;  // F1-F10
  switch (scan) {
    case 0x03:                                      // Ctrl-@
    case 0x47: case 0x48: case 0x49: case 0x4B:     // Home Up PgUp Left
    case 0x4D: case 0x4F: case 0x50: case 0x51:     // Right End Down PgDn
    case 0x52: case 0x53:                           // Ins Del
    case 0x85: case 0x86:                           // F11 F12
    case 0xFE:                                      // a mouse report
    case 0xFF:                                      // unknown
      return true;
    default:
      return false;
  }
}

// Feeds bytes in reads of the given lengths (cycled; 0 is an empty read),
// checks every read, then flushes. A mouse code is followed in the result
// by its report's fields.
std::vector<uint16_t> Decode(const uint8_t* bytes, size_t size, const std::vector<int>& lengths,
                             text::Charset charset = text::Charset::kUtf8) {
  platform::KeyDecoder decoder;
  decoder.charset = charset;
  platform::ResetKeyDecoder(decoder);
  std::vector<uint16_t> codes;
  size_t at = 0;
  for (size_t read = 0; at < size; read++) {
    int n = lengths[read % lengths.size()];
    if (static_cast<size_t>(n) > size - at) n = static_cast<int>(size - at);
    // Exactly the room the header promises, so that ASan sees one more.
    uint16_t* out = new uint16_t[static_cast<size_t>(n) + 1];
    const int room = n / platform::kShortestMouseReport + 1;
    platform::MouseReport* mice = new platform::MouseReport[static_cast<size_t>(room)];
    int written = platform::DecodeKeys(decoder, bytes + at, n, out, mice);
    FUZZ_CHECK(written >= 0 && written <= n + 1, "%d codes from %d bytes", written, n);
    int reports = 0;
    for (int i = 0; i < written; i++) {
      FUZZ_CHECK(ValidKey(out[i]), "code 0x%04X", out[i]);
      codes.push_back(out[i]);
      if (out[i] != screen::kKeyMouse) continue;
      FUZZ_CHECK(reports < room, "more than %d mouse reports from %d bytes", room, n);
      const platform::MouseReport& r = mice[reports++];
      FUZZ_CHECK(r.row >= 1 && r.column >= 1 && r.button >= 0 && r.button <= 255 && (r.modifiers & ~28) == 0,
                 "mouse report %d %d at %d,%d", r.button, r.modifiers, r.row, r.column);
      FUZZ_CHECK(platform::MouseActionOf(r) >= 0 && platform::MouseActionOf(r) <= screen::kMouseWheelDown,
                 "mouse action %d", platform::MouseActionOf(r));
      for (int field : {r.button, r.modifiers, r.motion ? 1 : 0, r.release ? 1 : 0, r.row, r.column})
        codes.push_back(static_cast<uint16_t>(field));
    }
    delete[] mice;
    delete[] out;
    at += static_cast<size_t>(n);
  }
  uint16_t* out = new uint16_t[64];
  int written = platform::FlushKeys(decoder, out);
  FUZZ_CHECK(written >= 0 && written <= 64, "%d codes from a flush", written);
  for (int i = 0; i < written; i++) {
    FUZZ_CHECK(ValidKey(out[i]), "flushed code 0x%04X", out[i]);
    codes.push_back(out[i]);
  }
  FUZZ_CHECK(!platform::KeyDecoderPending(decoder), "bytes held after a flush");
  FUZZ_CHECK(platform::FlushKeys(decoder, out) == 0, "a second flush gave codes");
  delete[] out;
  return codes;
}

// The codes with each run of unknown keys made one: the C library may tell
// a bad sequence bytes later than our decoder, and make fewer of it.
std::vector<uint16_t> OneUnknownPerRun(const std::vector<uint16_t>& codes) {
  std::vector<uint16_t> out;
  for (uint16_t k : codes)
    if (k != text::kKeyUnknown || out.empty() || out.back() != text::kKeyUnknown)
      out.push_back(k);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The C library decodes in the locale: a UTF-8 one, to compare with ours.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte says how many read lengths follow; the rest is the stream.
  fuzz::Input in(data, size);
  int count = in.Byte() % 16;
  std::vector<int> lengths;
  for (int i = 0; i < count; i++) lengths.push_back(in.Byte() % 80);
  if (lengths.empty() || lengths == std::vector<int>(lengths.size(), 0)) lengths.push_back(7);
  size_t skip = size - in.Left();
  const uint8_t* stream = data + skip;
  size_t length = size - skip;

  std::vector<uint16_t> whole = Decode(stream, length, {static_cast<int>(length)});
  FUZZ_CHECK(Decode(stream, length, lengths) == whole, "reads of the input's lengths differ");
  FUZZ_CHECK(Decode(stream, length, {1}) == whole, "byte-at-a-time reads differ");
  for (text::Charset charset : {text::Charset::kLocale, text::Charset::kAscii}) {
    std::vector<uint16_t> other = Decode(stream, length, {static_cast<int>(length)}, charset);
    FUZZ_CHECK(Decode(stream, length, lengths, charset) == other,
               "reads of the input's lengths differ in set %d", static_cast<int>(charset));
    if (charset == text::Charset::kLocale)
      FUZZ_CHECK(OneUnknownPerRun(other) == OneUnknownPerRun(whole),
                 "the locale's UTF-8 decoding differs from ours");
  }

  // Plain printable ASCII is itself, and never leaves anything pending.
  std::vector<uint8_t> plain;
  for (size_t i = 0; i < length; i++)
    if (stream[i] >= 0x20 && stream[i] <= 0x7E) plain.push_back(stream[i]);
  platform::KeyDecoder decoder;
  platform::ResetKeyDecoder(decoder);
  size_t at = 0;
  for (size_t read = 0; at < plain.size(); read++) {
    size_t n = std::min(static_cast<size_t>(lengths[read % lengths.size()]), plain.size() - at);
    std::vector<uint16_t> out(n + 1);
    int written = platform::DecodeKeys(decoder, plain.data() + at, static_cast<int>(n), out.data());
    FUZZ_CHECK(written == static_cast<int>(n), "%d codes from %zu printable bytes", written, n);
    for (size_t i = 0; i < n; i++)
      FUZZ_CHECK(out[i] == plain[at + i], "printable 0x%02X gave 0x%04X", plain[at + i], out[i]);
    FUZZ_CHECK(!platform::KeyDecoderPending(decoder), "printable bytes held");
    at += n;
  }
  return 0;
}
