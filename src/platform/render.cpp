// Diff drawing of the screen model: only changed cells are sent, colours only
// where they change, and cursor moves only where output is not contiguous.
#include "platform/render.h"

#include "screen/cp437.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace platform {

namespace {

using screen::Cell;
using screen::kColumns;
using screen::kRows;

// A front cell whose contents the terminal no longer shows for sure.
constexpr char32_t kUnknownCharacter = 0xFFFFFFFF;

int Bg(int attr) { return (attr >> 4) & 0x07; }
int Fg(int attr) { return attr & 0x0F; }

// A blank shows only its background, so its text colour does not matter.
bool SameLook(const Cell& a, const Cell& b) {
  if (a.ch != b.ch) return false;
  if (a.ch == U' ') return Bg(a.attr) == Bg(b.attr);
  return a.attr == b.attr;
}

// Whether a cell can be sent under the wire attribute without a colour change.
bool FitsAttr(const Cell& cell, int attr) {
  if (attr < 0) return false;
  if (cell.ch == U' ') return Bg(cell.attr) == Bg(attr);
  return cell.attr == attr;
}

void AppendNumber(int n, std::string& out) {
  char buf[12];
  char* end = buf + sizeof buf;
  char* p = end;
  unsigned u = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (n < 0) *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
}

void AppendUtf8(char32_t u, std::string& out) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(screen::EncodeUtf8(u, bytes)));
}

// The stand-in of a character on a terminal that takes no UTF-8.
char AsciiStandIn(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<char>(u);
  switch (u) {
    case 0x2500: case 0x2501: return '-';
    case 0x2550: return '=';
    case 0x2502: case 0x2503: case 0x2551: return '|';
    case 0x2190: return '<';
    case 0x2192: return '>';
    case 0x2026: return '~';
    case 0x00A0: return ' ';
    default: break;
  }
  if (u >= 0x2500 && u < 0x2580) return '+';
  return '?';
}

void AppendGlyph(char32_t u, bool utf8, std::string& out) {
  // No control code ever reaches the terminal from the model.
  if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) {
    out += '?';
    return;
  }
  if (utf8)
    AppendUtf8(u, out);
  else
    out += AsciiStandIn(u);
}

void SetAttr(int attr, int& wire, std::string& out) {
  if (wire == attr) return;
  out += "\x1b[";
  bool fgChange = wire < 0 || Fg(wire) != Fg(attr);
  bool bgChange = wire < 0 || Bg(wire) != Bg(attr);
  if (fgChange) {
    int fg = Fg(attr);
    AppendNumber((fg & 8 ? 90 : 30) + AnsiColour(fg), out);
  }
  if (bgChange) {
    if (fgChange) out += ';';
    AppendNumber(40 + AnsiColour(Bg(attr)), out);
  }
  out += 'm';
  wire = attr;
}

// The attribute to send a cell with: a blank keeps the wire's text colour
// when the background matches, so no colour change goes out for it.
int AttrFor(const Cell& cell, const FrontBuffer& front) {
  if (cell.ch == U' ' && front.attr >= 0 && Bg(front.attr) == Bg(cell.attr)) return front.attr;
  return cell.attr;
}

// Moves the terminal's cursor to (row, column), 1-based, by the shortest
// of the moves that are safe.
void MoveTo(int row, int column, FrontBuffer& front, std::string& out) {
  if (front.row == row && front.column == column) return;
  if (front.row == row && front.column > 0) {
    if (column == 1) {
      out += '\r';
    } else if (column > front.column) {
      out += "\x1b[";
      if (column - front.column > 1) AppendNumber(column - front.column, out);
      out += 'C';
    } else {
      out += "\x1b[";
      if (front.column - column > 1) AppendNumber(front.column - column, out);
      out += 'D';
    }
  } else if (front.row > 0 && row == front.row + 1 && column == 1 && front.column > 0 &&
             front.row < kRows) {
    // Row 25 may be the terminal's last row, where a line feed scrolls.
    out += "\r\n";
  } else {
    out += "\x1b[";
    AppendNumber(row, out);
    if (column != 1) {
      out += ';';
      AppendNumber(column, out);
    }
    out += 'H';
  }
  front.row = row;
  front.column = column;
}

// Whether the model holds a character two columns wide at (r, c): its
// right half follows it.
bool IsWide(char32_t ch) {
  return ch >= 0x1100 && ch != screen::kWideTail && screen::CharacterWidth(ch) == 2;
}

bool WidePair(const screen::TextScreen& model, int r, int c) {
  return c + 1 < kColumns && model.cells[r][c + 1].ch == screen::kWideTail &&
         IsWide(model.cells[r][c].ch);
}

