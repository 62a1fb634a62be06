#include "editor/text_file.h"

#include <sys/stat.h>

#include "core/utf8_text.h"
#include "platform/files.h"
#include "platform/io_error.h"

namespace scv::editor {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string SplitLines(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] == '\n')) {
      text += '\n';
      if (i + 1 < bytes.size()) ++i;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

DecodedText DecodeTextFile(std::string_view bytes, const std::string& name) {
  DecodedText out;
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  if (!core::IsUtf8Text(bytes)) {
    out.text = SplitLines(bytes);
    return out;
  }
  const core::Utf8Conversion conversion = core::Utf8ToCp437(bytes);
  out.form = {true, conversion.byte_order_mark};
  if (!conversion.ok) {
    out.ok = false;
    out.message = core::Utf8ConversionMessage(name, conversion);
    out.line = conversion.line;
    out.column = conversion.column;
    return out;
  }
  out.text = SplitLines(conversion.text);
  return out;
}

std::string EncodeTextFile(std::string_view text, const TextForm& form) {
  const std::string dos = Editor::WithDosLineEnds(text);
  if (!form.utf8) return dos;
  return (form.byte_order_mark ? std::string(kByteOrderMark) : std::string()) + core::Cp437ToUtf8Text(dos);
}

std::array<uint8_t, 256> FileBytes(const TextForm& form) {
  std::array<uint8_t, 256> bytes;
  for (int b = 0; b < 256; ++b)
    bytes[static_cast<size_t>(b)] =
        form.utf8 ? static_cast<uint8_t>(core::Utf8Length(static_cast<unsigned char>(b))) : uint8_t{1};
  return bytes;
}

TextFileRead ReadTextFile(const std::string& path, size_t limit) {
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
  } catch (const platform::IoError&) {
    read.status = TextFileRead::Status::kCannotOpen;
    return read;
  }
  if (bytes.size() > limit) {
    read.status = TextFileRead::Status::kTooLarge;
    return read;
  }
  read.decoded = DecodeTextFile(bytes, path);
  read.status = read.decoded.ok ? TextFileRead::Status::kOk : TextFileRead::Status::kNoPcForm;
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

std::optional<std::string> WriteRescueFile(const std::string& document, std::string_view bytes) noexcept {
  try {
    // The text is the author's: no one the document's own bits keep out may read it here either.
    struct stat st;
    const bool there = ::stat(platform::DiskPath(document).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const int mode_bits = there ? static_cast<int>(st.st_mode & 0666) : 0666;
    for (int n = 1; n <= kRescueFiles; ++n) {
      const std::string name = RescueFileName(document, n);
      if (platform::EntryExists(name)) continue;
      std::optional<platform::IoError> failure;
      platform::ReplacingFile out(name, mode_bits, failure);
      if (!failure) failure = out.file().TryWrite(bytes.data(), bytes.size());
      if (!failure) failure = out.TryCommitNew();
      if (!failure) return name;
      if (failure->code() != 80) return std::nullopt;  // taken meanwhile: the next name; else no file at all
    }
  } catch (...) {
    // Out of memory: nothing written, and the program ends as it would have.
  }
  return std::nullopt;
}

std::optional<std::string> FindRescueFile(const std::string& document) {
  std::optional<std::string> found;
  for (int n = 1; n <= kRescueFiles && platform::FileExists(RescueFileName(document, n)); ++n)
    found = RescueFileName(document, n);
  return found;
}

void SetFileHooks(EditorHooks& hooks, const TextForm& form) {
  hooks.file_exists = [](const std::string& name) { return platform::EntryExists(name); };
  hooks.read_block = [](const std::string& name) {
    const TextFileRead read = ReadTextFile(platform::ResolveName(name), kTextBufferSize);
    switch (read.status) {
      case TextFileRead::Status::kOk: return BlockRead{BlockRead::Status::kOk, read.decoded.text};
      case TextFileRead::Status::kCannotOpen:
        return BlockRead{platform::EntryExists(name) ? BlockRead::Status::kError : BlockRead::Status::kNotFound, {}};
      case TextFileRead::Status::kTooLarge: return BlockRead{BlockRead::Status::kTooLarge, {}};
      case TextFileRead::Status::kNoPcForm:
        return BlockRead{BlockRead::Status::kNoPcForm, {}, read.decoded.line, read.decoded.column};
      default: return BlockRead{BlockRead::Status::kError, {}};
    }
  };
  hooks.write_block = [form](const std::string& name, std::string_view text) {
    try {
      WriteTextFile(platform::ResolveName(name), EncodeTextFile(text, form));
    } catch (const platform::IoError& e) {
      // Error 101 is a write that found no room; anything else kept the file from being made.
      return e.code() == 101 ? BlockWrite::kDiskFull : BlockWrite::kCannotCreate;
    }
    return BlockWrite::kOk;
  };
}

}  // namespace scv::editor
