/* The floor of the viewer-beside-less bench: a program of the C library alone that writes the bytes of a
   first screen, as the viewer wrote them, in one write, waits for a key and leaves. What it takes is what
   starting any program that shows that screen on a terminal costs.
     first_screen_only FILE     (FILE: the first screen's bytes) */
#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char screen[1 << 16];
  if (argc < 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 2;
  ssize_t n = read(fd, screen, sizeof screen);
  close(fd);
  if (n <= 0) return 2;
  struct termios saved, raw;
  if (tcgetattr(0, &saved) != 0) return 1;
  raw = saved;
  raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  tcsetattr(0, TCSANOW, &raw);
  if (write(1, screen, (size_t)n) != n) return 1;
  char key;
  if (read(0, &key, 1) < 0) return 1;
  static const char leave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
  tcsetattr(0, TCSANOW, &saved);
  return write(1, leave, sizeof leave - 1) < 0;
}
