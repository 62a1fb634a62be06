/* A screen slide: paints one stored 80 x 25 text screen on the terminal and ends at once, leaving the
 * picture there. It links against nothing and starts nothing: a few hundred bytes of code that make two
 * system calls (write and exit_group), with the screen image stored in the same file right behind them.
 * Every slide of a variant is this code with a different image.
 *
 * Two variants, chosen when the code is compiled (SLIDE_TITLE):
 *   plain  paints exactly the one screen of its image;
 *   title  blanks the screen to light grey on black, then copies image bytes into its screen until a
 *          byte 26 or the end of the image; after every 4000 bytes it starts again at the top-left, so
 *          an image of several screens shows them one after another and leaves the last.
 * Both leave the cursor at the start of row 24 and end with exit code 0 (1 when the terminal could not
 * be written). Neither waits for a key or restores anything. The plain slide clears the terminal in its
 * own colours first, so that a terminal larger than 80 x 25 shows nothing beside the picture; there the
 * picture stands centred, as the programs draw their screens, and row 24 is the picture's. A terminal
 * has no monochrome text memory to choose: both variants write the same colour sequences.
 *
 * Program file layout (slide.ld makes it, slide_layout_test checks it):
 *   offset 0     ELF header (64 bytes): x86-64, a static executable (no interpreter, no dynamic part)
 *   offset 64    two program headers: PT_LOAD, mapping the file from offset 0 (headers, code, length
 *                and image) read-only and executable at 0x400000; PT_GNU_STACK, a stack not executable
 *   offset 176   the code and its table of code page 437 glyphs (256 x 3 bytes of UTF-8, a shorter
 *                glyph padded with zeros), then zeros up to
 *   offset 2044  the image length in bytes, 32 bits little-endian (4000 in a plain slide)
 *   offset 2048  the screen image: per screen 4000 bytes, a character byte (code page 437) and an
 *                attribute byte (foreground in the low four bits, background in the next three) for
 *                each cell, row after row from the top-left corner, as PC text memory holds it
 *   then         the section table the linker leaves; it is not loaded
 *
 * The cells reach the terminal as their glyphs in UTF-8 with the sixteen colours as SGR 30-37 and
 * 90-97 (foreground) and 40-47 (background), each change starting from SGR 0, and each row placed with
 * CUP: sequences that every xterm-compatible terminal and the Linux console understand. A frame leaves
 * in one write. */

#ifndef SLIDE_TITLE
#error "SLIDE_TITLE must be 0 (plain slide) or 1 (title slide)"
#endif

enum {
  kCols = 80,
  kRows = 25,
  kScreenBytes = kCols * kRows * 2,
  kEndMark = 26,
  kBlankAttr = 0x07, /* light grey on black */
  /* The largest frame: a lead-in, per row a cursor move (14 bytes), per cell a colour change (10 bytes)
   * and a glyph (3 bytes), and the ending (18 bytes). */
  kFrameBytes = 32 + kRows * 14 + kCols * kRows * 13 + 18,
};

/* Laid down by the build: the glyph table in the code part, the image length and the image behind it. */
extern const unsigned char slide_glyphs[256][3];
extern const unsigned int slide_image_length;
extern const unsigned char slide_image[];

/* clang-format off */
__asm__(".section .rodata.slide_glyphs, \"a\"\n"
        ".globl slide_glyphs\n"
        "slide_glyphs:\n"
        ".incbin \"" SLIDE_GLYPHS "\"\n"
        ".previous\n");

/* The process starts here with the stack as the kernel left it; slide_main wants it aligned for a
 * call, and its result becomes the exit code. */
__asm__(".text\n"
        ".globl _start\n"
        "_start:\n"
        "  xor %ebp, %ebp\n"
        "  and $-16, %rsp\n"
        "  call slide_main\n"
        "  mov %eax, %edi\n"
        "  mov $231, %eax\n" /* exit_group */
        "  syscall\n"
        "  hlt\n");
/* clang-format on */

/* Where the picture's top-left corner goes: centred in a terminal larger than 80 x 25 (its size from
 * ioctl TIOCGWINSZ), else at the terminal's own corner. Both 0-based. */
