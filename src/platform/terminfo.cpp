#include "platform/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace scv::platform {
namespace {

// Positions in the standard capability arrays.
constexpr int kBackColorErase = 28;  // boolean bce
constexpr int kMaxColors = 13;       // number colors
constexpr int kCursorAddress = 10;   // string cup
constexpr int kEnterCaMode = 28;     // string smcup

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Has(size_t n) const { return pos_ + n <= bytes_.size(); }
  size_t pos() const { return pos_; }
  void Skip(size_t n) { pos_ += n; }
  void AlignEven() { pos_ += pos_ & 1; }
  int Short(size_t at) const { return static_cast<int16_t>(bytes_[at] | bytes_[at + 1] << 8); }
  int Int(size_t at) const {
    return static_cast<int32_t>(bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 |
                                static_cast<uint32_t>(bytes_[at + 3]) << 24);
  }
  // The NUL-ended string at `at`, or nothing when it runs past the end.
  std::optional<std::string_view> String(size_t at) const {
    if (at >= bytes_.size()) return std::nullopt;
    const auto* start = reinterpret_cast<const char*>(bytes_.data() + at);
    const void* nul = std::memchr(start, 0, bytes_.size() - at);
    if (nul == nullptr) return std::nullopt;
    return std::string_view(start, static_cast<size_t>(static_cast<const char*>(nul) - start));
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// A compiled entry is small; anything larger is not one.
constexpr size_t kMaxEntryBytes = 32 * 1024;

// Reads the entry `name` (as dir/x/name, or dir/78/name where names are kept by the letter's hex
// code); its bytes, empty when there is none. The paths are put together by hand and the bytes read
// into a page that grows only for a larger entry: this runs before the viewer's first screen, where
// the C library's formatting code, a 32 KB block or one more system call to learn the size would
// cost it time of their own. What is no regular file reads as nothing or as an error.
std::vector<uint8_t> ReadEntry(std::string_view dir, const std::string& name) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto letter = static_cast<unsigned char>(name[0]);
  for (int hex = 0; hex < 2; ++hex) {
    std::string path(dir);
    path += '/';
    if (hex) {
      path += kHex[letter >> 4];
      path += kHex[letter & 15];
    } else {
      path += static_cast<char>(letter);
    }
    path += '/';
    path += name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    std::vector<uint8_t> bytes(4096);
    size_t got = 0;
    for (ssize_t r; (r = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;) {
      got += static_cast<size_t>(r);
      if (got == bytes.size()) {
        if (got > kMaxEntryBytes) break;
        bytes.resize(std::min(2 * got, kMaxEntryBytes + 1));
      }
    }
    ::close(fd);
    bytes.resize(got <= kMaxEntryBytes ? got : 0);
    return bytes;
  }
  return {};
}

// Emulators found everywhere whose descriptions a machine may lack (they come in an optional package):
// all speak xterm's sequences with its colours, erase in the current background and have the cursor styles.
// The names in one string, each ended by a NUL and the last by two: in a table of pointers, each would
// cost the viewer images a relocation.
bool IsKnownEmulator(std::string_view term) {
  constexpr char kFamilies[] =
      "xterm\0alacritty\0kitty\0foot\0wezterm\0contour\0st-\0vte\0gnome\0konsole\0iterm\0ghostty\0";
  for (const char* family = kFamilies; *family != '\0'; family += std::strlen(family) + 1)
    if (term.starts_with(family)) return true;
  return false;
}

}  // namespace

std::optional<TerminalTraits> ParseTerminfo(std::span<const uint8_t> bytes) {
  Reader r(bytes);
  if (!r.Has(12)) return std::nullopt;
  const int magic = r.Short(0);
  if (magic != 0432 && magic != 01036) return std::nullopt;
  const size_t number_width = magic == 01036 ? 4 : 2;
  const int names_size = r.Short(2), bool_count = r.Short(4), num_count = r.Short(6), str_count = r.Short(8),
            table_size = r.Short(10);
  if (names_size < 0 || bool_count < 0 || num_count < 0 || str_count < 0 || table_size < 0) return std::nullopt;
  r.Skip(12 + static_cast<size_t>(names_size));

  const size_t bools_at = r.pos();
  r.Skip(static_cast<size_t>(bool_count));
  r.AlignEven();
  const size_t nums_at = r.pos();
  r.Skip(number_width * static_cast<size_t>(num_count));
  const size_t strs_at = r.pos();
  r.Skip(2 * static_cast<size_t>(str_count));
  const size_t table_at = r.pos();
  r.Skip(static_cast<size_t>(table_size));
  if (!r.Has(0)) return std::nullopt;

  auto number = [&](int index) {
    if (index >= num_count) return -1;
    size_t at = nums_at + number_width * static_cast<size_t>(index);
    return number_width == 4 ? r.Int(at) : r.Short(at);
  };
  auto has_string = [&](int index) {
    if (index >= str_count) return false;
    int offset = r.Short(strs_at + 2 * static_cast<size_t>(index));
    return offset >= 0 && offset < table_size && r.String(table_at + static_cast<size_t>(offset)).has_value();
  };

  TerminalTraits t;
  t.cursor_addressing = has_string(kCursorAddress);
  t.back_color_erase = kBackColorErase < bool_count && bytes[bools_at + kBackColorErase] == 1;
  t.colors = std::max(0, number(kMaxColors));
  t.alternate_screen = has_string(kEnterCaMode);

  // The extended part, where names such as Ss (the cursor style) live.
  r.AlignEven();
  if (!r.Has(10)) return t;
  const size_t ext_at = r.pos();
  const int ext_bools = r.Short(ext_at), ext_nums = r.Short(ext_at + 2), ext_strs = r.Short(ext_at + 4),
            ext_table_size = r.Short(ext_at + 8);
  if (ext_bools < 0 || ext_nums < 0 || ext_strs < 0 || ext_table_size < 0) return t;
  r.Skip(10 + static_cast<size_t>(ext_bools));
  r.AlignEven();
  r.Skip(number_width * static_cast<size_t>(ext_nums));
  const size_t ext_offsets_at = r.pos();
  const size_t name_count = static_cast<size_t>(ext_bools + ext_nums + ext_strs);
  r.Skip(2 * (static_cast<size_t>(ext_strs) + name_count));
  const size_t ext_table_at = r.pos();
  if (!r.Has(static_cast<size_t>(ext_table_size))) return t;
  // The names follow the last of the values in the table.
  auto value_of = [&](int i) -> std::optional<std::string_view> {
    int offset = r.Short(ext_offsets_at + 2 * static_cast<size_t>(i));
    if (offset < 0 || offset >= ext_table_size) return std::nullopt;
    return r.String(ext_table_at + static_cast<size_t>(offset));
  };
  size_t names_at = 0;
  for (int i = 0; i < ext_strs; ++i) {
    if (auto value = value_of(i))
      names_at = std::max(
          names_at, static_cast<size_t>(r.Short(ext_offsets_at + 2 * static_cast<size_t>(i))) + value->size() + 1);
  }
  for (int i = 0; i < ext_strs; ++i) {
    size_t index = static_cast<size_t>(ext_bools + ext_nums + i);
    int offset = r.Short(ext_offsets_at + 2 * (static_cast<size_t>(ext_strs) + index));
    if (offset < 0) continue;
    auto name = r.String(ext_table_at + names_at + static_cast<size_t>(offset));
    if (name && *name == "Ss" && value_of(i)) t.cursor_shape = true;
  }
  return t;
}

std::optional<TerminalTraits> LookUpTerminal(const std::string& term) {
  if (term.empty() || term.find('/') != std::string::npos || term == "." || term == "..") return std::nullopt;
  // The places curses looks, in its order: $TERMINFO, ~/.terminfo, each of $TERMINFO_DIRS (an empty
  // one standing for the system's), then the system's own.
  static const char kSystem[] = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
  const char* terminfo = std::getenv("TERMINFO");
  const char* home = std::getenv("HOME");
  const char* dirs = std::getenv("TERMINFO_DIRS");
  std::vector<uint8_t> entry;
  // Looks in each directory of a colon-separated list (all of it one directory when `single`).
  auto search = [&](std::string_view list, bool single) {
    while (entry.empty()) {
      const size_t colon = single ? std::string_view::npos : list.find(':');
      const std::string_view dir = list.substr(0, colon);
      if (!dir.empty()) entry = ReadEntry(dir, term);
      if (colon == std::string_view::npos) return;
      list.remove_prefix(colon + 1);
    }
  };
  if (terminfo != nullptr && *terminfo) search(terminfo, true);
  if (entry.empty() && home != nullptr && *home) search(std::string(home) + "/.terminfo", true);
  if (entry.empty() && dirs != nullptr && *dirs) {
    search(dirs, false);
    // An empty member of the list stands for the system's places.
    if (entry.empty() && (*dirs == ':' || std::strstr(dirs, "::") != nullptr || dirs[std::strlen(dirs) - 1] == ':'))
      search(kSystem, false);
  }
  if (entry.empty()) search(kSystem, false);
  if (!entry.empty()) return ParseTerminfo(entry);
  if (IsKnownEmulator(term)) {
    TerminalTraits t;
    t.colors = 256;
    t.back_color_erase = true;
    t.cursor_shape = true;
    return t;
  }
  return std::nullopt;
}

}  // namespace scv::platform