// Sends the cell at (r, c), 0-based, and records it; a character two
// columns wide goes with its right half. Returns the cells it covered.
int SendCell(const screen::TextScreen& model, int r, int c, bool utf8, FrontBuffer& front,
             std::string& out) {
  const Cell& cell = model.cells[r][c];
  SetAttr(AttrFor(cell, front), front.attr, out);
  int width = 1;
  if (utf8 && WidePair(model, r, c)) {
    AppendUtf8(cell.ch, out);
    front.cells[r][c + 1] = model.cells[r][c + 1];
    width = 2;
  } else if (cell.ch == screen::kWideTail) {
    out += utf8 ? ' ' : '?';  // a right half without its left: nothing to show
  } else if (utf8 && cell.ch >= 0x300 && cell.ch <= 0x10FFFF &&
             (screen::CharacterWidth(cell.ch) == 0 || IsWide(cell.ch))) {
    AppendUtf8(screen::kSubstitute, out);  // would take other than one column alone
  } else {
    AppendGlyph(cell.ch, utf8, out);
  }
  // What the terminal shows: a right half alone shows as a blank.
  front.cells[r][c] = width == 1 && cell.ch == screen::kWideTail
                          ? Cell{utf8 ? U' ' : U'?', cell.attr}
                          : cell;
  // Writing over the left half of a wide character blanks its right half
  // on the terminal: that cell must be sent again.
  if (c + width < kColumns && front.cells[r][c + width].ch == screen::kWideTail)
    front.cells[r][c + width].ch = kUnknownCharacter;
  // After the last column the terminal holds a pending wrap: position unknown.
  front.column = c + width + 1 > kColumns ? 0 : c + width + 1;
  if (front.column == 0) front.row = 0;
  return width;
}

void HideCursor(FrontBuffer& front, std::string& out) {
  if (front.cursorHidden) return;
  out += "\x1b[?25l";
  front.cursorHidden = true;
}

}  // namespace

int AnsiColour(int dos) { return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2); }

void AppendAttr(int attr, std::string& out) {
  int wire = -1;
  SetAttr(attr, wire, out);
}

void InvalidateFront(FrontBuffer& front) {
  front.valid = false;
  front.row = front.column = 0;
  front.attr = -1;
  front.shape = 0;
  front.cursorHidden = false;
}

void RenderFrame(const screen::TextScreen& model, FrontBuffer& front, bool utf8,
                 std::string& out) {
  if (!front.valid) {
    // Erase the 80x25 area in the background colour, then send what is
    // not blank.
    HideCursor(front, out);
    out += "\x1b[0m";
    front.attr = -1;
    int attr = model.cells[0][0].attr;
    SetAttr(attr, front.attr, out);
    for (int r = 0; r < kRows; r++) {
      MoveTo(r + 1, 1, front, out);
      out += "\x1b[80X";
      for (int c = 0; c < kColumns; c++) front.cells[r][c] = Cell{U' ', static_cast<uint8_t>(attr)};
    }
    front.valid = true;
  }
  for (int r = 0; r < kRows; r++) {
    // An unchanged row, the common case, costs one compare.
    if (std::memcmp(model.cells[r], front.cells[r], sizeof front.cells[r]) == 0) continue;
    int c = 0;
    while (c < kColumns) {
      if (SameLook(model.cells[r][c], front.cells[r][c])) {
        front.cells[r][c] = model.cells[r][c];
        c++;
        continue;
      }
      HideCursor(front, out);
      // A change in the right half of a wide character sends it whole, and
      // so does a change over the right half of one the terminal shows (it
      // blanks the left half too). Sending c - 1 settles both: progress.
      if (utf8 && c > 0 && model.cells[r][c - 1].ch != screen::kWideTail &&
          (WidePair(model, r, c - 1) || front.cells[r][c].ch == screen::kWideTail))
        c--;
      // A short unchanged gap in the wire's colour is cheaper to resend
      // than to jump over.
      if (front.row == r + 1 && front.column > 0 && front.column - 1 < c &&
          c - (front.column - 1) <= 3) {
        bool fits = true;
        for (int g = front.column - 1; g < c; g++)
          if (!FitsAttr(model.cells[r][g], front.attr) || model.cells[r][g].ch == screen::kWideTail ||
              WidePair(model, r, g))
            fits = false;
        if (fits)
          for (int g = front.column - 1; g < c; g++) SendCell(model, r, g, utf8, front, out);
      }
      MoveTo(r + 1, c + 1, front, out);
      c += SendCell(model, r, c, utf8, front, out);
    }
  }
  if (model.cursorShape != front.shape) {
    out += model.cursorShape == screen::kCursorBlock ? "\x1b[1 q" : "\x1b[3 q";
    front.shape = model.cursorShape;
  }
  MoveTo(model.row, model.column, front, out);
  if (front.cursorHidden) {
    out += "\x1b[?25h";
    front.cursorHidden = false;
  }
}

}  // namespace platform
