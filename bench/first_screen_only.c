/* The yardstick of the viewer-beside-less bench: a program of the C library alone that writes the same
   first screen as the viewer (alternate screen, 24 lines, the bar) in one write, waits for a key and
   leaves. What it takes is what starting any program on a terminal costs. */
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios saved, raw;
  if (tcgetattr(0, &saved) != 0) return 1;
  raw = saved;
  raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  tcsetattr(0, TCSANOW, &raw);
  char screen[4096];
  int n = snprintf(screen, sizeof screen, "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J");
  for (int line = 1; line <= 24; ++line)
    n += snprintf(screen + n, sizeof screen - (size_t)n,
                  "Line %03d: the rain in spain stays mainly on the plain the rain in spain stays\r\n", line);
  n += snprintf(screen + n, sizeof screen - (size_t)n, "\x1b[7m Top= 1/790");
  if (write(1, screen, (size_t)n) != n) return 1;
  char key;
  if (read(0, &key, 1) < 0) return 1;
  static const char leave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
  tcsetattr(0, TCSANOW, &saved);
  return write(1, leave, sizeof leave - 1) < 0;
}
