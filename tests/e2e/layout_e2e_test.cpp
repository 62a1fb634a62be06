// Executable text files written through the compilers' writer with the viewer images the built scv
// really carries, found through the figures sealed into scv, and read back byte by byte and with
// scvdump. The unit tests use toy images; this is where a sealing or copying fault would show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compile/file_list.h"
#include "compile/viewer_images.h"
#include "compile/write_exe.h"
#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/sealed_value.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::e2e {
namespace {

using testkit::ReadFileBytes;
using testkit::ScratchDir;
using Bytes = std::vector<uint8_t>;

const std::string kBin = SCV_BIN_DIR;
const std::string kScv = kBin + "/scv";
const std::string kInspect = kBin + "/scvdump";

// Reads four bytes as a little-endian number: 10 02 00 00 gives 0x210, or 528. There is no bounds
// check, so the caller must know that `at` + 4 is within the buffer. The top byte is widened to
// unsigned before its shift, because a byte of 0x80 or more shifted by 24 would not fit the int it
// is promoted to.
uint32_t U32At(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The value sealed behind `marker`: scv's own image comes first in its file, so the first occurrence
// is the slot that scv reads at run time.
std::optional<uint32_t> SealedFigure(const Bytes& program, const char (&marker)[platform::kSealMarkerSize]) {
  const size_t n = platform::kSealMarkerSize;
  // The bound keeps the four bytes behind a marker inside the buffer, as U32At needs. It is
  // written as a sum because `size() - n - 4` would wrap round for a program shorter than the
  // slot, such as the empty buffer of an unreadable file.
  for (size_t i = 0; i + n + 4 <= program.size(); ++i)
    if (std::memcmp(program.data() + i, marker, n) == 0) return U32At(program, i + n);
  return std::nullopt;
}

// Where the compiler takes its viewers from: scv's file with the figures scv itself was sealed with.
compile::ViewerSource ScvViewerSource() {
  const Bytes program = ReadFileBytes(kScv);
  // A marker that is not found becomes 0 here instead of a failure;
  // CopiedImagesAreTheSealedViewers asserts that the start is not 0 and so tells that case apart
  // from a wrong copy.
  return {kScv, SealedFigure(program, platform::kSealPlainStart).value_or(0),
          SealedFigure(program, platform::kSealPlainLength).value_or(0)};
}

// One run of scvdump: the raw output, and the same output split into "key: value" fields. The exit
// code stays -1 when the command could not be started or did not end by itself, so it can never
// pass for a real code.
struct Inspection {
  int exit_code = -1;
  std::string out;
  std::map<std::string, std::string> fields;
  // A missing key reads as "(absent)", which makes a failed comparison speak for itself. The
  // lookup goes through find() and adds nothing to the map, so the size of `fields` remains the
  // number of distinct keys printed.
  std::string Field(const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? "(absent)" : it->second;
  }
};

// The command goes through the shell: both paths are in single quotes and so must not contain one,
// while `args` is left bare so that "--text 1" arrives as two arguments. Standard error is
// dropped, which leaves `out` as exactly what scvdump wrote to standard output.
Inspection Inspect(const std::string& path, const std::string& args = "") {
  Inspection r;
  const std::string command = "'" + kInspect + "' '" + path + "' " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char chunk[4096];
  // Appending by count keeps zero bytes, which a string function would stop at.
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) r.out.append(chunk, got);
  const int status = ::pclose(pipe);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Splits complete lines only; a last line without its line end is left out. The cut is at the
  // first ": ", so a value may contain another one. A key printed twice keeps the later value,
  // which is why the forging test compares the number of lines with the number of fields. With
  // --text or --entry the fields mean nothing, and the tests look at `out`.
  for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = r.out.substr(at, end - at);
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) r.fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return r;
}

