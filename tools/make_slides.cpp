// Build-time maker of the slide images.
//
//   scv_slide_images DIR    writes DIR/glyphs.bin, the glyph table of the slide code, and for every
//                           slide DIR/PROGRAM.img, the 4000 bytes of its screen
//
// A picture with a fault (PictureFault) stops the build.
#include <cstdio>
#include <fstream>
#include <string>

#include "slide_screens.h"

namespace {

bool Save(const std::string& path, const uint8_t* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  out.close();
  if (!out) std::perror(path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace scv::tools;
  if (argc != 2) {
    std::fprintf(stderr, "usage: scv_slide_images DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const auto glyphs = SlideGlyphTable();
  if (!Save(dir + "/glyphs.bin", glyphs.data(), glyphs.size())) return 1;

  for (const SlideScreen& slide : SlideScreens()) {
    const scv::platform::CellBuffer picture = RenderSlide(slide);
    if (const std::string fault = PictureFault(slide, picture); !fault.empty()) {
      std::fprintf(stderr, "scv_slide_images: %s\n", fault.c_str());
      return 1;
    }
    const ScreenImage image = picture.ToBytes();
    if (!Save(dir + "/" + std::string(slide.program) + ".img", image.data(), image.size())) return 1;
  }
  return 0;
}
