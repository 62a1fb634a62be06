#include "editor/text_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/utf8_text.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/replacing_file.h"

namespace scv::editor {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Each byte as a UTF-8 text writes it.
const std::array<std::string, 256>& Utf8Forms() {
  static const std::array<std::string, 256> forms = [] {
    std::array<std::string, 256> f;
    for (int b = 0; b < 256; ++b)
      f[static_cast<size_t>(b)] = core::Cp437ToUtf8Text(std::string(1, static_cast<char>(b)));
    return f;
  }();
  return forms;
}

bool HasUtf8Name(const char* value) {
  std::string v = value;
  for (char& c : v) c = platform::AsciiUpper(c);
  return v.find("UTF-8") != std::string::npos || v.find("UTF8") != std::string::npos;
}

}  // namespace

bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value != nullptr && *value != 0) return HasUtf8Name(value);
  return false;
}

DecodedText DecodeTextFile(std::string_view bytes, bool utf8_locale) {
  DecodedText out;
  TextForm& form = out.form;
  if (const size_t cut = bytes.find(kCtrlZ); cut != std::string_view::npos) {
    form.tail = std::string(bytes.substr(cut));
    bytes = bytes.substr(0, cut);
  }
  const bool ascii =
      std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  form.utf8 = core::IsUtf8Text(bytes) || (ascii && utf8_locale);
  if (form.utf8 && bytes.starts_with(kByteOrderMark)) {
    form.byte_order_mark = true;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  // The line end most lines have is the text's; the others are kept aside.
  size_t crlf = 0, lf = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') ++(i > 0 && bytes[i - 1] == '\r' ? crlf : lf);
  form.crlf = crlf > lf || (crlf == lf && (crlf > 0 || !utf8_locale));
  const std::string_view line_end = form.crlf ? "\r\n" : "\n";

  std::string& text = out.text;
  text.reserve(bytes.size());
  int line = 1, column = 1;
  for (size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '\n' || (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] == '\n'))) {
      const std::string_view end = bytes.substr(i, c == '\r' && i + 1 < bytes.size() ? 2 : 1);
      if (end != line_end) out.kept.push_back({text.size(), 1, std::string(end)});
      text += '\n';
      i += end.size();
      ++line;
      column = 1;
      continue;
    }
    if (!form.utf8) {
      text += c;
      ++i;
      continue;
    }
    const platform::Utf8Char ch = platform::DecodeUtf8(bytes.substr(i));
    const size_t length = ch.length == 0 ? 1 : ch.length;
    const char32_t cp = ch.length == 0 ? static_cast<unsigned char>(c) : ch.code_point;
    const std::string_view stood = bytes.substr(i, length);
    std::string shown;
    if (cp < 0x80) {
      shown = std::string(1, static_cast<char>(cp));
    } else if (const auto byte = platform::UnicodeToCp437(cp)) {
      shown = std::string(1, static_cast<char>(*byte));
    } else if (const char* near = core::NearEquivalent(cp)) {
      shown = near;
    } else {
      shown = std::string(1, kNoFormStandIn);
      if (out.no_form++ == 0) {
        out.line = line;
        out.column = column;
      }
    }
    std::string written;
    for (char s : shown) written += Utf8Forms()[static_cast<unsigned char>(s)];
    if (written != stood) out.kept.push_back({text.size(), shown.size(), std::string(stood)});
    text += shown;
    i += length;
    ++column;
  }
  return out;
}

std::string EncodeTextFile(std::string_view text, const KeptList& kept, const TextForm& form) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + form.tail.size() + 3);
  if (form.utf8 && form.byte_order_mark) out += kByteOrderMark;
  const std::array<std::string, 256>& utf8 = Utf8Forms();
  size_t i = 0, k = 0;
  for (;;) {
    while (k < kept.size() && kept[k].pos < i) ++k;  // within a stretch already written
    if (k < kept.size() && kept[k].pos == i && kept[k].length <= text.size() - i) {
      out += kept[k].bytes;
      i += kept[k++].length;
      continue;
    }
    if (i >= text.size()) break;
    const char c = text[i++];
    if (c == '\n')
      out += form.crlf ? "\r\n" : "\n";
    else if (form.utf8)
      out += utf8[static_cast<unsigned char>(c)];
    else
      out += c;
  }
  out += form.tail;
  return out;
}