// Gives each test a scratch directory, the viewers sealed into the built scv, and a console whose
// terminal and clock are scripted, so that the compilers' own code runs without a real terminal.
// Write() takes the direct way to a one-document file; the menu test drives the form through
// `term_` instead.
class LayoutE2eTest : public ::testing::Test {
 protected:
  // Writes one document `text` into `name`, with the database `hypertext` attached if not empty.
  std::string Write(const std::string& name, const std::string& text, const std::string& hypertext) {
    compile::CompileState state;
    core::DocumentSource doc{dir_.Write(name + ".TXT", text), {}};
    // The print flag and colours are set by hand because no form or list fills them in on this
    // path.
    doc.entry.print_flag = 1;
    doc.entry.colors.text = 15;
    doc.entry.colors.background = 1;
    doc.entry.colors.bar_text = 0;
    doc.entry.colors.bar_background = 7;
    state.documents.push_back(doc);
    state.hypertext_name = hypertext;
    const std::string out = dir_.Path(name + ".EXE");
    // EXPECT and not ASSERT: a fatal assertion returns from the function without a value, which
    // cannot compile in one that returns a string. A failed write therefore shows again in the
    // caller, at its size check.
    EXPECT_TRUE(compile::WriteExecutableTextFile(con_, out, state, source_)) << name;
    return out;
  }
  // A small compiled database, built the way the HyperText utility builds one.
  std::string Database() {
    // Two entries, each a button word at the left margin with its text indented below, matching
    // the entry count of 2 expected later. The three shade bytes put characters above ASCII into
    // the database, so the byte comparisons cover them too.
    const std::string work = dir_.Write("NOTES.HYS",
                                        "Printing\r\n How to print a page.\r\n\r\n"
                                        "Bells\r\n A bell rings.\r\n \xB0\xB1\xB2 shaded\r\n\r\n");
    std::string why;
    EXPECT_EQ(core::BuildDatabase(work, 14, 1, [&](const std::string& m) { why = m; }), core::BuildResult::kBuilt)
        << why;
    return core::DatabaseName(work);
  }

  // The order of these members matters: they are built from top to bottom, and the services and
  // the terminal take the clock, then the console takes both of them. Moving `con_` or `term_` up
  // would hand out references to objects not yet built.
  ScratchDir dir_;
  compile::ViewerSource source_ = ScvViewerSource();
  testkit::ScriptedClock clock_;
  platform::Services services_ = testkit::ScriptedServices(clock_);
  testkit::ScriptedTerminal term_{clock_};
  platform::Console con_{term_, services_};
};

TEST_F(LayoutE2eTest, CopiedImagesAreTheSealedViewers) {
  // Zero means that the marker was not found or that its slot was never filled; without a start
  // there is nothing to compare below.
  ASSERT_NE(source_.plain_start, 0u) << kScv << " carries no sealed PlainViewer start";
  const struct {
    compile::ViewerKind kind;
    const char* file;
  } kViewers[] = {{compile::ViewerKind::kPlain, "scvview-plain"}, {compile::ViewerKind::kHyperText, "scvview-hyper"}};
  for (const auto& v : kViewers) {
    SCOPED_TRACE(v.file);
    const Bytes expected = ReadFileBytes(kBin + "/" + v.file);
    ASSERT_FALSE(expected.empty());
    const auto image = compile::ReadViewerImage(source_, v.kind);
    ASSERT_TRUE(image);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not two whole
    // programs.
    EXPECT_TRUE(*image == expected) << "copied " << image->size() << " bytes, the viewer has " << expected.size();
    // The viewer finds its documents at its own sealed length, which must be exactly its file length.
    EXPECT_EQ(SealedFigure(expected, platform::kSealOwnImageLength), expected.size());
  }
}

