/*
 * Runs a tree of framed menus by recursion: each open menu is one call of Runner::Level with its
 * own window, and opening a submenu calls Level again. A call returns an Outcome that says whether
 * the user only backed out of that menu or a page's callback asked to close them all; the second
 * kind is passed up through every level to RunNestedMenu. The definition and its items are used by
 * reference throughout, so the callback must not change them while the menus run.
 */
#include "tui/nested_menu.h"

#include <algorithm>

#include "platform/keys.h"
#include "tui/hot_letter.h"
#include "tui/window.h"

namespace scv::tui {

namespace k = platform;

NestedMenuItem MenuPage(std::string text, int id, int hot) {
  NestedMenuItem item;
  item.kind = NestedMenuItem::Kind::kPage;
  item.text = std::move(text);
  item.id = id;
  item.hot = hot;
  return item;
}

NestedMenuItem MenuSeparator() {
  NestedMenuItem item;
  item.kind = NestedMenuItem::Kind::kSeparator;
  return item;
}

// The id keeps its default of 0, since Level hands only the ids of pages to the callback.
NestedMenuItem Submenu(std::string text, std::string title, std::vector<NestedMenuItem> items, int hot) {
  NestedMenuItem item;
  item.kind = NestedMenuItem::Kind::kSubmenu;
  item.text = std::move(text);
  item.submenu_title = std::move(title);
  item.items = std::move(items);
  item.hot = hot;
  return item;
}

namespace {

// An explicit index counts only when it lies inside the text; otherwise the first capital is
// taken. Separators have no hot letter.
int HotIndex(const NestedMenuItem& item) {
  if (item.kind == NestedMenuItem::Kind::kSeparator) return -1;
  if (item.hot >= 0 && item.hot < static_cast<int>(item.text.size())) return item.hot;
  return HotLetterIndex(item.text);
}

// Converted to upper case because an explicit index may point at a small letter, while keys are
// compared as capitals. 0 means none and matches no key.
char HotLetter(const NestedMenuItem& item) {
  int i = HotIndex(item);
  return i < 0 ? 0 : platform::AsciiUpper(item.text[static_cast<size_t>(i)]);
}

bool Selectable(const NestedMenuItem& item) {
  return item.kind != NestedMenuItem::Kind::kSeparator;
}

// The default value means that the user backed out one level.
struct Outcome {
  bool closed = false;  // a callback asked to close every menu
  int id = 0;
};

class Runner {
 public:
  Runner(Console& con, const NestedMenuDef& def, const NestedMenuChoice& on_choose)
      : con_(con), def_(def), on_choose_(on_choose) {}

  Outcome Level(const std::string& title, const std::vector<NestedMenuItem>& items, int col, int row) {
    const int count = static_cast<int>(items.size());
    // The title is drawn with a blank on each side.
    int longest = static_cast<int>(title.size()) + 2;
    for (const auto& item : items) longest = std::max(longest, static_cast<int>(item.text.size()));
    // A blank each side of the longest pick, and a column for the submenu arrow.
    const int width = std::min(longest + 5, platform::kCols);
    const int height = std::min(count + 2, platform::kRows);
    // Moves a box that would stick out back onto the screen: 30 columns wide and wanted at 60, it
    // starts at 51 on an 80-column screen. The size must be limited first, or the upper bound
    // could fall below 1.
    col = std::clamp(col, 1, platform::kCols - width + 1);
    row = std::clamp(row, 1, platform::kRows - height + 1);
    const Rect box{col, row, col + width - 1, row + height - 1};

    // Lives as long as this call, so each level gives back its piece of the screen when it
    // returns, the innermost first.
    Window window(con_, box, def_.border, def_.colors.frame);
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i)
      if (Selectable(items[static_cast<size_t>(i)])) current = i;
    Draw(title, items, box, current);
    // Reached when the list is empty or holds only separators; the loop below needs a valid
    // current as an index.
    if (current < 0) {  // nothing to choose: only a way back
      WaitBack();
      return {};
    }

