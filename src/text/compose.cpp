// Canonical composition as NFC does it for one base and its marks, over a
// table made from the Unicode data (make_compose_table.py writes
// compose_table.inc): the names macOS and some file servers write
// decomposed show as the characters they spell.
#include "text/compose.h"

#include <cstdint>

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
  int lo = 0, hi = static_cast<int>(sizeof kMarkClasses / sizeof kMarkClasses[0]) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (kMarkClasses[mid].mark == u) return &kMarkClasses[mid];
    if (kMarkClasses[mid].mark < u) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

int CombiningClass(char32_t mark) {
  const MarkClass* entry = FindMark(mark);
  return entry ? entry->combiningClass : 0;
}

// The precomposed character of base and mark, or 0.
char32_t ComposePair(char32_t base, char32_t mark) {
  if (base > 0xFFFF || mark < 0x300 || mark >= 0x370) return 0;
  const uint32_t key = base << 8 | (mark - 0x300);
  int lo = 0, hi = static_cast<int>(sizeof kCompositions / sizeof kCompositions[0]) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const uint32_t at = static_cast<uint32_t>(kCompositions[mid].base) << 8 | kCompositions[mid].mark;
    if (at == key) return kCompositions[mid].composed;
    if (at < key) lo = mid + 1;
    else hi = mid - 1;
  }
  return 0;
}

// The base and mark that composed makes (its canonical decomposition);
// false when it is none of the table's characters.
bool DecomposePair(char32_t composed, char32_t& base, char32_t& mark) {
  int lo = 0, hi = static_cast<int>(sizeof kByComposed / sizeof kByComposed[0]) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const Composition& entry = kCompositions[kByComposed[mid]];
    if (entry.composed == composed) {
      base = entry.base;
      mark = 0x300 + entry.mark;
      return true;
    }
    if (entry.composed < composed) lo = mid + 1;
    else hi = mid - 1;
  }
  return false;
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
  for (int i = 0; i < held / 2; i++) {
    const char32_t mark = marks[i];
    marks[i] = marks[held - 1 - i];
    marks[held - 1 - i] = mark;
  }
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