static void PictureOrigin(unsigned* top, unsigned* left) {
  unsigned short size[4] = {0, 0, 0, 0}; /* struct winsize: rows, columns, two pixel counts */
  long result;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(16L), "D"(1L), "S"(0x5413L), "d"(size) /* ioctl(1, TIOCGWINSZ, size) */
                   : "rcx", "r11", "memory");
  *top = result == 0 && size[0] > kRows ? (size[0] - kRows) / 2u : 0;
  *left = result == 0 && size[1] > kCols ? (size[1] - kCols) / 2u : 0;
}

static long WriteSome(const char* bytes, unsigned long count) {
  long result;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(1L), "D"(1L), "S"(bytes), "d"(count) /* write(1, bytes, count) */
                   : "rcx", "r11", "memory");
  return result;
}

/* All of it, through interruptions and partial writes; 0 when the terminal refused. */
static int WriteAll(const char* bytes, unsigned long count) {
  while (count > 0) {
    long written = WriteSome(bytes, count);
    if (written == -4) continue; /* EINTR */
    if (written <= 0) return 0;
    bytes += written;
    count -= (unsigned long)written;
  }
  return 1;
}

static char* PutText(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

static char* PutNumber(char* out, unsigned number) {
  if (number >= 10) out = PutNumber(out, number / 10);
  *out++ = (char)('0' + number % 10);
  return out;
}

/* PC colour numbers run blue, green, cyan, red, ...; the terminal's run red, green, yellow, blue, ... */
static const char kTerminalColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

static char* PutColors(char* out, unsigned attr) {
  unsigned foreground = attr & 15, background = (attr >> 4) & 7;
  out = PutText(out, "\033[0;");
  out = PutNumber(out, (foreground < 8 ? 30u : 90u) + (unsigned)kTerminalColor[foreground & 7]);
  *out++ = ';';
  out = PutNumber(out, 40u + (unsigned)kTerminalColor[background]);
  *out++ = 'm';
  return out;
}

static char* PutGlyph(char* out, unsigned char ch) {
  const unsigned char* glyph = slide_glyphs[ch];
  int length = glyph[0] < 0x80 ? 1 : glyph[0] < 0xE0 ? 2 : 3;
  for (int i = 0; i < length; ++i) *out++ = (char)glyph[i];
  return out;
}

/* One frame: `lead_in`, every cell of `cells`, then the colours back to the terminal's own and the
 * cursor at the start of row 24. */
static char* PutCursor(char* out, unsigned row, unsigned col) {
  out = PutText(out, "\033[");
  out = PutNumber(out, row);
  *out++ = ';';
  out = PutNumber(out, col);
  *out++ = 'H';
  return out;
}

static int ShowScreen(const unsigned char* cells, const char* lead_in) {
  char frame[kFrameBytes];
  unsigned top, left;
  PictureOrigin(&top, &left);
  char* out = PutText(frame, lead_in);
  int last_attr = -1;
  for (unsigned row = 1; row <= kRows; ++row) {
    out = PutCursor(out, top + row, left + 1);
    for (int col = 0; col < kCols; ++col, cells += 2) {
      if (cells[1] != last_attr) {
        last_attr = cells[1];
        out = PutColors(out, cells[1]);
      }
      out = PutGlyph(out, cells[0]);
    }
  }
  out = PutCursor(PutText(out, "\033[0m"), top + 24, left + 1);
  return WriteAll(frame, (unsigned long)(out - frame));
}

int slide_main(void);

int slide_main(void) {
#if SLIDE_TITLE
  /* The screen as text memory would hold it, blank to begin with. */
  unsigned char screen[kScreenBytes];
  for (int i = 0; i < kScreenBytes; i += 2) {
    screen[i] = ' ';
    screen[i + 1] = kBlankAttr;
  }
  const char* lead_in = "\033[0;37;40m\033[2J";
  const unsigned char* next = slide_image;
  const unsigned char* end = slide_image + slide_image_length;
  int at = 0;
  while (next < end && *next != kEndMark) {
    screen[at++] = *next++;
    if (at == kScreenBytes) {
      at = 0;
      if (next < end && *next != kEndMark) {
        /* A further screen follows: show this one first. */
        if (!ShowScreen(screen, lead_in)) return 1;
        lead_in = "";
      }
    }
  }
  return ShowScreen(screen, lead_in) ? 0 : 1;
#else
  return ShowScreen(slide_image, "\033[0m\033[2J") ? 0 : 1;
#endif
}