std::array<uint8_t, 256> FileBytes(const TextForm& form) {
  std::array<uint8_t, 256> bytes;
  for (int b = 0; b < 256; ++b)
    bytes[static_cast<size_t>(b)] =
        form.utf8 ? static_cast<uint8_t>(core::Utf8Length(static_cast<unsigned char>(b))) : uint8_t{1};
  bytes['\n'] = form.crlf ? 2 : 1;
  return bytes;
}

size_t FixedBytes(const TextForm& form) {
  return (form.utf8 && form.byte_order_mark ? kByteOrderMark.size() : 0) + form.tail.size();
}

TextFileRead ReadTextFile(const std::string& path, size_t limit, bool utf8_locale) {
  TextFileRead read;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    read.status = TextFileRead::Status::kCannotOpen;
    return read;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    read.status = TextFileRead::Status::kTooLarge;
    return read;
  }
  std::string bytes;
  try {
    platform::File file(path, platform::File::Mode::kRead);
    bytes.resize(limit + 1);  // one more than allowed: a file that grew meanwhile still shows as too large
    try {
      bytes.resize(file.Read(bytes.data(), bytes.size()));
    } catch (const platform::IoError&) {
      read.status = TextFileRead::Status::kError;
      return read;
    }
  } catch (const platform::IoError& e) {
    read.status = e.code() == 5 ? TextFileRead::Status::kDenied : TextFileRead::Status::kCannotOpen;
    return read;
  }
  if (bytes.size() > limit) {
    read.status = TextFileRead::Status::kTooLarge;
    return read;
  }
  read.decoded = DecodeTextFile(bytes, utf8_locale);
  read.status = TextFileRead::Status::kOk;
  return read;
}

void WriteTextFile(const std::string& path, std::string_view bytes) {
  platform::ReplacingFile out(path, platform::ReplacingFile::KeepOldFile{});
  out.file().Write(bytes.data(), bytes.size());
  out.Commit();
}

platform::EntryIdentity WriteTextFile(const std::string& path, std::string_view bytes,
                                      const platform::EntryIdentity& opened) {
  platform::ReplacingFile out(path, platform::KeepOldFile{}, opened);
  out.file().Write(bytes.data(), bytes.size());
  out.Commit();
  return out.identity();
}

std::string RescueFileName(const std::string& document, int n) {
  return document + ".sav" + (n > 1 ? std::to_string(n) : std::string());
}

namespace {

// The document's stand-in in the state folder: its whole path, so that two documents of one name in
// different directories keep apart; a path too long for a file name gives its last part alone.
std::string StateFolderDocument(const std::string& folder, const std::string& document) {
  std::string whole;
  try {
    whole = std::filesystem::absolute(document).lexically_normal().string();
  } catch (...) {
    whole = document;
  }
  std::replace(whole.begin(), whole.end(), '/', '%');
  if (whole.size() > 200) whole = whole.substr(whole.rfind('%') + 1);
  return folder + "/" + whole;
}

enum class Rescued { kWritten, kNoPlace, kFailed };

// Writes the rescue under the first free name of the run for `base`; kNoPlace when nothing could be
// made there (another place may do), kFailed when a file was begun and could not be finished.
Rescued WriteRescueRun(const std::string& base, int mode_bits, std::string_view bytes, std::string& written) {
  for (int n = 1; n <= kRescueFiles; ++n) {
    const std::string name = RescueFileName(base, n);
    if (platform::EntryExists(name)) continue;
    std::optional<platform::IoError> failure;
    platform::ReplacingFile out(name, mode_bits, failure);
    if (failure) {
      if (failure->code() == 80) continue;  // taken meanwhile: the next name
      return Rescued::kNoPlace;
    }
    failure = out.file().TryWrite(bytes.data(), bytes.size());
    if (!failure) failure = out.TryCommitNew();
    if (!failure) {
      written = name;
      return Rescued::kWritten;
    }
    if (failure->code() != 80) return Rescued::kNoPlace;
  }
  return Rescued::kNoPlace;
}

}  // namespace

