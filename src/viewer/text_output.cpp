/*
 * Writes the documents of the own file as plain text in the reader's character set, without using
 * the screen. RunTextOutput picks the encoder and arranges how an I/O error ends the run;
 * WriteDocumentsAsText then checks the file, reads its header, and expands, encodes and writes one
 * document after another. Text goes to one stream and messages to another, so redirected output
 * holds nothing but the documents.
 */
#include "viewer/text_output.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "dialogs/dialogs.h"
#include "platform/cp437.h"
#include "platform/exit_codes.h"
#include "platform/files.h"
#include "viewer/printing.h"
#include "viewer/startup.h"

namespace scv::viewer {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // what iconv_open gives on failure

bool IsUtf8OrAscii(const char* charset) {
  // The C locale's set is ASCII, which names no form for the PC's other characters: UTF-8 is what a Linux
  // reader's tools then take best.
  return charset == nullptr || std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "ANSI_X3.4-1968") == 0;
}

// The file's own name, as the reader typed it to start it.
const char* FileName(const std::string& own_path) {
  // The result points into own_path and is valid only as long as that string is.
  const size_t slash = own_path.rfind('/');
  return own_path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

void Say(std::FILE* err, const char* text) {
  std::fprintf(err, "%s\n", text);
}

}  // namespace

// setlocale has to run before nl_langinfo, which would otherwise describe the C locale. If the
// environment names a locale that cannot be set, the null charset selects UTF-8.
TextEncoder::TextEncoder() : TextEncoder(setlocale(LC_CTYPE, "") ? nl_langinfo(CODESET) : nullptr) {}

TextEncoder::TextEncoder(const char* charset) {
  if (IsUtf8OrAscii(charset)) return;
  char target[64];
  std::snprintf(target, sizeof target, "%s//TRANSLIT", charset);
  const iconv_t converter = iconv_open(target, "UTF-8");
  if (converter != kNoConverter) converter_ = converter;
}

TextEncoder::~TextEncoder() {
  if (converter_ != nullptr) iconv_close(static_cast<iconv_t>(converter_));
}

std::string TextEncoder::Encode(std::string_view cp437) const {
  std::string utf8 = platform::Cp437ToUtf8(cp437);
  if (converter_ == nullptr) return utf8;
  const iconv_t converter = static_cast<iconv_t>(converter_);
  // Returns the converter to its initial state, since the same one serves call after call.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char* in = utf8.data();
  size_t in_left = utf8.size();
  char buffer[256];
  while (in_left > 0) {
    char* to = buffer;
    size_t to_left = sizeof buffer;
    const size_t done = iconv(converter, &in, &in_left, &to, &to_left);
    out.append(buffer, static_cast<size_t>(to - buffer));
    // E2BIG only means that the 256-byte buffer is full: iconv has moved in and in_left past what
    // it converted, so the next round goes on from there.
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // A character the set has no form for, even a near one: a "?" in its place.
    out += '?';
    // Steps over the whole UTF-8 character, its first byte and the continuation bytes 10xxxxxx. A
    // double box corner, E2 95 94, thus becomes one "?" and not three, and the loop is sure to
    // move on.
    do {
      ++in;
      --in_left;
    } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
  }
  return out;
}

// Accepts 1 to 999 in plain digits: "007" gives 7, while "0", "+5" and "1000" give nothing. The
// limit of three characters also keeps value from overflowing.
std::optional<int> ParseDocumentNumber(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return std::nullopt;
  return value;
}

