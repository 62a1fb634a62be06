// The developer's inspector: what an executable text file or a HyperText database holds, one
// `key: value` field a line, stable for scripts.
//
//   scvdump FILE                 header, documents, HyperText header and index, integrity
//   scvdump FILE --text N        document N expanded, one line of text per line
//   scvdump FILE --entry K       HyperText entry K decoded (a .HYP file or an executable's block)
//   scvdump FILE --plain|--hypertext   read the executable as that viewer variant (default: guessed)
//   scvdump --help | -h          the usage, on standard output
//
// Text is printed as stored (code page 437), except that every control character in it is written out
// (\n, \xNN): what a file holds can neither drive the terminal nor forge a field. Exit code 0, 1 when
// the file is not what it should be, 2 on a usage or I/O error.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"
#include "platform/terminal_text.h"

namespace {

using namespace scv;

using platform::EscapedForTerminal;

// Every byte of a file that is printed goes through here.
void Print(std::FILE* to, std::string_view from_file) {
  const std::string safe = EscapedForTerminal(from_file);
  std::fwrite(safe.data(), 1, safe.size(), to);
}

void Field(const std::string& key, const std::string& value) {
  std::fwrite(key.data(), 1, key.size(), stdout);
  std::fputs(": ", stdout);
  Print(stdout, value);
  std::fputc('\n', stdout);
}
void Field(const std::string& key, long long value) {
  Field(key, std::to_string(value));
}

// The codes as decimal numbers with one space between them. std::to_string widens each byte to
// int, so a code of 65 prints as "65" and not as the letter A.
std::string Table(const core::CodeTable& table) {
  std::string s;
  for (uint8_t c : table) s += (s.empty() ? "" : " ") + std::to_string(c);
  return s;
}

void PrintLine(std::string_view line) {
  Print(stdout, line);
  std::fputc('\n', stdout);
}

// "scvdump: " and a message that may carry a file's name or bytes, on the error output.
void Complain(const std::string& message) {
  std::fputs("scvdump: ", stderr);
  Print(stderr, message);
  std::fputc('\n', stderr);
}

// Tells the two kinds of file apart by their first four bytes, whatever the name's extension. A
// file shorter than that counts as no database and is not read at all. The read moves the file
// position.
bool IsDatabase(platform::File& file) {
  if (file.Size() < 4) return false;
  uint8_t sig[4];
  file.Seek(0);
  file.ReadExact(sig, 4);
  return std::equal(core::kHyperTextSignature.begin(), core::kHyperTextSignature.end(), sig);
}

// Shared by both kinds of file: a database passes an empty prefix, an executable "hypertext.", so
// the second record's button appears as "entry.2.button" or "hypertext.entry.2.button". Records
// are numbered from 1, the same number that --entry takes.
void PrintIndex(const std::string& prefix, const core::EntryIndex& index) {
  const auto& h = index.header;
  Field(prefix + "entry_count", h.entry_count);
  Field(prefix + "index_offset", h.index_offset);
  Field(prefix + "code_table", Table(h.table));
  Field(prefix + "text_color", h.text_color);
  Field(prefix + "background_color", h.background_color);
  for (size_t i = 0; i < index.records.size(); ++i) {
    const auto& r = index.records[i];
    const std::string e = prefix + "entry." + std::to_string(i + 1) + ".";
    Field(e + "button", r.button);
    Field(e + "offset", r.offset);
    Field(e + "length", r.length);
    Field(e + "line_count", r.line_count);
    Field(e + "width", r.width);
  }
}

int PrintEntry(platform::File& file, const core::EntryIndex& index, int k) {
  if (k < 1 || k > static_cast<int>(index.records.size())) {
    Complain("there is no entry " + std::to_string(k) + " (the index holds " + std::to_string(index.records.size()) +
             ")");
    return 1;
  }
  auto lines = std::make_unique<core::EntryLines>();
  const int n = core::ReadEntryText(file, index, k, *lines);
  for (int i = 1; i <= n; ++i) PrintLine(lines->Line(i));
  return 0;
}

// Zero in text or entry means the option was not given. That works because Number refuses anything
// below 1, so a user can never ask for item 0.
struct Options {
  std::string path;
  int text = 0;
  int entry = 0;
  int variant = -1;  // -1 guess, 0 plain, 1 HyperText
};

int InspectDatabase(platform::File& file, const Options& o) {
  std::string why;
  auto index = core::ReadEntryIndex(o.path, [&](const std::string& m) { why = m; });
  if (!index) {
    Complain(why);
    return 1;
  }
  if (o.entry) return PrintEntry(file, *index, o.entry);
  Field("file", o.path);
  Field("kind", "hypertext database");
  Field("size", file.Size());
  PrintIndex("", *index);
  return 0;
}

int InspectExe(platform::File& file, const Options& o) {
  // The file does not say which viewer it carries; the header does, by where each variant puts the
  // first document or the document table.
  std::string error;
  const auto shape = core::IdentifyExeText(file, &error);
  if (!shape) {
    Complain(o.path + ": not an executable text file: " + error);
    return 1;
  }
  const uint32_t image_length = shape->own_image_length;
  const bool hyper = o.variant >= 0 ? o.variant == 1 : shape->hypertext;
  std::optional<core::ExeTextContents> contents = core::ReadExeText(file, image_length, hyper, &error);
  if (!contents) {
    Complain(o.path + ": " + error);
    return 1;
  }

  std::optional<core::EntryIndex> index;
  std::string block_error;
  if (hyper) index = core::ReadHyperTextBlock(file, contents->hypertext_offset, file.Size() - 5, &block_error);

  if (o.text) {
    if (o.text < 1 || o.text > contents->doc_count) {
      Complain("there is no document " + std::to_string(o.text) + " (the file holds " +
               std::to_string(contents->doc_count) + ")");
      return 1;
    }
    const auto& doc = contents->docs[static_cast<size_t>(o.text - 1)];
    auto stream = core::ReadDocumentStream(file, doc);
    if (!stream) {
      Complain("document " + std::to_string(o.text) + " lies outside the file");
      return 1;
    }
    auto lines = std::make_unique<core::LineBuffer>();
    const int n = core::ExpandLines(stream->data(), stream->size(), doc.table, *lines);
    for (int i = 1; i <= n; ++i) PrintLine(lines->Line(i));
    return 0;
  }
  if (o.entry) {
    if (!index) {
      Complain("no readable HyperText block" + (block_error.empty() ? "" : ": " + block_error));
      return 1;
    }
    return PrintEntry(file, *index, o.entry);
  }

  Field("file", o.path);
  Field("kind", "executable text file");
  Field("size", file.Size());
  Field("own_image_length", image_length);
  Field("variant", hyper ? "hypertext" : "plain");
  Field("doc_count", contents->doc_count);
  if (hyper) Field("hypertext_offset", contents->hypertext_offset);
  if (contents->doc_count >= 2) {
    const auto& m = contents->menu;
    Field("doc_table_offset", contents->doc_table_offset);
    Field("menu.title", m.title);
    Field("menu.title_color", m.title_color);
    Field("menu.title_background", m.title_background);
    Field("menu.fill_color", m.fill_color);
    Field("menu.fill_background", m.fill_background);
    Field("menu.fill_char", m.fill_char);
  }
  for (size_t i = 0; i < contents->docs.size(); ++i) {
    const auto& d = contents->docs[i];
    const std::string p = "doc." + std::to_string(i + 1) + ".";
    Field(p + "menu_pick", d.menu_pick);
    Field(p + "code_table", Table(d.table));
    Field(p + "offset", d.offset);
    Field(p + "length", d.length);
    Field(p + "print_flag", d.print_flag);
    Field(p + "text_color", d.colors.text);
    Field(p + "background_color", d.colors.background);
    Field(p + "bar_text_color", d.colors.bar_text);
    Field(p + "bar_background_color", d.colors.bar_background);
  }
  if (hyper) {
    if (index) {
      PrintIndex("hypertext.", *index);
    } else {
      Field("hypertext.error", block_error);
    }
  }
  const bool intact = core::CheckIntegrity(file);
  Field("integrity", intact ? "ok" : "mismatch");
  return intact ? 0 : 1;
}

// Takes a whole decimal number from 1 to 100000 and leaves `out` alone otherwise. "12x" fails
// because strtol stops at the x, an empty string fails on its first character, and a number too
// large for long fails because strtol then returns the largest long, far above the limit.
bool Number(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 1 || v > 100000) return false;
  out = static_cast<int>(v);
  return true;
}