std::optional<std::string> WriteRescueFile(const std::string& document, std::string_view bytes) noexcept {
  try {
    // The text is the author's: no one the document's own bits keep out may read it here either.
    struct stat st;
    const bool there = ::stat(platform::DiskPath(document).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const int mode_bits = there ? static_cast<int>(st.st_mode & 0666) : 0666;
    std::string written;
    if (WriteRescueRun(document, mode_bits, bytes, written) == Rescued::kWritten) return written;
    // Beside the document nothing could be written (a directory the user may not write, a full disk):
    // the state folder, which only the user may read.
    const std::optional<std::string> folder = platform::StateDirectory();
    if (!folder) return std::nullopt;
    if (WriteRescueRun(StateFolderDocument(*folder, document), mode_bits & 0600, bytes, written) == Rescued::kWritten)
      return written;
  } catch (...) {
    // Out of memory: nothing written, and the program ends as it would have.
  }
  return std::nullopt;
}

std::optional<std::string> FindRescueFile(const std::string& document) {
  const std::optional<std::string> folder = platform::StateDirectoryPath();
  for (const std::string& base : {document, folder ? StateFolderDocument(*folder, document) : std::string()}) {
    if (base.empty()) continue;
    std::optional<std::string> found;
    for (int n = 1; n <= kRescueFiles && platform::FileExists(RescueFileName(base, n)); ++n)
      found = RescueFileName(base, n);
    if (found) return found;
  }
  return std::nullopt;
}

void SetFileHooks(EditorHooks& hooks, const TextForm& form) {
  // A link that leads nowhere is there too: writing the block creates what it names, so it is asked about.
  hooks.file_exists = [](const std::string& name) {
    std::error_code error;
    return platform::EntryExists(name) || std::filesystem::is_symlink(platform::DiskPath(name), error);
  };
  hooks.read_block = [utf8 = form.utf8](const std::string& name) {
    TextFileRead read = ReadTextFile(platform::ResolveName(name), kTextBufferSize, utf8);
    switch (read.status) {
      case TextFileRead::Status::kOk: break;
      case TextFileRead::Status::kCannotOpen:
        return BlockRead{
            platform::EntryExists(name) ? BlockRead::Status::kError : BlockRead::Status::kNotFound, {}, 0, 0, {}};
      case TextFileRead::Status::kTooLarge: return BlockRead{BlockRead::Status::kTooLarge, {}, 0, 0, {}};
      default: return BlockRead{BlockRead::Status::kError, {}, 0, 0, {}};
    }
    DecodedText& decoded = read.decoded;
    // A code page 437 text cannot hold what the PC set lacks; what it can hold is its own bytes, so
    // nothing is kept aside. A UTF-8 text keeps the block file's characters as they stood; its line
    // ends become the text's own.
    if (!utf8) {
      if (decoded.no_form > 0) return BlockRead{BlockRead::Status::kNoPcForm, {}, decoded.line, decoded.column, {}};
      decoded.kept.clear();
    } else {
      std::erase_if(decoded.kept, [&](const KeptAside& k) { return k.length == 1 && decoded.text[k.pos] == '\n'; });
    }
    return BlockRead{BlockRead::Status::kOk, std::move(decoded.text), 0, 0, std::move(decoded.kept)};
  };
  hooks.char_form = [utf8 = form.utf8](char32_t code_point) -> std::optional<CharForm> {
    // The character as a file of the text's form would have it, read the way a file is read.
    const std::string bytes = platform::EncodeUtf8(code_point);
    if (bytes.empty()) return std::nullopt;
    DecodedText decoded = DecodeTextFile(bytes, true);
    if (!utf8) {
      // Code page 437 holds what the set has, and a near equivalent; nothing else.
      if (decoded.no_form > 0) return std::nullopt;
      return CharForm{std::move(decoded.text), std::nullopt};
    }
    if (decoded.kept.empty()) return CharForm{std::move(decoded.text), std::nullopt};
    return CharForm{std::move(decoded.text), std::move(decoded.kept[0].bytes)};
  };
  TextForm block_form = form;
  block_form.tail.clear();
  hooks.write_block = [block_form](const std::string& name, std::string_view text, const KeptList& kept) {
    try {
      WriteTextFile(platform::ResolveName(name), EncodeTextFile(text, kept, block_form));
    } catch (const platform::IoError& e) {
      // Error 101 is a write that found no room; anything else kept the file from being made.
      return e.code() == 101 ? BlockWrite::kDiskFull : BlockWrite::kCannotCreate;
    }
    return BlockWrite::kOk;
  };
}

}  // namespace scv::editor
