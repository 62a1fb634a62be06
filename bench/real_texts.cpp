/*
 * Collects texts by walking three directory trees in turn and passing each candidate path through
 * one filter. The filter reads the file, turns away binary data, folds the rest into a document
 * and keeps it if it is long enough and its folded contents are new. Since each tree's paths are
 * sorted and the result grows in that order, a text found early wins over a later duplicate. Once
 * enough are kept, the remaining paths are passed over unread.
 */
#include "real_texts.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unordered_set>

namespace scv::bench {

namespace {

namespace fs = std::filesystem;

constexpr size_t kColumns = 80;
constexpr int kMaxLines = 790;

std::string ReadPlain(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadGzip(const fs::path& path) {
  std::string out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[16384];
  // Unpacking stops at about 4 MB, so a longer file is cut, not refused. A read error also ends
  // the loop and keeps what came before it.
  for (int n; (n = gzread(f, buf, sizeof buf)) > 0 && out.size() < (4u << 20);) out.append(buf, static_cast<size_t>(n));
  gzclose(f);
  return out;
}

// The text as a document: lines folded at 80 columns, at most 790 of them.
RealText Fold(const std::string& raw, const std::string& source) {
  RealText t;
  t.source = source;
  std::string line;
  auto end_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    t.text += line + "\r\n";
    ++t.lines;
    line.clear();
  };
  for (size_t i = 0; i < raw.size() && t.lines < kMaxLines; ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == '\n') {
      end_line();
      continue;
    }
    if (c == '\r') continue;
    if (c == '\t') {
      // At least one space, then on to the next multiple of 8: a tab at length 3 fills to 8, one
      // at 8 fills to 16.
      do line += ' ';
      while (line.size() % 8 != 0 && line.size() < kColumns);
    } else {
      line += c < 32 || c == 127 ? ' ' : c > 127 ? '?' : static_cast<char>(c);
    }
    // A run of 200 characters without a newline becomes lines of 80, 80 and 40.
    if (line.size() >= kColumns) end_line();
  }
  if (!line.empty() && t.lines < kMaxLines) end_line();
  return t;
}

// A directory that cannot be opened gives an empty list. Sorting is needed because directory
// iteration has no fixed order.
std::vector<fs::path> FilesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Text, not a program or a picture: no NUL among its first bytes.
bool LooksLikeText(const std::string& raw) {
  // With no NUL, find gives npos, which exceeds any bound; a NUL at offset 4096 or later is let
  // through.
  return !raw.empty() && raw.find('\0') >= std::min<size_t>(raw.size(), 4096);
}

}  // namespace

std::vector<RealText> RealTexts(size_t count, int min_lines) {
  std::vector<RealText> out;
  std::unordered_set<size_t> seen;
  auto take = [&](const fs::path& path, bool examples) {
    if (out.size() >= count) return;
    const bool gz = path.extension() == ".gz";
    std::error_code ec;
    // If the size cannot be read, file_size returns the largest value, so the file is skipped here
    // too.
    if (!gz && fs::file_size(path, ec) > (4u << 20)) return;
    const std::string raw = gz ? ReadGzip(path) : ReadPlain(path);
    if (!LooksLikeText(raw)) return;
    RealText t = Fold(raw, path.string());
    if (t.lines < (examples ? 1 : min_lines)) return;
    // The hash is of the folded text, so files that differ only in trailing spaces count as one.
    if (!seen.insert(std::hash<std::string>()(t.text)).second) return;  // the same contents again
    out.push_back(std::move(t));
  };
  for (const fs::path& p : FilesUnder(fs::path(SCV_SOURCE_DIR) / "examples"))
    if (p.extension() == ".txt") take(p, true);
  for (const fs::path& p : FilesUnder("/usr/share/common-licenses")) take(p, false);
  for (const fs::path& p : FilesUnder("/usr/share/doc")) {
    const std::string name = p.filename().string();
    if (name == "copyright" || name.rfind("changelog", 0) == 0 || name.rfind("NEWS", 0) == 0 ||
        name.rfind("README", 0) == 0 || p.extension() == ".txt" || p.extension() == ".gz")
      take(p, false);
  }
  return out;
}

}  // namespace scv::bench