constexpr char kUsage[] = "usage: scvdump FILE [--text N | --entry K] [--plain | --hypertext]\n";

// For wrong arguments: standard error and exit code 2, whereas Help writes to standard output and
// returns 0.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\nPrints what an executable text file or a HyperText database (.HYP) holds, one\n"
      "\"key: value\" field a line: the header, the documents, the HyperText header and\n"
      "index, the integrity check. Text is printed as stored, in code page 437, with\n"
      "its control characters written out: a line break as \\n, the others as \\xNN.\n\n"
      "Options:\n"
      "  --text N       document N expanded, one line of text per line\n"
      "  --entry K      HyperText entry K decoded (a .HYP file or an executable's\n"
      "                 block)\n"
      "  --plain        read the executable as a PlainViewer file\n"
      "  --hypertext    read the executable as a HyperTextViewer file (default:\n"
      "                 guessed)\n"
      "  -h, --help     print this text and end\n\n"
      "Exit codes:\n"
      "  0  the file was read and described\n"
      "  1  the file is not what it should be\n"
      "  2  a usage or input/output error\n",
      stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return Help();
    if (a == "--text" && i + 1 < argc) {
      if (!Number(argv[++i], o.text)) return Usage();
    } else if (a == "--entry" && i + 1 < argc) {
      if (!Number(argv[++i], o.entry)) return Usage();
    } else if (a == "--plain") {
      o.variant = 0;
    } else if (a == "--hypertext") {
      o.variant = 1;
    } else if (a.starts_with("--") || !o.path.empty()) {
      return Usage();
    } else {
      o.path = a;
    }
  }
  if (o.path.empty() || (o.text && o.entry)) return Usage();
  try {
    // The name comes from the command line, in the file system's encoding.
    platform::File file(platform::NameFromDisk(o.path), platform::File::Mode::kRead);
    return IsDatabase(file) ? InspectDatabase(file, o) : InspectExe(file, o);
  } catch (const platform::IoError& e) {
    Complain(std::string(e.what()) + " (error " + std::to_string(e.code()) + ")");
    return 2;
  }
}
