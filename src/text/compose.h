// A base character and the combining marks after it, as one character for
// the screen: the precomposed character NFC makes of them where there is
// one (e + U+0301 is é), else the base alone.
#pragma once

namespace text {

// Whether u is a combining mark of the blocks of combining diacritical
// marks (U+0300-U+036F, U+1AB0-U+1AFF, U+1DC0-U+1DFF, U+20D0-U+20FF,
// U+FE20-U+FE2F).
bool IsCombiningMark(char32_t u);

// The most marks after one base that count; later ones are dropped.
constexpr int kMarkRoom = 16;

// The character NFC makes first of base and the count marks after it (in
// the order written): the base, decomposed, with every mark that composes
// into it and is not blocked, in canonical order. The marks it does not
// take are left out.
char32_t ComposeForScreen(char32_t base, const char32_t* marks, int count);

}  // namespace text
