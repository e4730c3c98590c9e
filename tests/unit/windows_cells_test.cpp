// The screen model as console cells and the cursor shape as the console's
// cursor size.
#include "platform/windows/cells.h"

#include <gtest/gtest.h>

#include "text/characters.h"

namespace {

using platform::ConsoleCell;

struct Row {
  screen::Cell cells[screen::kColumns];
};

Row BlankRow(uint8_t attr) {
  Row row;
  for (screen::Cell& c : row.cells) c = {U' ', attr};
  return row;
}

TEST(WindowsCellsTest, AttributeIsTheDosByteAndCharactersOfTheBmpAreThemselves) {
  Row row = BlankRow(0x17);
  const char32_t text[] = U"A\u2190\u2550\u00E9";
  for (int i = 0; text[i]; i++) row.cells[i].ch = text[i];
  row.cells[10] = {U'X', 0x1F};
  row.cells[79] = {U'Z', 0x70};
  ConsoleCell out[screen::kColumns];
  platform::MakeConsoleRow(row.cells, out);
  EXPECT_EQ(out[0].character, u'A');
  EXPECT_EQ(out[1].character, u'\u2190');
  EXPECT_EQ(out[2].character, u'\u2550');
  EXPECT_EQ(out[3].character, u'\u00E9');
  for (int c : {0, 1, 2, 3, 4, 78}) EXPECT_EQ(out[c].attributes, 0x17) << c;
  EXPECT_EQ(out[10].character, u'X');
  EXPECT_EQ(out[10].attributes, 0x1F);
  EXPECT_EQ(out[79].character, u'Z');
  EXPECT_EQ(out[79].attributes, 0x70);
  EXPECT_EQ(out[4].character, u' ');
}

TEST(WindowsCellsTest, WideAndOutsideTheBmpKeepEveryCellInItsColumn) {
  Row row = BlankRow(0x17);
  row.cells[0] = {U'\u4E2D', 0x17};           // wide, in the BMP
  row.cells[1] = {text::kWideTail, 0x17};
  row.cells[2] = {U'\U0001F600', 0x17};       // wide, past the BMP
  row.cells[3] = {text::kWideTail, 0x17};
  row.cells[4] = {U'\U0001D400', 0x1F};       // narrow, past the BMP
  row.cells[5] = {U'b', 0x1F};
  row.cells[6] = {text::kWideTail, 0x1F};     // a tail with no wide character before it
  row.cells[7] = {0, 0x17};
  row.cells[8] = {U'\u4E2D', 0x17};           // wide, its right half overwritten
  row.cells[9] = {U'c', 0x17};
  row.cells[10] = {U'\u0301', 0x17};          // a combining mark: no width alone
  ConsoleCell out[screen::kColumns];
  platform::MakeConsoleRow(row.cells, out);
  EXPECT_EQ(out[0].character, u'\u4E2D');
  EXPECT_EQ(out[0].attributes, 0x17 | platform::kLeadingHalf);
  EXPECT_EQ(out[1].character, u'\u4E2D');
  EXPECT_EQ(out[1].attributes, 0x17 | platform::kTrailingHalf);
  EXPECT_EQ(out[2].character, u'\uFFFD');
  EXPECT_EQ(out[2].attributes, 0x17);
  EXPECT_EQ(out[3].character, u' ');
  EXPECT_EQ(out[3].attributes, 0x17);
  EXPECT_EQ(out[4].character, u'\uFFFD');
  EXPECT_EQ(out[4].attributes, 0x1F);
  EXPECT_EQ(out[5].character, u'b');
  EXPECT_EQ(out[5].attributes, 0x1F);
  EXPECT_EQ(out[6].character, u' ');
  EXPECT_EQ(out[6].attributes, 0x1F);
  EXPECT_EQ(out[7].character, u' ');
  EXPECT_EQ(out[8].character, u'\uFFFD');
  EXPECT_EQ(out[8].attributes, 0x17);
  EXPECT_EQ(out[9].character, u'c');
  EXPECT_EQ(out[10].character, u'\uFFFD');
}

TEST(WindowsCellsTest, CursorShapeGivesTheShareOfTheCellItFills) {
  struct Case {
    uint16_t shape;
    unsigned size;
    bool visible;
  };
  const Case cases[] = {
      {0x0607, 25, true},   // the underline cursor
      {0x0007, 100, true},  // the block
      {0x0707, 12, true},   // one line
      {0x0307, 62, true},   // the lower half and a line
      {0x2007, 1, false},   // bit 0x20: no cursor
      {0x0706, 1, false},   // first after last: no cursor on a VGA
      {0x000F, 100, true},  // past the 8 lines: a full cell at most
  };
  for (const Case& c : cases) {
    platform::ConsoleCursor cursor = platform::CursorFromShape(c.shape);
    EXPECT_EQ(cursor.visible, c.visible) << std::hex << c.shape;
    if (c.visible) {
      EXPECT_EQ(cursor.size, c.size) << std::hex << c.shape;
    }
  }
}

}  // namespace
