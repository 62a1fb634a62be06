/*
 * Lets the user choose a file from a box of directory entries and hands back its full path, or an
 * empty string. PickFileDialog starts a Picker in the process's current directory; Run makes the
 * first listing, Loop draws and reads keys, and Walk swaps in the listing of another directory.
 * The place reached is kept in dir_ alone, so the process itself stays where it was. entries_
 * counts from 0 but view_ from 1, hence the "- 1" in the lookups. Clamp has to run between a
 * change of entries_ or of the current item and the next Draw.
 */
#include "tui/file_picker.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/ascii.h"
#include "platform/file_names.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "tui/list_viewport.h"
#include "tui/window.h"

namespace scv::tui {

namespace k = platform;

namespace {

using platform::AsciiUpper;

// When a comparison fails, the latest * swallows one more character and matching goes on behind
// it. With "abxb" and "a*b" the first b uses up the mask too early, so the * takes "b", then "bx",
// and the last b fits.
bool Glob(std::string_view name, std::string_view mask) {
  // Iterative * and ? matching with one backtrack point: linear enough for any name and mask.
  size_t n = 0, m = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || AsciiUpper(mask[m]) == AsciiUpper(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Stars left over stand for nothing; anything else left means the name ran out first, so "list?"
  // does not find "list".
  return m == mask.size();
}

struct Entry {
  std::string name;
  bool is_dir = false;
};

// A strict order, as std::sort requires: ".." compared with itself gives false. Names compare
// without case, a shorter one before a longer one it begins, and names equal but for case fall
// back to plain byte order, so "A" comes before "a" whatever order the directory was read in.
bool NameLess(const Entry& a, const Entry& b) {
  if (a.is_dir != b.is_dir) return a.is_dir;  // directories first, ".." at their head
  if (a.name == "..") return b.name != "..";
  if (b.name == "..") return false;
  const size_t len = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < len; ++i) {
    char x = AsciiUpper(a.name[i]), y = AsciiUpper(b.name[i]);
    // Compared unsigned, so that bytes from 128 up sort after the ASCII letters even where char is
    // signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// A directory's path and a name in it.
std::string Child(const std::string& dir, const std::string& name) {
  // The root already ends in a slash: "/" and "etc" give "/etc", not "//etc".
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The directory above: "/" above the root and above a directory in it.
std::string Parent(const std::string& dir) {
  // The search starts before the last character, so a trailing slash does not count: "/a/b/" gives
  // "/a", just as "/a/b" does.
  const size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
  return slash == std::string::npos || slash == 0 ? std::string("/") : dir.substr(0, slash);
}

std::string LastName(const std::string& dir) {
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

// The entries of dir that the picker offers, or nothing when the directory cannot be read. Names are in
// the programs' form: a UTF-8 name shows as its glyphs.
std::optional<std::vector<Entry>> ListDirectory(const std::string& dir, const std::string& mask, bool with_dirs) {
  std::optional<std::vector<platform::DirectoryEntry>> listed = platform::ListDirectory(dir);
  if (!listed) return std::nullopt;
  // Names with a leading dot, directories included, are listed only for a mask that itself starts
  // with a dot.
  const bool show_hidden = !mask.empty() && mask[0] == '.';
  std::vector<Entry> entries;
  if (with_dirs && dir != "/") entries.push_back({"..", true});
  for (const platform::DirectoryEntry& e : *listed) {
    if (e.name.empty() || (e.name[0] == '.' && !show_hidden)) continue;
    // Directories are not held against the mask, otherwise "*.EXE" would leave nothing to walk
    // into. Entries that are neither directory nor file are dropped.
    if (e.kind == platform::EntryKind::kDirectory) {
      if (with_dirs) entries.push_back({e.name, true});
    } else if (e.kind == platform::EntryKind::kFile) {
      if (MatchesMask(e.name, mask)) entries.push_back({e.name, false});
    }
  }
  std::sort(entries.begin(), entries.end(), NameLess);
  return entries;
}

// What a name looks like in the list: control characters would disturb the row, so they show as "?".
std::string Printable(const std::string& name) {
  // Works on a copy of the same length; the entry keeps its real name, which is what the returned
  // path is built from.
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

struct PickerColors {
  uint8_t box = platform::Attr(platform::kYellow, platform::kBlue);
  uint8_t file = platform::Attr(platform::kLightGray, platform::kBlue);
  uint8_t dir = platform::Attr(platform::kWhite, platform::kBlue);
  uint8_t current = platform::Attr(platform::kWhite, platform::kRed);
  uint8_t notice = platform::Attr(platform::kYellow, platform::kRed);
};

constexpr int kTop = 4;
constexpr int kMaxRows = 15;
constexpr int kMinInside = 36;
constexpr int kMaxInside = 74;
constexpr char kDirTag[] = "<DIR>";

// Shows a short notice in a box and waits a moment, or until a key, which it takes.
void Notice(Console& con, const std::string& text) {
  const PickerColors colors;
  const int width = std::min(static_cast<int>(text.size()) + 6, platform::kCols);
  const int left = (platform::kCols - width) / 2 + 1;
  Window box(con, {left, 11, left + width - 1, 13}, Border::kDouble, colors.notice);
  WriteCentered(con, left + 1, left + width - 2, 12, text, colors.notice);
  const bool visible = con.cursor().visible;
  con.ShowCursor(false);
  constexpr uint64_t kNoticeMs = 2000;
  // The deadline is fixed once, so mouse moves, which are ignored below, cannot keep the notice up
  // longer.
  const uint64_t until = con.clock().NowMs() + kNoticeMs;
  for (;;) {
    const uint64_t now = con.clock().NowMs();
    if (now >= until) break;
    auto key = con.ReadKeyFor(static_cast<int>(until - now));
    if (key && !platform::IsMouseMove(*key)) break;
  }
  con.ShowCursor(visible);
}

// The state of one run of the dialog. dir_ and entries_ change together, and entries_ must not be
// empty while Loop runs, because Draw and Enter index it without asking: Run turns an empty list
// away and Walk fills one up.
class Picker {
 public:
  Picker(Console& con, std::string mask, bool allow_dir_change)
      : con_(con), mask_(std::move(mask)), dirs_(allow_dir_change) {}

  // An unreadable start directory ends the run silently, an empty list with a notice. Where
  // directories are offered, ".." already fills the list everywhere but in the root.
  std::string Run(std::string start) {
    dir_ = std::move(start);
    auto entries = ListDirectory(dir_, mask_, dirs_);
    if (!entries) return {};
    if (entries->empty()) {
      Notice(con_, "No files match " + mask_);
      return {};
    }
    entries_ = std::move(*entries);
    const bool visible = con_.cursor().visible;
    con_.ShowCursor(false);
    std::string result = Loop();
    con_.ShowCursor(visible);
    return result;
  }

 private:
  int Rows() const { return std::min(static_cast<int>(entries_.size()), kMaxRows); }

  int Inside() const {
    int longest = 0;
    for (const auto& e : entries_) longest = std::max(longest, static_cast<int>(e.name.size()));
    // sizeof counts the tag's closing null too, so this adds 10 to the longest name: 30 characters
    // give 40 inside, of which Draw leaves 40 - 5 - 3 = 32 for the name.
    return std::clamp(longest + 4 + static_cast<int>(sizeof(kDirTag)), kMinInside, kMaxInside);
  }

  // The outer loop turns once for each directory entered, since the box is sized to its entries;
  // the inner one turns once for each key.
  std::string Loop() {
    for (;;) {
      const int rows = Rows();
      const int inside = Inside();
      const int left = (platform::kCols - inside - 2) / 2 + 1;
      const Rect box{left, kTop, left + inside + 1, kTop + rows + 1};
      Window window(con_, box, Border::kDouble, colors_.box);
      Clamp();
      for (;;) {
        Draw(box);
        const int key = con_.ReadKey();
        switch (key) {
          case k::kKeyEsc:
          case k::kMouseRightButton: return {};
          case k::kKeyEnter:
          case k::kMouseLeftButton: {
            // A copy, not a reference: Walk replaces entries_ and still reads the name afterwards.
            const Entry chosen = entries_[static_cast<size_t>(view_.current - 1)];
            if (!chosen.is_dir) return Child(dir_, chosen.name);
            if (Walk(chosen.name)) goto relist;  // a new directory: the box is made again for it
            break;
          }
          default:
            // Movement keys come first; only a key MoveByKey does not take is tried as a first
            // letter.
            if (MoveByKey(view_, key)) break;
            if (platform::IsCharKey(key) && key != ' ')
              view_.current = NextStartingWith(static_cast<char>(platform::CharOf(key)));
            break;
        }
        Clamp();
      }
    relist:;
    }
  }

  // Moves into a directory of the list; false (with a notice) when it cannot be read.
  bool Walk(const std::string& name) {
    std::string target = name == ".." ? Parent(dir_) : Child(dir_, name);
    // Listed before anything is changed, so that on failure dir_, entries_ and the bar stay as
    // they were.
    auto entries = ListDirectory(target, mask_, dirs_);
    if (!entries) {
      Notice(con_, "Cannot read the directory " + Printable(name));
      return false;
    }
    // Taken before dir_ is overwritten. After going up from "/srv/data" the bar looks for "data"
    // in "/srv"; if it is not listed there, the bar stays on the first entry.
    const std::string came_from = LastName(dir_);
    dir_ = target;
    entries_ = std::move(*entries);
    view_.current = view_.first = 1;
    if (name == "..") {
      for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].is_dir && entries_[i].name == came_from) view_.current = static_cast<int>(i) + 1;
    }
    // Needed in the root, where ListDirectory adds no "..". Parent("/") is "/" again, so choosing
    // it there just lists the root anew.
    if (entries_.empty()) entries_.push_back({"..", true});  // never a list without a way back
    return true;
  }

  // The next entry after the current one, round the end, whose name begins with c in either case.
  int NextStartingWith(char c) const {
    const int count = static_cast<int>(entries_.size());
    for (int step = 1; step <= count; ++step) {
      // With 5 entries and the bar on 4, the steps try 5, 1, 2, 3 and last 4 itself, so repeating
      // a letter goes round all its names and a single match stays put.
      const int item = (view_.current - 1 + step) % count + 1;
      const std::string& name = entries_[static_cast<size_t>(item - 1)].name;
      if (!name.empty() && AsciiUpper(name[0]) == AsciiUpper(c)) return item;
    }
    return view_.current;
  }

  void Clamp() {
    view_.count = static_cast<int>(entries_.size());
    view_.rows = Rows();
    view_.Clamp();
  }

  void Draw(const Rect& box) {
    const int inside = box.width() - 2;
    const int rows = Rows();
    // The frame is drawn anew for each key, which also wipes the scroll marks set on its right
    // side last time.
    DrawFrame(con_, box, Border::kDouble, colors_.box);
    std::string where = Printable(dir_);
    const int room = inside - 4;
    // A long path loses its front, as its end tells more: with 36 inside, room is 32, so "..." and
    // the last 29 characters remain.
    if (static_cast<int>(where.size()) > room)
      where = "..." + where.substr(where.size() - static_cast<size_t>(room - 3));
    WriteCentered(con_, box.left + 1, box.right - 1, box.top, " " + where + " ", colors_.box);
    WriteCentered(con_, box.left + 1, box.right - 1, box.bottom, " " + mask_ + " ", colors_.box);
    const int tag = static_cast<int>(sizeof(kDirTag)) - 1;
    for (int r = 0; r < rows; ++r) {
      const int item = view_.first + r;
      const Entry& e = entries_[static_cast<size_t>(item - 1)];
      // The parts add up to the inside width: 1 + (inside - 8) + 1 + 5 + 1. The five blanks stand
      // in for the tag on a file's row.
      std::string line = " " + PadTo(Printable(e.name), inside - tag - 3) + " " + (e.is_dir ? kDirTag : "     ") + " ";
      const uint8_t attr = item == view_.current ? colors_.current : (e.is_dir ? colors_.dir : colors_.file);
      WriteAt(con_, box.left + 1, box.top + 1 + r, line, attr);
    }
    if (view_.more_above()) WriteAt(con_, box.right, box.top + 1, "\x1e", colors_.box);
    if (view_.more_below()) WriteAt(con_, box.right, box.bottom - 1, "\x1f", colors_.box);
  }

  Console& con_;
  std::string mask_;
  bool dirs_;
  PickerColors colors_;
  std::string dir_;
  std::vector<Entry> entries_;
  ListViewport view_;
};

}  // namespace

// The second try is only for names without a dot: for "README" and "*.*" the mask is cut to "*",
// which matches.
bool MatchesMask(const std::string& name, const std::string& mask) {
  if (mask.empty()) return true;
  if (Glob(name, mask)) return true;
  // As on DOS, "NAME.*" also finds a name without any extension ("*.*" finds README).
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
    return Glob(name, std::string_view(mask).substr(0, mask.size() - 2));
  return false;
}

std::string PickFileDialog(Console& con, const std::string& mask, bool allow_dir_change) {
  std::string start = platform::CurrentDirectory();
  if (start.empty()) return {};
  return Picker(con, mask, allow_dir_change).Run(std::move(start));
}

}  // namespace scv::tui
