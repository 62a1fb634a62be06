// The screens that the slide programs show, made from the program's own screens: each is drawn by the
// same code that draws it for a user, driven through a scripted console, and taken as the 4000 bytes
// of text memory it leaves at the moment it waits for the author.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "capture_console.h"
#include "platform/cells.h"
#include "platform/console.h"

namespace scv::tools {

inline constexpr size_t kScreenBytes = platform::kCols * platform::kRows * 2;
using ScreenImage = std::array<uint8_t, kScreenBytes>;

enum class SlideKind { kPlain, kTitle };

struct SlideScreen {
  std::string_view program;  // the slide program's file name
  SlideKind kind;
  std::string_view landmark;  // a text that the screen shows, so that a wrong moment is caught
  // Brings the screen up: scripts the keys that lead to it, then runs the real code. The picture is
  // the screen as it stands when the code next reads a key that the script does not have (or when it
  // returns).
  std::function<void(platform::Console& con, CaptureTerminal& keys)> show;
};

// Every slide, the title slide first.
const std::vector<SlideScreen>& SlideScreens();

// The slide's picture, drawn anew.
platform::CellBuffer RenderSlide(const SlideScreen& slide);

// What is wrong with a slide's picture, empty when nothing: it must show its landmark, and a title
// picture must not hold the byte 26, at which the title slide would stop copying.
std::string PictureFault(const SlideScreen& slide, const platform::CellBuffer& picture);

// The title slide's picture: the product's name in block letters, a drawing of a document whose
// button opens its explanation, and a one-line caption.
void DrawTitlePicture(platform::Console& con);

// The glyph table that the slide code carries: for each byte its code page 437 glyph in UTF-8, three
// bytes, a shorter glyph padded with zeros; byte 0 as a blank.
std::array<uint8_t, 256 * 3> SlideGlyphTable();

}  // namespace scv::tools
