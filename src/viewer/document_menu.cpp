/*
 * Shows the pick list over a freshly drawn backdrop and hands the chosen document to a callback,
 * again and again until the list is left. The list's state is kept between rounds.
 */
#include "viewer/document_menu.h"

#include "tui/draw.h"
#include "tui/pick_list.h"

namespace scv::viewer {

using platform::Attr;

std::string MenuBottomLine() {
  return " \x18\x19 to scroll.  Enter to Choose.  Esc to Quit. ";
}

void DrawMenuScreen(Console& con, const core::MenuHeader& menu) {
  using namespace platform;
  con.set_text_attr(Attr(Foreground(con.text_attr()), menu.fill_background));
  tui::ClearScreen(con);
  // The backdrop covers all rows, so it has to come before the title box and the bottom line.
  tui::FillRect(con, tui::Rect{1, 1, kCols, kRows}, menu.fill_char, Attr(menu.fill_color, menu.fill_background));
  const tui::Rect title_box{1, 1, kCols, 3};
  const uint8_t box_attr = Attr(kWhite, kBlack);
  tui::FillRect(con, title_box, ' ', box_attr);
  tui::DrawFrame(con, title_box, tui::Border::kDouble, box_attr);
  const uint8_t title_attr = Attr(menu.title_color, menu.title_background);
  // The title fills columns 2 to 79, between the side borders.
  tui::WriteAt(con, 2, 2, tui::CenterIn(menu.title, 78), title_attr);
  tui::WriteCentered(con, 1, kCols, kRows, MenuBottomLine(), title_attr);
}

void DocumentMenu(Console& con, const core::MenuHeader& menu, const std::vector<core::DocEntry>& docs,
                  const std::function<void(const core::DocEntry&)>& open_document) {
  con.ShowCursor(false);
  tui::PickListDef list;
  list.items.reserve(docs.size());
  for (const core::DocEntry& doc : docs) list.items.push_back(doc.menu_pick);
  // Declared outside the loop so that the current pick and the scrolling survive a document.
  tui::PickListState state;
  for (;;) {
    DrawMenuScreen(con, menu);
    const int chosen = tui::RunPickList(con, list, state);
    // Picks count from 1; a number outside the list ends the menu.
    if (chosen < 1 || chosen > static_cast<int>(docs.size())) return;
    open_document(docs[static_cast<size_t>(chosen - 1)]);
  }
}

}  // namespace scv::viewer