TEST_F(LayoutE2eTest, SingleDocumentLayoutWithAndWithoutHyperText) {
  const std::string database = Database();
  const Bytes block = ReadFileBytes(database);
  ASSERT_GE(block.size(), 4u);
  // Checks that the database begins as one before its bytes serve as the reference for what the
  // writer attached.
  ASSERT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes{0x03, 0x48, 0x04, 0x50}));

  // Holds two buttons, an empty line, box and shade bytes above 0x7F, and a line of exactly 80
  // characters, so that a writer or reader that alters, wraps or drops something shows in the text
  // read back.
  const std::string guide =
      "Welcome to the |Printing| guide.\r\n"
      "\r\n"
      "  Box: \xC9\xCD\xCD\xBB  shade: \xB0\xB1\xB2\xDB\r\n" +
      std::string(80, 'W') +
      "\r\n"
      "Ring the |Bells| at the end.\r\n";
  const struct {
    const char* name;
    std::string text;
    bool hypertext;
  } kCases[] = {
      {"GUIDE", guide, false},
      {"GUIDEH", guide, true},
      {"EMPTY", "", false},
      {"EMPTYH", "", true},
  };
  std::map<std::string, std::string> texts;  // scvdump --text 1, per case
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string viewer = kBin + (c.hypertext ? "/scvview-hyper" : "/scvview-plain");
    const Bytes image = ReadFileBytes(viewer);
    const size_t s = image.size();
    const std::string path = Write(c.name, c.text, c.hypertext ? database : "");
    const Bytes file = ReadFileBytes(path);
    // The smallest possible file for one document: the viewer, 68 bytes before the text, and the
    // trailer. Asserted first because the reads below index the file without checks.
    ASSERT_GE(file.size(), s + 68 + core::kTrailerSize);

    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin())) << "the viewer image was not copied as is";
    EXPECT_EQ(file[s], 1);
    // After the viewer comes the count of documents in one byte. With HyperText the four-byte
    // position of the database follows, which moves the entry from s + 1 to s + 5.
    const size_t entry_at = s + (c.hypertext ? 5 : 1);
    const core::DocEntry entry = core::DecodeDocEntry(file.data() + entry_at);
    EXPECT_EQ(Bytes(file.begin() + entry_at, file.begin() + entry_at + 41), Bytes(41, 0)) << "menu pick";
    // The text starts right after the 67-byte entry. For a viewer of 1000 bytes the plain entry is
    // at 1001 and its text at 1068; with HyperText they are at 1005 and 1072.
    EXPECT_EQ(entry.offset, s + (c.hypertext ? 72 : 68));
    const size_t stream_end = entry.offset + entry.length;
    if (c.hypertext) {
      EXPECT_EQ(U32At(file, s + 1), stream_end);
      // The sum leaves no room for padding: the database begins where the text ends, and the
      // trailer follows it at once.
      ASSERT_EQ(file.size(), stream_end + block.size() + core::kTrailerSize);
      EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + stream_end)) << "the database was altered";
    } else {
      // 73 is the 68 bytes before the text plus the 5 of the trailer. An empty document in a
      // 1000-byte viewer makes a file of 1073 bytes, and so a length of 0.
      EXPECT_EQ(entry.length, file.size() - s - 73);
    }
    if (c.text.empty()) {
      EXPECT_EQ(entry.length, 0);
    }
    EXPECT_EQ(file[file.size() - core::kTrailerSize], core::kTrailerMarker);
    EXPECT_TRUE(core::CheckIntegrity(path));

    const Inspection info = Inspect(path);
    EXPECT_EQ(info.exit_code, 0) << info.out;
    EXPECT_EQ(info.Field("own_image_length"), std::to_string(s));
    EXPECT_EQ(info.Field("variant"), c.hypertext ? "hypertext" : "plain");
    EXPECT_EQ(info.Field("doc.1.offset"), std::to_string(entry.offset));
    EXPECT_EQ(info.Field("doc.1.length"), std::to_string(entry.length));
    if (c.hypertext) {
      EXPECT_EQ(info.Field("hypertext.entry_count"), "2");
    }
    EXPECT_EQ(info.Field("integrity"), "ok");

    const Inspection text = Inspect(path, "--text 1");
    EXPECT_EQ(text.exit_code, 0);
    texts[c.name] = text.out;

    // One changed byte, whether in the viewer image or just before the trailer, fails the check.
    for (const size_t at : {s / 2, file.size() - core::kTrailerSize - 1}) {
      // Damages a fresh copy each time, so the two changes never add up. In the plain file without
      // text the second position is s + 67, the last byte of the document's entry; with HyperText
      // it is the last byte of the database.
      Bytes damaged = file;
      // Flipping one bit always changes the byte, whatever it held; storing a fixed value might
      // not.
      damaged[at] ^= 0x20;
      const Inspection bad = Inspect(dir_.Write("DAMAGED.EXE", damaged));
      EXPECT_EQ(bad.exit_code, 1) << "byte " << at << " changed\n" << bad.out;
      EXPECT_EQ(bad.Field("integrity"), "mismatch") << "byte " << at << " changed";
    }
  }
  // The text reads back as written, identically whichever viewer carries it.
  std::string lf_guide = guide;
  // scvdump ends lines with LF alone, so the carriage returns go before the comparison. The box
  // and shade bytes stay as they are: they are expected back as single code page 437 bytes, not as
  // UTF-8.
  for (size_t at; (at = lf_guide.find('\r')) != std::string::npos;) lf_guide.erase(at, 1);
  EXPECT_EQ(texts["GUIDE"], lf_guide);
  EXPECT_EQ(texts["GUIDEH"], texts["GUIDE"]);
  EXPECT_EQ(texts["EMPTY"], "");
  EXPECT_EQ(texts["EMPTYH"], "");
}

