// Build-time maker of the slide programs' test images: for each a NAME.img to build a slide from and a
// NAME.want, the 4000 bytes the screen must show afterwards.
//
//   slide_fixtures DIR
//
//   all-cells      plain: every character and every attribute byte (blink bit included), a colour
//                  change at every cell: the largest frame a slide writes
//   two-screens    title: two screens, the end mark, then bytes that must not be copied; leaves the
//                  second screen
//   end-mark-first title: the end mark first, then a screen; leaves a blank light grey screen
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kCells = 2000;
constexpr uint8_t kEndMark = 26;

// A screen in which every cell differs from its neighbours; `shift` makes another one. A title
// screen must not hold the end mark, so 26 becomes 27 there.
Bytes Pattern(int shift, bool for_title) {
  Bytes screen;
  for (int i = 0; i < kCells; ++i) {
    uint8_t ch = static_cast<uint8_t>(i + shift);
    uint8_t attr = static_cast<uint8_t>(i * 7 + shift);
    if (for_title && ch == kEndMark) ++ch;
    if (for_title && attr == kEndMark) ++attr;
    screen.push_back(ch);
    screen.push_back(attr);
  }
  return screen;
}

Bytes Blank() {
  Bytes screen;
  for (int i = 0; i < kCells; ++i) {
    screen.push_back(' ');
    screen.push_back(0x07);
  }
  return screen;
}

bool Save(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::perror(path.c_str());
  return static_cast<bool>(out);
}

bool Fixture(const std::string& dir, const std::string& name, const Bytes& image, const Bytes& want) {
  return Save(dir + "/" + name + ".img", image) && Save(dir + "/" + name + ".want", want);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: slide_fixtures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];

  Bytes all_cells;
  for (int i = 0; i < kCells; ++i) {
    all_cells.push_back(static_cast<uint8_t>(i));
    all_cells.push_back(static_cast<uint8_t>(i * 13 + i / 256));
  }

  const Bytes first = Pattern(0, true), second = Pattern(101, true);
  Bytes two_screens = first;
  two_screens.insert(two_screens.end(), second.begin(), second.end());
  two_screens.push_back(kEndMark);
  const Bytes after = Pattern(55, true);
  two_screens.insert(two_screens.end(), after.begin(), after.begin() + 200);

  Bytes end_mark_first = {kEndMark};
  end_mark_first.insert(end_mark_first.end(), first.begin(), first.end());

  return Fixture(dir, "all-cells", all_cells, all_cells) && Fixture(dir, "two-screens", two_screens, second) &&
                 Fixture(dir, "end-mark-first", end_mark_first, Blank())
             ? 0
             : 1;
}
