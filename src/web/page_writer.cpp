/*
 * Turns the bytes of an executable text file into one self-contained HTML page. A caller can first
 * collect tune names with MusicNames, look up their files with FindTunes and put the result into
 * PageInput. MakePage then verifies the file, has CarriedBytes join the documents and the tunes,
 * and writes them in base64 beside a JSON block that tells the page's script how to read them.
 * Text taken from the file or its name passes through an encoder that suits its place: HtmlText
 * for markup, JsonBytes for the JSON block, Base64 for the data.
 */
#include "web/page_writer.h"

#include <algorithm>
#include <memory>

#include "core/crc32.h"
#include "core/exe_layout.h"
#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "core/text_lines.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/file_names.h"
#include "platform/little_endian.h"

namespace scv::web {

// Both are appended up to their null byte and unescaped, so neither may contain the closing tag of
// the element it is put into.
extern const char kPageScript[];
extern const char kPageStyle[];

namespace {

// The limit in bytes for a tune's music, applied when its file is read and again when it is
// packed.
constexpr size_t kMaxMusic = 255;

// The name a "#P" line's music file is known by, as the player reduces it.
std::string BareName(std::string_view text) {
  // The directory goes first, so that a dot in it is not taken for the extension's:
  // "../songs/Other.mus" becomes "Other.mus", then "Other". A dot in first place is kept, so
  // ".mus" stays whole.
  const size_t slash = text.find_last_of("/\\");
  std::string base(slash == std::string_view::npos ? text : text.substr(slash + 1));
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

std::string Base64(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 + 1);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, cut into four digits of six bits: "Man" gives "TWFu".
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left over gives two digits and "==", two give three digits and "=". "M" (4D hex)
  // becomes 4D0000, whose top digits are 19 and 16: "TQ==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += two ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A JSON string of code page 437 bytes, each as the character of its own value, in ASCII alone: the
// script reads them back as the bytes. Nothing in it can end the script element that holds it.
std::string JsonBytes(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 32 && b < 127 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') {
      out += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", b);
      out += code;
    }
  }
  return out + "\"";
}

// The 256 glyphs of the code page, as JSON \u escapes.
std::string JsonGlyphs() {
  std::string out = "\"";
  // The characters of this code page all lie below U+10000, so a single four-digit escape holds
  // each.
  for (const char32_t g : platform::kCp437ToUnicode) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(g));
    out += code;
  }
  return out + "\"";
}