TEST_F(LayoutE2eTest, MenuFileLayoutForTwoAnd250DocumentsWithAndWithoutHyperText) {
  const std::string database = Database();
  const Bytes block = ReadFileBytes(database);
  // The lists and the form name files without a directory, so the working directory must be the
  // scratch one until the end of the test.
  testkit::InDirectory here(dir_.path());
  // Documents of different lengths, one of them empty; the list names them as the writer would.
  std::vector<std::string> texts;
  for (int i = 1; i <= 250; ++i) {
    std::string text;
    // From 1 to 37 lines: document 2 has 3 lines, document 36 has 37 and document 37 has 1.
    // Document 3 has none, and is reached only by the list of 250.
    for (int line = 1; line <= (i == 3 ? 0 : i % 37 + 1); ++line)
      text += "Line " + std::to_string(line) + " of document " + std::to_string(i) + ", |Bells| and all.\r\n";
    texts.push_back(text);
    dir_.Write("doc" + std::to_string(i) + ".txt", text);
  }
  // The count is stored in one byte, which can hold at most 255; 250 comes close to that and 2 is
  // the smallest number that makes a menu here.
  for (const int n : {2, 250}) {
    for (const bool hyper : {false, true}) {
      const std::string name = "MENU" + std::to_string(n) + (hyper ? "H" : "");
      SCOPED_TRACE(name);
      std::string list;
      for (int i = 1; i <= n; ++i)
        list += "/MDocument " + std::to_string(i) + " /Fdoc" + std::to_string(i) + ".txt /Y " + std::to_string(i % 16) +
                " " + std::to_string(i % 8) + "\r\n";
      dir_.Write(name + ".LST", list);

      // "compile a file List" as the author drives it.
      term_.Type(name + ".LST");
      // Keys are queued now and used up only when CompileFileList runs below. The sequence follows
      // the form's fields: the list, the name of the new file, the title, and perhaps the
      // database.
      term_.Keys({platform::kKeyEnter});
      term_.Type(name);
      term_.Keys({platform::kKeyDown});
      term_.Type("Layout check");
      if (hyper) {
        // Six steps down lead from the title to the database field. A field added to or removed
        // from the form between them changes this number.
        for (int i = 0; i < 6; ++i) term_.Keys({platform::kKeyDown});
        term_.Type("NOTES");
      }
      term_.Keys({platform::kKeyF10});
      // The button check finds buttons without a database, or an entry no button reaches; then the
      // result line.
      term_.Keys({'y', platform::kKeyEnter});
      compile::CompileFileList(con_, source_);
      // Keys left over would mean that the form or one of its questions took another course than
      // the script, and the file checked below might not be the one described.
      ASSERT_EQ(term_.keys_left(), 0u);

      const std::string path = dir_.Path(name + ".EXE");
      const Bytes file = ReadFileBytes(path);
      const Bytes image = ReadFileBytes(kBin + (hyper ? "/scvview-hyper" : "/scvview-plain"));
      const size_t s = image.size();
      // The longer of the two heads ends at s + 75, so this covers the unchecked reads of both
      // layouts.
      ASSERT_GT(file.size(), s + 75);
      EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin()));
      EXPECT_EQ(file[s], n);
      // The four bytes here give the position of the table of entries, and the 66-byte menu header
      // follows them. In a plain file the slot is at s + 1, the header at s + 5 and the first text
      // at s + 71; the database's position pushes each of them back by four.
      const size_t table_slot = s + (hyper ? 5 : 1);
      const uint32_t table = U32At(file, table_slot);
      // Only the title was typed; the five numbers are what the form holds when its other fields
      // are left alone.
      EXPECT_EQ(core::DecodeMenuHeader(file.data() + table_slot + 4),
                (core::MenuHeader{"Layout check", 15, 4, 1, 7, 176}));

      // Each stream where the previous one ends, the first right after the MenuHeader.
      size_t at = s + (hyper ? 75 : 71);
      // Checked before the loop, which decodes entries at positions taken from the file itself.
      ASSERT_LE(table + n * core::kDocEntrySize, file.size());
      for (int i = 0; i < n; ++i) {
        // `at` runs along the file as the sum of the lengths so far, so a gap or an overlap shows
        // at the first document it touches. The empty document 3 adds nothing, and document 4 must
        // then have the same offset.
        const core::DocEntry e = core::DecodeDocEntry(file.data() + table + i * core::kDocEntrySize);
        EXPECT_EQ(e.offset, at) << "document " << i + 1;
        // The blank at the end is the one before /F in the list line, which belongs to the menu
        // pick.
        EXPECT_EQ(e.menu_pick, "Document " + std::to_string(i + 1) + " ");
        // The list gave document i the colours i % 16 and i % 8; `i` counts from 0 here and from 1
        // there. Document 18, for example, has text colour 2 on background 2.
        EXPECT_EQ(e.colors.text, (i + 1) % 16);
        EXPECT_EQ(e.colors.background, (i + 1) % 8);
        if (i == 2) {
          EXPECT_EQ(e.length, 0);
        }
        at += e.length;
      }
      EXPECT_EQ(table, at) << "the DocEntry table follows the last stream";
      const size_t after_table = table + static_cast<size_t>(n) * core::kDocEntrySize;
      if (hyper) {
        EXPECT_EQ(U32At(file, s + 1), after_table);
        ASSERT_EQ(file.size(), after_table + block.size() + core::kTrailerSize);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + static_cast<long>(after_table)));
      } else {
        EXPECT_EQ(file.size(), after_table + core::kTrailerSize);
      }
      EXPECT_EQ(file[file.size() - core::kTrailerSize], core::kTrailerMarker);

      const Inspection info = Inspect(path);
      EXPECT_EQ(info.exit_code, 0) << info.out;
      EXPECT_EQ(info.Field("variant"), hyper ? "hypertext" : "plain");
      EXPECT_EQ(info.Field("doc_count"), std::to_string(n));
      EXPECT_EQ(info.Field("doc_table_offset"), std::to_string(table));
      EXPECT_EQ(info.Field("doc." + std::to_string(n) + ".menu_pick"), "Document " + std::to_string(n) + " ");
      EXPECT_EQ(info.Field("integrity"), "ok");
      // The first and the last document, as scvdump finds them through the table: a wrong entry
      // size would leave the first one right and put the last far off.
      for (const int k : {1, n}) {
        std::string lf = texts[static_cast<size_t>(k - 1)];
        for (size_t cr; (cr = lf.find('\r')) != std::string::npos;) lf.erase(cr, 1);
        EXPECT_EQ(Inspect(path, "--text " + std::to_string(k)).out, lf) << "document " << k;
      }
    }
  }
}

}  // namespace
}  // namespace scv::e2e

