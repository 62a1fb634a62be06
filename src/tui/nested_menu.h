// Nested menus: a framed list of picks under a title, where a pick either opens a page (the program's
// callback) or a further menu beside it; separators divide the groups. Esc backs out one level.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tui/draw.h"

namespace scv::tui {

struct NestedMenuItem {
  enum class Kind { kPage, kSubmenu, kSeparator };
  Kind kind = Kind::kPage;
  std::string text;
  int id = 0;    // kPage: what the callback is given
  int hot = -1;  // index of the hot letter in text; -1: its first upper-case letter
  // kSubmenu: the menu it opens.
  std::string submenu_title;
  std::vector<NestedMenuItem> items;
};

NestedMenuItem MenuPage(std::string text, int id, int hot = -1);
NestedMenuItem MenuSeparator();
NestedMenuItem Submenu(std::string text, std::string title, std::vector<NestedMenuItem> items, int hot = -1);

struct NestedMenuColors {
  uint8_t frame = platform::Attr(platform::kBlack, platform::kLightGray);  // border and title
  uint8_t item = platform::Attr(platform::kBlack, platform::kLightGray);
  uint8_t hot = platform::Attr(platform::kWhite, platform::kLightGray);
  uint8_t separator = platform::Attr(platform::kBlue, platform::kLightGray);
  uint8_t bar = platform::Attr(platform::kLightGray, platform::kBlue);  // the selected pick
};

struct NestedMenuDef {
  std::string title;
  std::vector<NestedMenuItem> items;
  int col = 1, row = 1;  // top-left corner of the outermost menu's frame
  Border border = Border::kSingle;
  NestedMenuColors colors{};
};

// Called when a page is chosen; true keeps the menus open (the page has been shown and closed), false
// closes them all.
using NestedMenuChoice = std::function<bool(int id)>;

// Runs the menus: Up/Down (and mouse movement) move the bar over the picks, skipping separators and
// wrapping; Home/End; Enter, the left button or Right on a submenu opens it; Enter or the left button on
// a page calls on_choose; a hot letter chooses its pick (moves to the next one when several share it);
// Esc, the right button or Left backs out one level, and from the outermost menu ends. Every menu box
// gives back the screen under it when it closes. Returns the id of the page whose callback closed the
// menus, or 0 when the author backed out.
int RunNestedMenu(Console& con, const NestedMenuDef& def, const NestedMenuChoice& on_choose);

}  // namespace scv::tui
