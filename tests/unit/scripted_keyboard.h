// The keyboard of a test: scripted KeyCodes handed to the screen one per
// wait, as if typed once the screen showed, never ahead. A wait with no key
// left aborts: the routine wanted more keys than the test gave it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "screen/textscreen.h"

namespace testing_support {

struct KeyScript {
  std::vector<uint16_t> keys;
  size_t next = 0;  // the key the next wait hands out
};
inline KeyScript Script;

inline void TypeScriptedKey(bool wait) {
  if (!wait) return;  // nothing was typed ahead of a wait
  if (Script.next < Script.keys.size()) {
    screen::QueueKey(Script.keys[Script.next++]);
    return;
  }
  std::fprintf(stderr, "the scripted keys ran out: a routine waits for one more\n");
  std::abort();
}

// Makes these keys the screen's keyboard.
inline void ScriptKeys(std::vector<uint16_t> keys) {
  Script.keys = std::move(keys);
  Script.next = 0;
  screen::InstallKeyboard(TypeScriptedKey);
}

inline size_t ScriptedKeysLeft() { return Script.keys.size() - Script.next; }

}  // namespace testing_support
