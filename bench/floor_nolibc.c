/* The floor without a C library: the same frame and the same key answers as
   floor.c, from its own _start with the system calls made by hand, so the
   start-up figure holds only the kernel's exec, the page faults of a tiny
   binary and the writes. x86-64 Linux only. */
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <asm/unistd.h>

typedef unsigned long size_t;

static long Call3(long n, long a, long b, long c) {
  long r;
  __asm__ volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  return r;
}

static char frame[8192];
static size_t n;

static void Put(const char* s) {
  while (*s) frame[n++] = *s++;
}

static void PutNumber(int v, int width) {
  char digits[8];
  int k = 0;
  do {
    digits[k++] = (char)('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (k < width) digits[k++] = '0';
  while (k > 0) frame[n++] = digits[--k];
}

static void PutPadded(const char* s, int width) {
  int k = 0;
  while (s[k]) frame[n++] = s[k++];
  for (; k < width; k++) frame[n++] = ' ';
}

static int Write(const char* p, size_t len) {
  return Call3(__NR_write, 1, (long)p, (long)len) == (long)len;
}

static void Exit(int code) {
  Call3(__NR_exit_group, code, 0, 0);
  for (;;) {
  }
}

static int Run(void) {
  struct termios saved, raw;
  Call3(__NR_ioctl, 0, TCGETS, (long)&saved);
  raw = saved;
  /* What cfmakeraw does. */
  raw.c_iflag &= ~(unsigned)(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~(unsigned)OPOST;
  raw.c_lflag &= ~(unsigned)(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(unsigned)(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  Call3(__NR_ioctl, 0, TCSETS, (long)&raw);

  Put("\x1b[?25l\x1b[0;37;44m");
  for (int r = 1; r <= 25; r++) {
    Put("\x1b[");
    PutNumber(r, 1);
    Put(";1H");
    if (r == 2 || r == 23) {
      for (int c = 0; c < 80; c++) Put("\xe2\x94\x80");
    } else if (r >= 3 && r <= 22) {
      for (int c = 0; c < 5; c++) {
        Put("FILE");
        PutNumber(c * 20 + r - 2, 3);
        Put(".TXT     ");
      }
    } else {
      PutPadded(r == 1 ? "floor: one full frame" : r == 24 ? "floor: each key, two strings" : "floor ready", 80);
    }
  }
  Put("\x1b[?25h");
  if (!Write(frame, n)) return 1;

  char in[64];
  long got;
  int k = 0;
  while ((got = Call3(__NR_read, 0, (long)in, sizeof in)) > 0) {
    if (in[0] == 'q' || (got == 1 && in[0] == 27)) break;
    k ^= 1;
    n = 0;
    Put("\x1b[");
    PutNumber(3 + k, 1);
    Put(";1H\x1b[7mFILE001.TXT\x1b[27m\x1b[");
    PutNumber(4 - k, 1);
    Put(";1HFILE002.TXT");
    if (!Write(frame, n)) return 1;
  }
  if (!Write("\x1b[0m\x1b[2J\x1b[H", 11)) return 1;
  Call3(__NR_ioctl, 0, TCSETS, (long)&saved);
  return 0;
}

/* The compiler may call these for the struct copy. */
void* memcpy(void* to, const void* from, size_t len) {
  char* d = (char*)to;
  const char* s = (const char*)from;
  while (len--) *d++ = *s++;
  return to;
}

void* memset(void* to, int v, size_t len) {
  char* d = (char*)to;
  while (len--) *d++ = (char)v;
  return to;
}

/* The kernel enters with the stack 16-byte aligned, not as after a call. */
__attribute__((force_align_arg_pointer)) void _start(void) { Exit(Run()); }
