// Canonical composition as NFC does it for one base and its marks, over a
// table made from the Unicode data (make_compose_table.py writes
// compose_table.inc): the names macOS and some file servers write
// decomposed show as the characters they spell.
#include "text/compose.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace text {

namespace {

struct Composition {
  uint16_t base;
  uint8_t mark;  // less 0x300
  uint16_t composed;
};

struct MarkClass {
  uint16_t mark;
  uint8_t combiningClass;
};

#include "text/compose_table.inc"

// The mark's entry in kMarkClasses, or nullptr.
const MarkClass* FindMark(char32_t u) {
  const MarkClass* entry = std::lower_bound(std::begin(kMarkClasses), std::end(kMarkClasses), u,
                                            [](const MarkClass& m, char32_t v) { return m.mark < v; });
  return entry != std::end(kMarkClasses) && entry->mark == u ? entry : nullptr;
}

int CombiningClass(char32_t mark) {
  const MarkClass* entry = FindMark(mark);
  return entry ? entry->combiningClass : 0;
}

uint32_t PairKey(uint32_t base, uint32_t markLess300) { return base << 8 | markLess300; }

// The precomposed character of base and mark, or 0.
char32_t ComposePair(char32_t base, char32_t mark) {
  if (base > 0xFFFF || mark < 0x300 || mark >= 0x370) return 0;
  const uint32_t key = PairKey(base, mark - 0x300);
  const Composition* entry =
      std::lower_bound(std::begin(kCompositions), std::end(kCompositions), key,
                       [](const Composition& c, uint32_t k) { return PairKey(c.base, c.mark) < k; });
  return entry != std::end(kCompositions) && PairKey(entry->base, entry->mark) == key ? entry->composed : 0;
}

// The base and mark that composed makes (its canonical decomposition);
// false when it is none of the table's characters.
bool DecomposePair(char32_t composed, char32_t& base, char32_t& mark) {
  const auto* index = std::lower_bound(std::begin(kByComposed), std::end(kByComposed), composed,
                                       [](auto i, char32_t c) { return kCompositions[i].composed < c; });
  if (index == std::end(kByComposed) || kCompositions[*index].composed != composed) return false;
  base = kCompositions[*index].base;
  mark = 0x300 + kCompositions[*index].mark;
  return true;
}

}  // namespace

bool IsCombiningMark(char32_t u) { return u <= 0xFFFF && FindMark(u) != nullptr; }

char32_t ComposeForScreen(char32_t base, const char32_t* given, int count) {
  // The base decomposed as NFC takes it, its marks before the given ones.
  constexpr int kDecomposedRoom = 4;  // the table decomposes three levels deep at most
  char32_t marks[kDecomposedRoom + kMarkRoom];
  int held = 0;
  for (char32_t inner, mark; held < kDecomposedRoom && DecomposePair(base, inner, mark); base = inner)
    marks[held++] = mark;
  std::reverse(marks, marks + held);
  for (int i = 0; i < count && i < kMarkRoom; i++) marks[held++] = given[i];
  count = held;
  // Canonical order: a mark moves before those of a higher class, never
  // past one of class 0.
  for (int i = 1; i < count; i++) {
    const int cc = CombiningClass(marks[i]);
    for (int j = i; j > 0 && cc != 0 && CombiningClass(marks[j - 1]) > cc; j--) {
      const char32_t mark = marks[j];
      marks[j] = marks[j - 1];
      marks[j - 1] = mark;
    }
  }
  // A mark composes unless a mark left between it and the base has class
  // 0 or a class not below its own.
  int lastLeft = -1;  // the class of the last mark left; -1 for none
  for (int i = 0; i < count; i++) {
    const int cc = CombiningClass(marks[i]);
    const char32_t composed = lastLeft == -1 || (lastLeft != 0 && lastLeft < cc) ? ComposePair(base, marks[i]) : 0;
    if (composed != 0)
      base = composed;
    else
      lastLeft = cc;
  }
  return base;
}

}  // namespace text
