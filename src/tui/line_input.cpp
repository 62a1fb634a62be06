/*
 * Edits text in place on the console, by two separate loops. LineInput offers each key to a
 * FieldEdit and looks at it as an ending key only when the edit reports no change, then redraws
 * the field. ReadLine keeps its own string and updates single cells, working out the screen column
 * from the string's length.
 */
#include "tui/line_input.h"

#include "platform/keys.h"
#include "tui/field_edit.h"

namespace scv::tui {

namespace k = platform;

namespace {

void Show(Console& con, const FieldEdit& edit, int col, int row) {
  WriteAt(con, col, row, edit.text(), con.text_attr());
  con.GotoXY(col + edit.pos(), row);
  con.SetCursorShape(edit.insert() ? platform::CursorShape::kBlock : platform::CursorShape::kNormal);
}

}  // namespace

LineInputResult LineInput(Console& con, const std::string& text, int col, int row) {
  FieldEdit edit(text);
  Show(con, edit, col, row);
  int end_key = 0;
  while (end_key == 0) {
    const int key = con.ReadKey();
    if (edit.Apply(key) == FieldChange::kNone) {
      switch (key) {
        case k::kKeyEnter:
        // The mouse buttons report the codes of Enter and Esc, so the caller has only keys to
        // test.
        case k::kMouseLeftButton: end_key = k::kKeyEnter; break;
        case k::kKeyEsc:
        case k::kMouseRightButton:
          edit.Clear();
          end_key = k::kKeyEsc;
          break;
        case k::kKeyF10:
        case k::kKeyUp:
        case k::kKeyDown:
        case k::kKeyPgUp:
        case k::kKeyPgDn: end_key = key; break;
        default: break;  // other control characters, mouse movement, keys without a meaning here
      }
    }
    // This runs after an ending key too, so a field emptied by Esc is drawn empty before the
    // return.
    Show(con, edit, col, row);
  }
  con.SetCursorShape(platform::CursorShape::kNormal);
  return {edit.text(), end_key};
}

std::string ReadLine(Console& con, int max_len) {
  // Like the DOS console's line input: what is typed is echoed from the cursor on, as far as the row
  // goes; the whole line is kept in the typing buffer, and only the first max_len characters returned.
  constexpr size_t kBufferLimit = 255;
  const int start_col = con.cursor().col;
  const int row = con.cursor().row;
  std::string line;
  auto place_cursor = [&] {
    int col = start_col + static_cast<int>(line.size());
    con.GotoXY(col > platform::kCols ? platform::kCols : col, row);
  };
  // The character is dropped first, so that size() is then the offset of the cell to blank: of
  // three characters typed from column 10, the third stood in column 12.
  auto erase_last = [&] {
    line.pop_back();
    WriteAt(con, start_col + static_cast<int>(line.size()), row, " ", con.text_attr());
  };
  place_cursor();
  for (;;) {
    int key = con.ReadKey();
    if (platform::IsCharKey(key)) {
      if (line.size() < kBufferLimit) {
        char c = static_cast<char>(platform::CharOf(key));
        WriteAt(con, start_col + static_cast<int>(line.size()), row, std::string_view(&c, 1), con.text_attr());
        line.push_back(c);
      }
    } else if (key == k::kKeyBackspace || key == k::kKeyDelChar) {
      if (!line.empty()) erase_last();
    } else if (key == k::kKeyEsc || key == k::kMouseRightButton) {
      while (!line.empty()) erase_last();
    } else if (key == k::kKeyEnter || key == k::kMouseLeftButton) {
      break;
    }
    place_cursor();
  }
  // A negative limit would become a huge size_t in the comparison and cut nothing, so it counts as
  // 0.
  if (max_len < 0) max_len = 0;
  if (line.size() > static_cast<size_t>(max_len)) line.resize(static_cast<size_t>(max_len));
  return line;
}

}  // namespace scv::tui
