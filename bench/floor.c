/* The floor of the terminal benchmark: the least a program can do to show
   one full 80x25 colour screen and answer keys. Every cell is sent, rows 2
   and 23 as box-drawing rules, so the byte volume is that of a full screen.
   Each key gets two short strings back; 'q' or a lone ESC quits. */
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

static char frame[8192];

int main(void) {
  struct termios saved, raw;
  tcgetattr(0, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);

  int n = sprintf(frame, "\x1b[?25l\x1b[0;37;44m");
  for (int r = 1; r <= 25; r++) {
    n += sprintf(frame + n, "\x1b[%d;1H", r);
    if (r == 2 || r == 23) {
      for (int c = 0; c < 80; c++) n += sprintf(frame + n, "\xe2\x94\x80");
    } else if (r >= 3 && r <= 22) {
      for (int c = 0; c < 5; c++) n += sprintf(frame + n, "FILE%03d.TXT     ", c * 20 + r - 2);
    } else {
      n += sprintf(frame + n, "%-80s", r == 1 ? "floor: one full frame" : r == 24 ? "floor: each key, two strings" : "floor ready");
    }
  }
  n += sprintf(frame + n, "\x1b[?25h");
  if (write(1, frame, (size_t)n) != n) return 1;

  char in[64];
  ssize_t got;
  int k = 0;
  while ((got = read(0, in, sizeof in)) > 0) {
    if (in[0] == 'q' || (got == 1 && in[0] == 27)) break;
    k ^= 1;
    char answer[64];
    int a = sprintf(answer, "\x1b[%d;1H\x1b[7mFILE001.TXT\x1b[27m\x1b[%d;1HFILE002.TXT", 3 + k,
                    4 - k);
    if (write(1, answer, (size_t)a) != a) return 1;
  }
  if (write(1, "\x1b[0m\x1b[2J\x1b[H", 11) != 11) return 1;
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
