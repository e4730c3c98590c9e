// Menu word positions on any menu of the designed form: words two blanks
// apart and one blank after the last, distinct capital first letters, Q or
// R starting the last word only. Next and Previous step word to word, a
// first letter finds its word in either case, any other key none.
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "menu/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  int words = in.Range(1, 6);
  // First letters: distinct capitals other than Q and R, then Q or R.
  std::vector<char> letters;
  bool used[26] = {};
  used['Q' - 'A'] = used['R' - 'A'] = true;
  while (static_cast<int>(letters.size()) < words - 1) {
    int l = in.Byte() % 26;
    while (used[l]) l = (l + 1) % 26;
    used[l] = true;
    letters.push_back(static_cast<char>('A' + l));
  }
  letters.push_back(in.Byte() & 1 ? 'R' : 'Q');

  std::vector<char> text;
  std::vector<int> starts;
  for (int w = 0; w < words; w++) {
    starts.push_back(static_cast<int>(text.size()));
    text.push_back(letters[static_cast<size_t>(w)]);
    // The rest of the word: any non-blank byte but NUL, code page 437 too.
    int rest = in.Byte() % 12;
    for (int i = 0; i < rest; i++) {
      uint8_t b = in.Byte();
      if (b <= ' ') b = static_cast<uint8_t>(b + '!');
      text.push_back(static_cast<char>(b));
    }
    text.push_back(' ');
    if (w < words - 1) text.push_back(' ');
  }
  const int length = static_cast<int>(text.size());
  // Exactly the string and its NUL, so that ASan sees any read beyond.
  char* menu = new char[text.size() + 1];
  std::memcpy(menu, text.data(), text.size());
  menu[length] = '\0';

  for (int w = 0; w < words; w++) {
    int start = starts[static_cast<size_t>(w)];
    int end = start;  // just past the word
    while (menu[end] != ' ') end++;
    int next = w + 1 < words ? starts[static_cast<size_t>(w) + 1] : length;
    for (int p = start; p < end; p++) {
      int got = menu::NextMenuWord(menu, p);
      FUZZ_CHECK(got == next, "\"%s\": next from %d is %d, not %d", menu, p, got, next);
      if (w > 0) {
        int previous = starts[static_cast<size_t>(w) - 1];
        got = menu::PreviousMenuWord(menu, p);
        FUZZ_CHECK(got == previous, "\"%s\": previous from %d is %d, not %d", menu, p, got,
                   previous);
      }
    }
    char letter = letters[static_cast<size_t>(w)];
    int got = menu::FindMenuWord(menu, static_cast<uint16_t>(letter));
    FUZZ_CHECK(got == start, "\"%s\": %c finds %d, not %d", menu, letter, got, start);
    got = menu::FindMenuWord(menu, static_cast<uint16_t>(letter - 'A' + 'a'));
    FUZZ_CHECK(got == start, "\"%s\": lower-case %c finds %d, not %d", menu, letter, got, start);
  }
  int last = menu::PreviousMenuWord(menu, length);
  FUZZ_CHECK(last == starts.back(), "\"%s\": previous from the end is %d, not %d", menu, last,
             starts.back());

  // Keys from the rest of the input: characters and extended keys.
  while (!in.Empty()) {
    uint16_t key = fuzz::NextKey(in);
    bool first = false;
    for (char l : letters)
      if (key == static_cast<uint16_t>(l) || key == static_cast<uint16_t>(l - 'A' + 'a')) first = true;
    if (first) continue;
    int got = menu::FindMenuWord(menu, key);
    FUZZ_CHECK(got == -1, "\"%s\": key 0x%04X finds %d", menu, key, got);
  }
  delete[] menu;
  return 0;
}
