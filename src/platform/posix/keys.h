// Key decoding: bytes from the terminal to DOS KeyCodes. A pure state
// machine, fed bytes and told when the input has gone quiet.
#pragma once
#include <cstdint>

#include "text/characters.h"

namespace platform {

// How long a lone ESC waits for the rest of a sequence.
constexpr int kEscWaitMs = 25;

struct KeyDecoder {
  unsigned char pending[64];  // bytes of an unfinished sequence or character
  int count;
  // The terminal's character set: how bytes past ASCII make characters.
  // kLocale decodes in the current locale.
  text::Charset charset = text::Charset::kUtf8;
};

// Drops what is held; the character set stays.
void ResetKeyDecoder(KeyDecoder& decoder);

// Feeds n bytes; writes the KeyCodes completed by them to out (room for
// n + 1 codes is enough: a held sequence cut short by the first byte adds
// one) and returns how many it wrote.
int DecodeKeys(KeyDecoder& decoder, const unsigned char* bytes, int n, uint16_t* out);

// True while bytes of an unfinished sequence are held.
bool KeyDecoderPending(const KeyDecoder& decoder);

// The input went quiet: finishes what is held (a lone ESC becomes 27, an
// unfinished sequence one unknown key) and returns the number of codes
// written to out (room for 64 is enough).
int FlushKeys(KeyDecoder& decoder, uint16_t* out);

}  // namespace platform