int WriteDocumentsAsText(const std::string& own_path, core::IntegrityCheck& integrity, const TextRequest& request,
                         const TextEncoder& encoder, std::FILE* out, std::FILE* err) {
  // The messages are formatted by the C library: the viewer is every reader's download.
  const char* file_name = FileName(own_path);
  if (!integrity.Passed()) {
    std::fprintf(err, "%s has failed the self-verification test!!\n", ProgramBaseName(own_path).c_str());
    return platform::kExitIntegrityFailed;
  }
  platform::File own = integrity.TakeFile();
  if (!own.is_open()) own = platform::File(own_path, platform::File::Mode::kRead);
  const std::optional<core::ExeTextContents> contents =
      core::ReadExeText(own, request.own_image_length, request.variant == Variant::kHyperText);
  if (!contents || contents->docs.empty()) {
    Say(err, kDamagedFile);
    return platform::kExitDamagedFile;
  }
  const int count = static_cast<int>(contents->docs.size());
  if (request.only > count) {
    if (count == 1)
      std::fprintf(err, "%s has no document %d: it holds one document.\n", file_name, request.only);
    else
      std::fprintf(err, "%s has no document %d: it holds %d documents, 1 to %d.\n", file_name, request.only, count,
                   count);
    return platform::kExitAbnormal;
  }
  // With five documents, only = 3 gives the range 3 to 3 and only = 0 gives 1 to 5.
  const int first = request.only > 0 ? request.only : 1;
  const int last = request.only > 0 ? request.only : count;
  const bool headed = request.only == 0 && count > 1;
  int exit_code = platform::kExitDone;
  bool written = false, failed = false;
  auto lines = std::make_unique<core::LineBuffer>();
  for (int d = first; d <= last; ++d) {
    const core::DocEntry& entry = contents->docs[static_cast<size_t>(d - 1)];
    const std::string pick = encoder.Encode(entry.menu_pick);
    // A document that may not be copied is left out, and the others are still written; the exit
    // code tells of it at the end.
    if (entry.print_flag != 1) {
      std::fprintf(err, "The author of %s has not allowed copying.\n", count > 1 ? pick.c_str() : file_name);
      exit_code = platform::kExitAbnormal;
      continue;
    }
    const std::optional<std::vector<uint8_t>> stream = core::ReadDocumentStream(own, entry);
    if (!stream) {
      Say(err, kDamagedFile);
      return platform::kExitDamagedFile;
    }
    const int line_count = core::ExpandLines(stream->data(), stream->size(), entry.table, *lines);
    // The blank line separates documents, so it depends on whether one has been written and not on
    // d: if the first is left out, the output does not start with an empty line.
    if (headed) std::fprintf(out, written ? "\n%s\n" : "%s\n", pick.c_str());
    for (int n = 1; n <= line_count; ++n) {
      const std::string line = encoder.Encode(OutputLine(request.variant, lines->Line(n))) + '\n';
      if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) failed = true;
    }
    written = true;
  }
  // Text may still sit in the stream's buffer, so a full disk can show up only at this flush. A
  // failed write takes precedence over the exit code gathered so far.
  if (std::fflush(out) != 0 || failed) {
    std::fprintf(err, "%s: the text was not written: %s\n", file_name, std::strerror(errno));
    return platform::kExitAbnormal;
  }
  return exit_code;
}

namespace {

const char* g_program = "";  // the file's name, for the one line an ending writes

[[maybe_unused]] int ReportEnding(const platform::Ending& ending) {
  std::fprintf(stderr, "%s: %s\n", g_program, dialogs::ErrorText(ending.code).c_str());
  return platform::kExitAbnormal;
}

#if !__cpp_exceptions
// Without exceptions the stack cannot be unwound to RunTextOutput, so the process ends in the
// handler; std::exit still flushes the open C streams.
[[noreturn]] void EndHere(const platform::Ending& ending) {
  std::exit(ReportEnding(ending));
}
#endif

}  // namespace

int RunTextOutput(const std::string& own_path, core::IntegrityCheck& integrity, const TextRequest& request) {
  // Set before the work starts, because ReportEnding receives only the ending and has to find the
  // name here.
  g_program = FileName(own_path);
  const TextEncoder encoder;
#if __cpp_exceptions
  try {
    return WriteDocumentsAsText(own_path, integrity, request, encoder, stdout, stderr);
  } catch (const platform::IoError& e) {
    return ReportEnding(platform::Ending(e));
  }
#else
  platform::SetEndingHandler(EndHere);
  return WriteDocumentsAsText(own_path, integrity, request, encoder, stdout, stderr);
#endif
}

}  // namespace scv::viewer