// Escapes after the conversion to UTF-8; the bytes of a longer sequence are all 80 hex or above
// and cannot be mistaken for markup. Quotes are escaped because the result also goes into an
// attribute.
std::string HtmlText(std::string_view cp437) {
  std::string out;
  for (const char c : platform::Cp437ToUtf8(cp437)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> MusicNames(std::span<const uint8_t> exe) {
  std::vector<std::string> names;
  const std::optional<core::ExeTextShape> shape = core::IdentifyExeText(exe);
  if (!shape || !shape->hypertext) return names;
  const size_t s = shape->own_image_length;
  // The database's file offset is a 32-bit value one byte into the documents' header, hence the
  // five bytes. The trailer's size is checked here because it is subtracted below.
  if (s + 5 > exe.size() || exe.size() < core::kTrailerSize) return names;
  const int64_t start = platform::GetU32(exe.data() + s + 1);
  // Sums are made in 64 bits, so that large offsets from the file cannot wrap round and pass the
  // range checks.
  const int64_t end = static_cast<int64_t>(exe.size()) - core::kTrailerSize;
  if (start < 0 || start + core::kHyperTextHeaderSize > end) return names;
  const core::HyperTextHeader header = core::DecodeHyperTextHeader(exe.data() + start);
  const int64_t count = header.entry_count;
  const int64_t index = start + header.index_offset;
  if (count < 0 || count > core::kMaxHyperTextEntries || header.index_offset < 0 ||
      index + count * core::kEntryRecordSize > end)
    return names;
  auto lines = std::make_unique<core::EntryLines>();
  for (int64_t k = 0; k < count; ++k) {
    const core::EntryRecord r = core::DecodeEntryRecord(exe.data() + index + k * core::kEntryRecordSize);
    // Block offsets count from the start of the database. An entry that does not fit is skipped
    // and the rest are still read.
    if (r.offset < 0 || r.length > core::kMaxEntryBlock || start + r.offset + r.length > end) continue;
    const int n = core::ExpandLines(exe.data() + start + r.offset, r.length, header.table, *lines, core::kEntrySlots);
    for (int i = 1; i <= std::min<int>(n, r.line_count); ++i) {
      const std::string_view line = lines->Line(i);
      // The first character is not looked at: "#P" must stand at positions 1 and 2, and the name
      // begins at 3. One more character before the "#" makes it no command.
      if (line.size() < 3 || line[1] != '#' || line[2] != 'P') continue;
      const std::string name = platform::AsciiUpper(BareName(line.substr(3)));
      // Capitals are made before the comparison, so "tune" and "TUNE.mus" count as one name.
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

std::vector<CarriedTune> FindTunes(const std::vector<std::string>& names, const std::string& directory) {
  std::vector<CarriedTune> tunes;
  for (const std::string& name : names) {
    // An empty directory adds no slash, as "/TUNE.MUS" would be looked for in the root.
    const std::string path = platform::ResolveName((directory.empty() ? "" : directory + "/") + name + ".MUS");
    if (!platform::FileExists(path)) continue;
    std::string first;
    core::TextLineReader(path).Next(first, kMaxMusic);
    tunes.push_back({name, first});
  }
  return tunes;
}

// The file must be at least as long as its image and trailer together, or the range copied first
// is invalid; MakePage verifies the file before it calls this.
std::vector<uint8_t> CarriedBytes(const PageInput& input, uint32_t own_image_length) {
  std::vector<uint8_t> out(input.exe.begin() + own_image_length, input.exe.end() - core::kTrailerSize);
  for (const CarriedTune& tune : input.tunes) {
    // The length has to fit in its single byte. The tune TUNE with music "cde" is packed as 4,
    // "TUNE", 3, 0, "cde".
    const std::string name = tune.name.substr(0, 255);
    const std::string music = tune.music.substr(0, kMaxMusic);
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    uint8_t length[2];
    platform::PutU16(length, static_cast<uint16_t>(music.size()));
    out.insert(out.end(), length, length + 2);
    out.insert(out.end(), music.begin(), music.end());
  }
  return out;
}

std::optional<std::string> MakePage(const PageInput& input, std::string* error) {
  const core::FileVerdict verdict = core::VerifyBytes(input.exe);
  auto refuse = [error](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  // A file of another kind may come without a stated problem, so a general reason stands in. A
  // file of the right kind is still refused if it has a problem.
  if (verdict.kind != core::FileKind::kExecutableText)
    return refuse(verdict.problem.empty() ? "it is not an executable text file" : verdict.problem);
  if (!verdict.problem.empty()) return refuse(verdict.problem);
  const std::optional<core::ExeTextShape> shape = core::IdentifyExeText(input.exe);
  if (!shape) return refuse("it is not an executable text file");

  const std::vector<uint8_t> carried = CarriedBytes(input, shape->own_image_length);
  const uint32_t check = core::Crc32(0, carried.data(), carried.size());
  // The length of the documents' part within the carried bytes, and so the place where the tunes
  // begin.
  const size_t documents = input.exe.size() - core::kTrailerSize - shape->own_image_length;

  std::string page;
  page.reserve(carried.size() * 4 / 3 + 65536);
  page += "<!DOCTYPE html>\n<html lang=\"en\" class=\"noprint\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The page asks for nothing from anywhere: no request can leave it, whatever a guide holds.
  page +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
      "style-src 'unsafe-inline'\">\n";
  page += "<title>" + HtmlText(input.name) + "</title>\n<style>\n";
  page += kPageStyle;
  page += "</style>\n<script>\n";
  // The script stands ahead of the body, so the elements below do not exist yet when it first
  // runs.
  page += kPageScript;
  page += "</script>\n</head>\n<body>\n";
  page += "<div id=\"scv-screen\" role=\"document\" aria-label=\"" + HtmlText(input.name) + "\"></div>\n";
  page += "<div id=\"scv-live\" class=\"sr\" role=\"status\" aria-live=\"polite\"></div>\n";
  page += "<div id=\"scv-print\"></div>\n";
  // "base" is the length of the image left out: what was at file offset p is at p - base in the
  // data. The name goes through JsonBytes because HTML entities are not decoded inside a script
  // element.
  page += "<script type=\"application/json\" id=\"scv-config\">{\"name\":" + JsonBytes(input.name) +
          ",\"check\":" + std::to_string(check) + ",\"documents\":" + std::to_string(documents) +
          ",\"base\":" + std::to_string(shape->own_image_length) +
          ",\"hypertext\":" + (shape->hypertext ? "true" : "false") + ",\"glyphs\":" + JsonGlyphs() + "}</script>\n";
  page += "<script type=\"application/octet-stream\" id=\"scv-data\">";
  // No base64 digit is "<", so the data cannot end its element early.
  page += Base64(carried);
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace scv::web
