// Which stretch of a list a window shows and which item is current: the scrolling rules that every list
// on the screen shares (the pick list, the file picker, the HyperText list, the browser's page). Items
// and rows count from 1.
#pragma once

namespace scv::tui {

struct ListViewport {
  int count = 0;    // items in the list
  int rows = 0;     // rows the window shows, at most count
  int first = 1;    // the item on the first row
  int current = 1;  // the highlighted item

  int last() const { return first + rows - 1; }  // the item on the last row
  bool more_above() const { return first > 1; }
  bool more_below() const { return last() < count; }
  bool all_fit() const { return count <= rows; }

  // Current into the list, then first moved as little as it takes for current to stand on a row
  // without the window running past either end of the list. An empty list is at 1, 1.
  void Clamp();
  // The same for a window without a current item: first alone kept within the list.
  void ClampFirst();
};

// The moving keys of a list of picks: the arrows step, round the ends when every item fits; the wheel
// steps and stops at the ends; PgUp and PgDn turn a page, the bar keeping its row; Home and End. The
// viewport is clamped after the move. False for any other key, which leaves the viewport as it was.
bool MoveByKey(ListViewport& view, int key);

}  // namespace scv::tui