namespace scv::e2e {
namespace {

// Both standard outputs of a command, and its exit code.
struct Finished {
  int exit_code = -1;
  std::string out;
};
// Like Inspect, but with standard error sent into the same pipe, so that messages count as part of
// what the terminal would receive. The caller does the quoting.
Finished RunBoth(const std::string& command) {
  Finished r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) r.out.append(chunk, got);
  const int status = ::pclose(pipe);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The first byte that a terminal would take as a control (C0 but the line end, DEL, C1 as a byte
// outside a UTF-8 character or as U+0080-U+009F), or npos.
size_t RawControlAt(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The first byte tells how long a UTF-8 character claims to be. If one of the bytes that
    // should follow is missing or is no continuation byte, the length drops to 1 and the byte is
    // judged alone, which is how a stray 0x9B is caught while a code page byte such as 0xB0
    // passes.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    for (size_t k = 1; k < n; ++k)
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 1;
    if (n > 1) {
      // C2 80 to C2 9F are the two-byte forms of U+0080 to U+009F, which a terminal may obey just
      // like the single bytes.
      if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return i;
      // Steps over the rest of the character, whose bytes may lie in the control range without
      // being controls: an en dash is E2 80 93.
      i += n - 1;
    } else if ((c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      return i;
    }
  }
  return std::string::npos;
}

TEST_F(LayoutE2eTest, WhatAFileHoldsNeverReachesTheTerminalRawNorForgesAField) {
  testkit::InDirectory here(dir_.path());
  // A button word that retitles the window, an entry that clears the screen.
  const std::string work = dir_.Write("FORGED.HYS", "Bell\x1b]0;owned\x07\r\n \x1b[2J gone\r\n\r\n");
  std::string why;
  ASSERT_EQ(core::BuildDatabase(work, 0, 3, [&](const std::string& m) { why = m; }), core::BuildResult::kBuilt) << why;

  compile::CompileState state;
  state.menu.title = "Title \x1b]0;owned\x07";
  state.menu.title_color = 15;
  state.menu.title_background = 4;
  // The second literal is broken after \x9b because a hexadecimal escape takes in every hex digit
  // that follows, and would swallow the 2 of "2J".
  const std::string texts[] = {"Clear \x1b[2J here\r\n",
                               "DCS \x1bPq#0;1\x1b\\ and CSI \x9b"
                               "2J\r\n"};
  // Printed as it stands, the first pick would add two lines that look like fields of the dump.
  // Its forged print flag is 0 while the real one is set to 1 below, so the two can be told apart.
  const std::string picks[] = {"A\ndoc.1.print_flag: 0\nintegrity: fake", "Second\r"};
  for (int i = 0; i < 2; ++i) {
    core::DocumentSource doc{dir_.Write("D" + std::to_string(i) + ".TXT", texts[i]), {}};
    doc.entry.menu_pick = picks[i];
    doc.entry.print_flag = 1;
    doc.entry.colors.text = 14;
    doc.entry.colors.background = 1;
    doc.entry.colors.bar_background = 7;
    state.documents.push_back(doc);
  }
  state.hypertext_name = core::DatabaseName(work);
  const std::string path = dir_.Path("FORGED.EXE");
  ASSERT_TRUE(compile::WriteExecutableTextFile(con_, path, state, source_));

  const Inspection dump = Inspect(path);
  EXPECT_EQ(dump.exit_code, 0) << dump.out;
  EXPECT_EQ(RawControlAt(dump.out), std::string::npos) << dump.out;
  // The doubled backslashes are single ones in the output: the escape byte must arrive as the four
  // printable characters \x1B.
  EXPECT_EQ(dump.Field("menu.title"), "Title \\x1B]0;owned\\x07");
  EXPECT_EQ(dump.Field("doc.1.menu_pick"), "A\\ndoc.1.print_flag: 0\\nintegrity: fake");
  EXPECT_EQ(dump.Field("doc.1.print_flag"), "1");
  EXPECT_EQ(dump.Field("doc.2.menu_pick"), "Second\\x0D");
  EXPECT_EQ(dump.Field("integrity"), "ok");
  EXPECT_EQ(dump.Field("hypertext.entry.1.button"), "Bell\\x1B]0;owned\\x07");
  size_t lines = 0;
  for (char c : dump.out) lines += c == '\n';
  // A line without ": " or a second line with the same key would make the map smaller than the
  // number of lines. A forged "doc.1.print_flag" line, for instance, would overwrite or be
  // overwritten by the true one and leave the count one short.
  EXPECT_EQ(lines, dump.fields.size()) << "every line one field, none twice";

  const struct {
    const char* args;
    const char* shown;
  } parts[] = {
      {"--text 1", "Clear \\x1B[2J here\n"},
      {"--text 2", "DCS \\x1BPq#0;1\\x1B\\ and CSI \\x9B2J\n"},
      {"--entry 1", " \\x1B[2J gone\n\n"},
  };
  // Here the line ends of the text itself stay real line ends, and only the other controls are
  // written out.
  for (const auto& p : parts) {
    const Inspection part = Inspect(path, p.args);
    EXPECT_EQ(part.exit_code, 0) << p.args;
    EXPECT_EQ(part.out, p.shown) << p.args;
  }

  // scvc shows code page 437 text as its glyphs; what stays a control after that is written out.
  const Finished check = RunBoth("'" + kBin + "/scvc' check '" + path + "'");
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_EQ(RawControlAt(check.out), std::string::npos) << check.out;
  // The verdict, and the button check's one finding (no button of the documents reaches the entry).
  EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), 2) << check.out;
  // The line end at the start of the pattern requires the warning to begin a line of its own after
  // the verdict.
  EXPECT_NE(check.out.find("\nscvc: " + path + ": warning: no button reaches the entry |Bell"), std::string::npos)
      << check.out;

