/*
 * Makes small executable text files in a scratch directory, has their documents written as text,
 * and compares the text, the error lines and the exit code. BuildFile turns a list of Doc into
 * GUIDE.EXE on disk; Write runs WriteDocumentsAsText over that file with both outputs held in
 * memory and hands them back as a Written. The two steps must agree on the length of the viewer
 * image, which both take from FakeImage. The last two tests need no file and call the encoder and
 * the number parser directly.
 */
#include "viewer/text_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/exit_codes.h"
#include "testkit/files.h"

namespace scv::viewer {
namespace {

using testkit::ScratchDir;

// Filler bytes in the place of a viewer. Write passes this size on as own_image_length, so a file
// built with an image of another length would have its documents looked for at the wrong offset.
std::vector<uint8_t> FakeImage() {
  return std::vector<uint8_t>(2000, 0x90);
}

struct Doc {
  std::string pick;
  std::string text;
  bool print = true;
};

// The names in the directory are fixed, so a second build there replaces the first GUIDE.EXE;
// finish with one file before building the next.
std::string BuildFile(const ScratchDir& dir, const std::vector<Doc>& docs, bool hypertext = true) {
  static const std::vector<uint8_t> image = FakeImage();
  core::ExeTextInput input;
  input.viewer_image = image;
  for (size_t i = 0; i < docs.size(); ++i) {
    core::DocumentSource source;
    source.text_path = dir.Write("doc" + std::to_string(i) + ".txt", docs[i].text);
    source.entry.menu_pick = docs[i].pick;
    source.entry.print_flag = docs[i].print ? 1 : 0;
    input.documents.push_back(source);
  }
  // These bytes are no real database; the documents are expected to come out all the same.
  if (hypertext) input.hypertext_path = dir.Write("help.hyp", "database bytes");
  const std::string out = dir.Path("GUIDE.EXE");
  std::string reported;
  EXPECT_TRUE(core::WriteExeTextFile(out, input, [&](const std::string& m) { reported = m; })) << reported;
  return out;
}

struct Written {
  int exit_code = -1;
  std::string out, err;
};

Written Write(const std::string& path, Variant variant, int only = 0) {
  Written w;
  char* out_bytes = nullptr;
  char* err_bytes = nullptr;
  size_t out_size = 0, err_size = 0;
  std::FILE* out = ::open_memstream(&out_bytes, &out_size);
  std::FILE* err = ::open_memstream(&err_bytes, &err_size);
  {
    core::IntegrityCheck integrity(path);
    const TextEncoder utf8("UTF-8");
    TextRequest request;
    request.variant = variant;
    request.own_image_length = static_cast<uint32_t>(FakeImage().size());
    request.only = only;
    w.exit_code = WriteDocumentsAsText(path, integrity, request, utf8, out, err);
  }
  // A memory stream's pointer and size can be relied on once it is flushed or closed, so both are
  // closed before the bytes are copied. The buffers then belong to the caller, who frees them.
  std::fclose(out);
  std::fclose(err);
  w.out.assign(out_bytes, out_size);
  w.err.assign(err_bytes, err_size);
  std::free(out_bytes);
  std::free(err_bytes);
  return w;
}

// In code page 437 the bytes 82, C4 and 01 (hex) are é, ─ and ☺. The last text begins with an
// empty line, which must survive in the output.
const std::vector<Doc> kThree = {
    {"First Steps", "See |Printing| first\r\n~ tilde |kept|\r\n"},
    {"Caf\x82 Menu", "Caf\x82 \xC4\xC4 \x01\r\n"},
    {"Last", "\r\nend\r\n"},
};

TEST(TextOutput, SeveralDocumentsInMenuOrderUnderTheirPicks) {
  ScratchDir dir;
  const std::string exe = BuildFile(dir, kThree);
  const Written hyper = Write(exe, Variant::kHyperText);
  EXPECT_EQ(hyper.exit_code, 0);
  EXPECT_EQ(hyper.err, "");
  EXPECT_EQ(hyper.out,
            "First Steps\nSee Printing first\n~ tilde kept\n"
            "\nCafé Menu\nCafé ── ☺\n"
            "\nLast\n\nend\n");
  // The plain viewer prints its lines as stored, bars and all.
  const Written plain = Write(BuildFile(dir, kThree, false), Variant::kPlain);
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_NE(plain.out.find("See |Printing| first\n~ tilde |kept|\n"), std::string::npos) << plain.out;
}

TEST(TextOutput, OneDocumentAskedForAndWhatIsRefused) {
  ScratchDir dir;
  struct Case {
    std::vector<Doc> docs;
    int only;
    int exit_code;
    std::string out, err;
  };
  // A document written alone has no line with its pick above it. A refusal names the file when it
  // holds one document, and the pick when it holds several.
  const Case cases[] = {
      {kThree, 3, 0, "\nend\n", ""},
      {{{"", "alone\r\n"}}, 0, 0, "alone\n", ""},
      {{{"", "alone\r\n"}}, 1, 0, "alone\n", ""},
      {kThree, 4, 1, "", "GUIDE.EXE has no document 4: it holds 3 documents, 1 to 3.\n"},
      {{{"", "alone\r\n"}}, 2, 1, "", "GUIDE.EXE has no document 2: it holds one document.\n"},
      {{{"", "secret\r\n", false}}, 0, 1, "", "The author of GUIDE.EXE has not allowed copying.\n"},
      // Among several, the others are still written.
      {{{"Open", "open\r\n"}, {"Secret", "secret\r\n", false}, {"Also", "also\r\n"}},
       0,
       1,
       "Open\nopen\n\nAlso\nalso\n",
       "The author of Secret has not allowed copying.\n"},
      {{{"Open", "open\r\n"}, {"Secret", "secret\r\n", false}},
       2,
       1,
       "",
       "The author of Secret has not allowed copying.\n"},
  };
  for (const Case& c : cases) {
    const Written w = Write(BuildFile(dir, c.docs), Variant::kHyperText, c.only);
    EXPECT_EQ(w.exit_code, c.exit_code) << c.only << " " << c.out;
    EXPECT_EQ(w.out, c.out) << c.only;
    EXPECT_EQ(w.err, c.err) << c.only;
  }
}

TEST(TextOutput, AFileThatFailsItsCheckOrIsDamagedWritesNothing) {
  ScratchDir dir;
  const std::string exe = BuildFile(dir, kThree);
  {
    std::fstream f(exe, std::ios::in | std::ios::out | std::ios::binary);
    // Offset 2100 lies 100 bytes past the 2000-byte image, among the documents. The trailer keeps
    // its old check value, which no longer fits.
    f.seekp(2100);
    f.put('\x55');
  }
  const Written w = Write(exe, Variant::kHyperText);
  EXPECT_EQ(w.exit_code, platform::kExitIntegrityFailed);
  EXPECT_EQ(w.out, "");
  EXPECT_EQ(w.err, "GUIDE has failed the self-verification test!!\n");
}

TEST(TextOutput, TheLocalesCharacterSet) {
  const std::string text = "Caf\x82 \xC4 \x01";
  EXPECT_EQ(TextEncoder("UTF-8").Encode(text), "Café ─ ☺");
  // This is the name the C locale gives for plain ASCII, so UTF-8 is expected and not question
  // marks.
  EXPECT_EQ(TextEncoder("ANSI_X3.4-1968").Encode(text), "Café ─ ☺");
  // A set of its own: what it has in its own bytes, what it lacks as near forms or "?".
  const std::string latin = TextEncoder("ISO-8859-1").Encode(text);
  // "Café " takes five bytes in Latin-1, so a sixth shows that something was written for the line
  // character. Which near form is chosen is left open; E2 is the byte that both ─ and ☺ begin with
  // in UTF-8.
  ASSERT_GE(latin.size(), 6u);
  EXPECT_EQ(latin.substr(0, 5), "Caf\xE9 ");
  EXPECT_EQ(latin.find('\xE2'), std::string::npos) << "no UTF-8 left in " << latin;
}

TEST(TextOutput, DocumentNumbers) {
  EXPECT_EQ(ParseDocumentNumber("1"), 1);
  EXPECT_EQ(ParseDocumentNumber("250"), 250);
  // "12345" is all digits and still refused, so there is an upper bound as well.
  for (const char* bad : {"", "0", "-1", "1x", "12345", " 2"}) EXPECT_EQ(ParseDocumentNumber(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace scv::viewer