    for (;;) {
      const int key = con_.ReadKey();
      int next = current;
      bool open = false;
      switch (key) {
        case k::kKeyUp:
        case k::kMouseUp: next = Step(items, current, -1); break;
        case k::kKeyDown:
        case k::kMouseDown: next = Step(items, current, +1); break;
        // One step forward from the last item wraps to the first, or to the next one that isn't a
        // separator; End does the same backwards.
        case k::kKeyHome: next = Step(items, count - 1, +1); break;
        case k::kKeyEnd: next = Step(items, 0, -1); break;
        case k::kKeyEnter:
        case k::kMouseLeftButton: open = true; break;
        case k::kKeyRight: open = items[static_cast<size_t>(current)].kind == NestedMenuItem::Kind::kSubmenu; break;
        case k::kKeyEsc:
        case k::kMouseRightButton: return {};
        case k::kKeyLeft:
          // In the outermost menu Left does nothing.
          if (depth_ > 0) return {};
          break;
        default:
          if (const char letter = HotLetterOfKey(key)) {
            int first = -1, matches = 0;
            // Starts after the current item and tries that one last, so a repeated key goes round
            // the picks that share a letter: with matches at 1 and 3, it moves from 1 to 3 and
            // then back to 1. A single match is opened at once.
            for (int s = 1; s <= count; ++s) {
              int i = (current + s) % count;
              if (HotLetter(items[static_cast<size_t>(i)]) != letter) continue;
              if (first < 0) first = i;
              ++matches;
            }
            if (first >= 0) {
              next = first;
              open = matches == 1;
            }
          }
          break;
      }
      // Comes before opening, so the bar is already on the pick when its page or submenu appears.
      if (next != current) {
        current = next;
        Draw(title, items, box, current);
      }
      if (!open) continue;
      const NestedMenuItem& item = items[static_cast<size_t>(current)];
      if (item.kind == NestedMenuItem::Kind::kSubmenu) {
        ++depth_;
        // Asks for a place three columns in from this box and one row below the chosen pick; the
        // new level clamps it.
        Outcome inner = Level(item.submenu_title, item.items, box.left + 3, box.top + 1 + current + 1);
        --depth_;
        if (inner.closed) return inner;
      } else if (!on_choose_(item.id)) {
        return {true, item.id};
      }
      // Back from a submenu or a page, with the bar on the same pick.
      Draw(title, items, box, current);
    }
  }

 private:
  static int Step(const std::vector<NestedMenuItem>& items, int from, int direction) {
    const int count = static_cast<int>(items.size());
    for (int s = 1; s <= count; ++s) {
      // The remainder of a negative number is negative in C++, hence the second one: from 0 going
      // back among 5 items, -1 becomes 4. The last step returns to the start, so a lone pick finds
      // itself.
      int i = ((from + direction * s) % count + count) % count;
      if (Selectable(items[static_cast<size_t>(i)])) return i;
    }
    return from;
  }

  void WaitBack() {
    for (;;) {
      int key = con_.ReadKey();
      if (key == k::kKeyEsc || key == k::kMouseRightButton || key == k::kKeyLeft || key == k::kKeyEnter) return;
    }
  }

  void Draw(const std::string& title, const std::vector<NestedMenuItem>& items, const Rect& box, int current) {
    const NestedMenuColors& c = def_.colors;
    const bool dbl = def_.border == Border::kDouble;
    // The frame goes first, since the title and the separators write over parts of it.
    DrawFrame(con_, box, def_.border, c.frame);
    if (!title.empty()) WriteCentered(con_, box.left + 1, box.right - 1, box.top, " " + title + " ", c.frame);
    const int inside = box.width() - 2;
    for (size_t i = 0; i < items.size() && static_cast<int>(i) < box.height() - 2; ++i) {
      const int row = box.top + 1 + static_cast<int>(i);
      const NestedMenuItem& item = items[i];
      if (item.kind == NestedMenuItem::Kind::kSeparator) {
        // Spans the border columns too, so that its ends can join the frame; without a border the
        // line stays plain.
        std::string line(static_cast<size_t>(box.width()), static_cast<char>(kSingleHorizontal));
        if (def_.border != Border::kNone) {
          line.front() = static_cast<char>(dbl ? 199 : 195);
          line.back() = static_cast<char>(dbl ? 182 : 180);
        }
        WriteAt(con_, box.left, row, line, c.separator);
        continue;
      }
      const bool selected = static_cast<int>(i) == current;
      const uint8_t attr = selected ? c.bar : c.item;
      std::string text = " " + PadTo(item.text, inside - 1);
      // The arrow takes the last inside column, which the box width keeps free of text unless the
      // screen limited it.
      if (item.kind == NestedMenuItem::Kind::kSubmenu) text.back() = static_cast<char>(16);
      WriteAt(con_, box.left + 1, row, text, attr);
      const int hot = HotIndex(item);
      // The bar keeps a single colour, and the limit stops a letter of a cut-off text from landing
      // on the right border.
      if (!selected && hot >= 0 && hot < inside - 1)
        WriteAt(con_, box.left + 2 + hot, row, item.text.substr(static_cast<size_t>(hot), 1), c.hot);
    }
  }

  Console& con_;
  const NestedMenuDef& def_;
  const NestedMenuChoice& on_choose_;
  // How many submenus are open above the outermost menu; only Left looks at it.
  int depth_ = 0;
};

}  // namespace

int RunNestedMenu(Console& con, const NestedMenuDef& def, const NestedMenuChoice& on_choose) {
  // Remembered so that a cursor that was hidden before stays hidden afterwards.
  const bool visible = con.cursor().visible;
  con.ShowCursor(false);
  Runner runner(con, def, on_choose);
  Outcome outcome = runner.Level(def.title, def.items, def.col, def.row);
  con.ShowCursor(visible);
  // Backing out also gives 0, so a page that can close the menus needs another id to be told
  // apart.
  return outcome.closed ? outcome.id : 0;
}

}  // namespace scv::tui