  // The second document does not exist, and its name carries a form feed and an escape sequence,
  // so the refusal has to quote both. One line in all means that the name could not break the
  // message in two.
  const std::string list = dir_.Write("FORGED.LST", "/MA /FD0.TXT /Y\r\n/MB /Fno\x0c such\x1b]0;x\x07.txt /Y\r\n");
  const Finished refused = RunBoth("'" + kBin + "/scvc' list '" + list + "' -o OUT");
  EXPECT_EQ(refused.exit_code, 1) << refused.out;
  EXPECT_EQ(RawControlAt(refused.out), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("no\\x0C such"), std::string::npos) << refused.out;
  EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 1) << refused.out;
}

// scvc check FILE as a child: its exit code, what it wrote, and its peak resident memory in bytes.
struct Peak {
  int exit_code = -1;
  std::string out;
  long max_rss = -1;
};
// Forks and executes scvc itself instead of using popen, because wait4 then reports the memory of
// that one process; pclose gives only the exit status.
Peak CheckWithPeak(const std::string& path) {
  Peak r;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return r;
  const std::string scvc = kBin + "/scvc";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(pipe_fds[1], 2);
    ::close(pipe_fds[0]);
    ::execl(scvc.c_str(), "scvc", "check", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char chunk[4096];
  // Reads until the child has closed its end, which can be noticed only because the parent has
  // closed its own copy of the writing end. Reading comes before waiting, since a child facing a
  // full pipe would never end.
  for (ssize_t got; (got = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
    r.out.append(chunk, static_cast<size_t>(got));
  ::close(pipe_fds[0]);
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) return r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Linux reports the peak in kilobytes.
  r.max_rss = usage.ru_maxrss * 1024L;
  return r;
}

TEST_F(LayoutE2eTest, CheckingAHugeFileHoldsNoMoreThanASoundFileNeeds) {
  // 2,147,483,648 bytes, one more than a signed 32-bit number can hold; hence the shift in off_t.
  constexpr off_t kHuge = off_t{2} << 30;
  constexpr long kLimit = 64L << 20;
  const std::string small = Write("SMALL", "One line.\r\n", "");
  const Bytes exe = ReadFileBytes(small);
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' shadow memory comes first: what counts is what a huge file adds to a small one's check.
  const long limit = CheckWithPeak(small).max_rss + kLimit;
#else
  // 64 MB, a thirty-second of the file's size, so a check that loads the whole file cannot stay
  // below it.
  const long limit = kLimit;
#endif
  struct Case {
    const char* what;
    Bytes head;  // the file's first bytes; the rest, to 2 GB, a hole that reads as zeros
    const char* problem;
  };
  const Bytes elf = {0x7f, 'E', 'L', 'F'};
  Bytes database(core::kHyperTextHeaderSize, 0);
  std::copy(core::kHyperTextSignature.begin(), core::kHyperTextSignature.end(), database.begin());
  database[4] = 1;                                                                     // one entry,
  // The four bytes read 0x7FFFFFD9, which is 39 bytes before the end of the 2 GB file. The index
  // thus lies in the hole and reads as zeros, which gives the entry an empty button word.
  database[21] = 0xd9, database[22] = 0xff, database[23] = 0xff, database[24] = 0x7f;  // its index at the end
  const Case cases[] = {
      {"zeros", {}, "it is not an executable text file, a HyperText database or a program of this system"},
      {"a program's first bytes, searched to the end for a viewer", elf, "it is not an executable text file"},
      {"an executable text file with 2 GB after it", exe, "bytes follow its integrity trailer"},
      {"a database whose index lies at its end", database, "entry 1 has no button word"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.Path("HUGE.BIN");
    // The cases share one path; truncating it first removes the previous head and hole.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, c.head.data(), c.head.size()), static_cast<ssize_t>(c.head.size()));
    // Extends the file without writing to it, so that a file system with sparse files stores
    // little more than the head.
    ASSERT_EQ(::ftruncate(fd, kHuge), 0);
    ::close(fd);
    const Peak check = CheckWithPeak(path);
    EXPECT_EQ(check.exit_code, 1) << c.what << ": " << check.out;
    EXPECT_NE(check.out.find(c.problem), std::string::npos) << c.what << ": " << check.out;
    // The value is -1 when the child could not be measured, and that would pass the upper limit
    // below.
    EXPECT_GT(check.max_rss, 0) << c.what;
    EXPECT_LT(check.max_rss, limit) << c.what << ": " << check.max_rss / 1024 << " KB at the peak";
  }
}

}  // namespace
}  // namespace scv::e2e
