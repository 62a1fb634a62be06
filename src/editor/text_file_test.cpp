#include "editor/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "core/line_buffer.h"
#include "editor/kit.h"
#include "platform/file_names.h"
#include "platform/io_error.h"
#include "platform/keys.h"
#include "testkit/file_size_limit.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::editor {
namespace {

namespace k = platform;

TextForm Form(bool utf8, bool crlf = true, bool byte_order_mark = false) {
  TextForm form;
  form.utf8 = utf8;
  form.crlf = crlf;
  form.byte_order_mark = byte_order_mark;
  return form;
}

TEST(TextFileTest, ReadAsTheDocumentLoaderReads) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"CrLf", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"Lf", "one\ntwo\n", "one\ntwo\n"},
      {"LastLineWithoutItsEnd", "one\r\ntwo", "one\ntwo"},
      {"CtrlZEndsTheFile", "one\r\n\x1Agarbage\r\n", "one\n"},
      {"LoneCrIsACharacter", "a\rb\r\n", "a\rb\n"},
      {"CrAtTheVeryEnd", "one\r", "one\n"},
      {"Empty", "", ""},
      {"BinaryBytes", std::string("\x00\x01\xFF\x80\r\r\n", 7), std::string("\x00\x01\xFF\x80\r\n", 6)},
      {"NotUtf8StaysCodePage437", "Caf\x82\r\n", "Caf\x82\n"},
      {"Utf8NearEquivalents", "Caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x84\xA2\n", "Caf\x82 \"q\" TM\n"},
      {"Utf8WithoutAPcForm", "ok\n\xE4\xB8\xAD!\n", "ok\n\xFE!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeTextFile(c.bytes, false).text, c.text);
    EXPECT_EQ(DecodeTextFile(c.bytes, true).text, c.text);
  }
  const DecodedText lacking = DecodeTextFile("ok\n\xE4\xB8\xAD!\n", false);
  EXPECT_EQ(lacking.no_form, 1);
  EXPECT_EQ(lacking.line, 2);
  EXPECT_EQ(lacking.column, 1);
}

TEST(TextFileTest, TheFormComesFromTheFileOrTheLocale) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8_locale;
    bool utf8, crlf, byte_order_mark;
  };
  const Case cases[] = {
      {"Utf8", "Caf\xC3\xA9\n", false, true, false, false},
      {"Utf8WithAMark",
       "\xEF\xBB\xBF"
       "Caf\xC3\xA9\r\n",
       false, true, true, true},
      {"CodePage437", "Caf\x82\r\n", true, false, true, false},
      {"AsciiInAUtf8Locale", "Cafe\r\n", true, true, true, false},
      {"AsciiElsewhere", "Cafe\n", false, false, false, false},
      {"MostLinesDecide", "a\r\nb\nc\r\n", true, true, true, false},
      {"NewInAUtf8Locale", "", true, true, false, false},
      {"NewElsewhere", "", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextForm form = DecodeTextFile(c.bytes, c.utf8_locale).form;
    EXPECT_EQ(form.utf8, c.utf8);
    EXPECT_EQ(form.crlf, c.crlf);
    EXPECT_EQ(form.byte_order_mark, c.byte_order_mark);
  }
}

TEST(TextFileTest, WrittenInTheFormItCameIn) {
  EXPECT_EQ(EncodeTextFile("one\ntwo", {}, Form(false)), "one\r\ntwo");
  EXPECT_EQ(EncodeTextFile("one\ntwo", {}, Form(true, false)), "one\ntwo");
  EXPECT_EQ(EncodeTextFile("Caf\x82\n", {}, Form(false)), "Caf\x82\r\n");
  EXPECT_EQ(EncodeTextFile("Caf\x82\n", {}, Form(true)), "Caf\xC3\xA9\r\n");
  EXPECT_EQ(EncodeTextFile("\x07 x\n", {}, Form(true, true, true)), "\xEF\xBB\xBF\xE2\x80\xA2 x\r\n");
  // What was typed goes as its glyph; what was kept aside as it stood.
  EXPECT_EQ(EncodeTextFile("\x01\x01", {{1, 1, "\x01"}}, Form(true)), "\xE2\x98\xBA\x01");
  const auto utf8 = FileBytes(Form(true, false));
  EXPECT_EQ(utf8['a'], 1);
  EXPECT_EQ(utf8[130], 2);  // é
  EXPECT_EQ(utf8[7], 3);    // the bullet
  EXPECT_EQ(utf8['\n'], 1);
  EXPECT_EQ(FileBytes(Form(false))[130], 1);
  EXPECT_EQ(FileBytes(Form(false))['\n'], 2);
}

// Opened and saved with no edit, every kind of file comes back byte for byte, and its size is what the
// buffer counts.
TEST(TextFileTest, OpenedAndSavedUnchanged) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t counted_over = 0;  // what the buffer counts beyond the file's size
    bool fill = false;        // then typed into up to the buffer's limit, saved and opened again
  };
  std::string lf_lines;  // 65,000 bytes in 1,000 lines
  for (int i = 0; i < 1000; ++i) lf_lines += std::string(64, static_cast<char>('a' + i % 26)) + "\n";
  std::string marked = "\xEF\xBB\xBF";  // 65,504 bytes with the mark
  for (int i = 0; i < 818; ++i) marked += std::string(78, 'x') + "\r\n";
  marked += "caf\xC3\xA9" + std::string(54, 'x') + "\r\n";
  const Case cases[] = {
      {"Utf8", "caf\xC3\xA9 \xC2\xBD\n\xCE\xB2 \xC3\x9F\n"},
      {"Utf8WithAMark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\nline\r\n"},
      // A dash, curly quotes, the copyright sign (three columns for two bytes), TM, the euro, a
      // zero-width space, a CJK character, an emoji, an ellipsis.
      {"Utf8ThePcSetLacks",
       "caf\xC3\xA9 \xE2\x80\x93 \xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\xA9"
       "2024 \xE2\x84\xA2 \xE2\x82\xAC z\xE2\x80\x8Bw \xE4\xB8\xAD\xF0\x9F\x98\x80\xE2\x80\xA6\n",
       1},
      {"Utf8ControlBytes", "a\x01 \x1b \x7f \xC3\xA9\x02\n"},
      {"CodePage437", "Caf\x82 \xAB\x01\xFF\r\n"},
      {"Lf", "one\ntwo\n"},
      {"CrLf", "one\r\ntwo\r\n"},
      {"MixedLineEnds", "one\r\ntwo\nthree\r\nfour\r"},
      {"NoFinalLineEnd", "one\r\ntwo"},
      {"CtrlZ", "one\r\n\x1A"},
      {"CtrlZAndWhatFollows", "one\r\n\x1Agarbage\r\n\x1A"},
      {"LinesLongerThanTheEditorKeeps", std::string(600, 'x') + "\n" + std::string(300, 'y')},
      {"EmptyLfLinesThatCrLfWouldNotFit", std::string(32753, '\n')},
      {"LfFileOf65000Bytes", lf_lines, 0, true},
      {"MarkedFileOf65504Bytes", marked, 0, true},
  };
  testkit::ScratchDir dir;
  testkit::ScriptedScreen screen;
  for (const bool utf8_locale : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (utf8_locale ? " in a UTF-8 locale" : ""));
      const std::string path = dir.Write("doc.txt", c.bytes);
      EditorKit kit(screen.con);
      ASSERT_EQ(kit.SetUp(kTextBufferSize, {}, {}, {}), 0);
      kit.set_utf8_locale(utf8_locale);
      ASSERT_EQ(kit.Load(path), 0);
      EXPECT_EQ(kit.editor()->used(), c.bytes.size() + c.counted_over);
      ASSERT_EQ(kit.Save(), 0);
      EXPECT_EQ(dir.Read("doc.txt"), c.bytes);
      if (!c.fill) continue;
      Editor& ed = *kit.editor();
      for (int i = 0; i < 70000 && ed.free_bytes() > 0; ++i) {
        if (ed.waiting_for_escape()) ed.Feed(k::kKeyEsc);
        ed.Feed(ed.column() > 70 && ed.free_bytes() > 2 ? k::kKeyEnter : 'z');
      }
      EXPECT_EQ(ed.used(), kTextBufferSize);
      ed.Feed('z');
      EXPECT_EQ(ed.error(), "ERROR: Out of space");
      ASSERT_EQ(kit.Save(), 0);
      EXPECT_EQ(dir.Read("doc.txt").size(), kTextBufferSize);
      EXPECT_EQ(kit.Load(path), 0);
      EXPECT_EQ(kit.editor()->used(), kTextBufferSize);
    }
  }
}

// Any bytes at all come back as they were: random runs over the bytes that matter (line ends, Ctrl-Z,
// the mark, UTF-8 leads and continuations, control bytes) and over all 256.
TEST(TextFileTest, AnyBytesComeBackAsTheyWere) {
  std::mt19937 random(2027);
  const std::string pieces[] = {"\r",
                                "\n",
                                "\r\n",
                                "\x1A",
                                "\xEF\xBB\xBF",
                                "\xC3\xA9",
                                "\xE2\x80\x9C",
                                "\xE4\xB8\xAD",
                                "\xF0\x9F\x98\x80",
                                "\xE2\x80\x8B",
                                "\x01",
                                "\x7F",
                                "\x80",
                                "\xC3",
                                "a",
                                " ",
                                "\t"};
  EditorConfig config;
  Editor editor(config);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int n = static_cast<int>(random() % (round % 10 < 2 ? 1500 : 40));
    for (int i = 0; i < n; ++i)
      bytes += round % 2 ? std::string(1, static_cast<char>(random() % 256)) : pieces[random() % std::size(pieces)];
    for (const bool utf8_locale : {true, false}) {
      const DecodedText decoded = DecodeTextFile(bytes, utf8_locale);
      ASSERT_EQ(EncodeTextFile(decoded.text, decoded.kept, decoded.form), bytes) << testing::PrintToString(bytes);
      // And through the editor, which breaks lines too long for it.
      editor.set_file_bytes(FileBytes(decoded.form), FixedBytes(decoded.form));
      ASSERT_TRUE(editor.SetText(decoded.text, decoded.kept));
      ASSERT_EQ(EncodeTextFile(editor.Text(), editor.kept(), decoded.form), bytes) << testing::PrintToString(bytes);
    }
  }
}

// What a UTF-8 text keeps aside goes when the author changes it, and stays while the author works
// around it.
TEST(TextFileTest, KeptAsideUntilChanged) {
  testkit::ScratchDir dir;
  testkit::ScriptedScreen screen;
  const std::string path = dir.Write("doc.txt", "\xE2\x80\x9Cq\xE2\x80\x9D \x01 \xE4\xB8\xAD\n");
  EditorKit kit(screen.con);
  ASSERT_EQ(kit.SetUp(kTextBufferSize, {}, {}, {}), 0);
  kit.set_utf8_locale(true);
  ASSERT_EQ(kit.Load(path), 0);
  EXPECT_EQ(kit.kept_characters(), 1);
  Editor& ed = *kit.editor();
  EXPECT_EQ(ed.Text(), "\"q\" \x01 \xFE\n");
  ed.Feed('>');           // typed before: all stays
  ed.Feed(k::kKeyRight);  // past the opening quote
  ed.Feed(k::kKeyDel);    // the q goes
  EXPECT_EQ(kit.FileImage(), ">\xE2\x80\x9C\xE2\x80\x9D \x01 \xE4\xB8\xAD\n");
  ed.Feed(k::kKeyDel);  // the closing quote goes: what is typed instead is as it looks
  ed.Feed('"');
  EXPECT_EQ(kit.FileImage(), ">\xE2\x80\x9C\" \x01 \xE4\xB8\xAD\n");
  // A line moved by a block keeps what it carries; a line deleted and brought back with Ctrl-U too.
  for (int key : {k::kKeyHome, 11, int{'B'}, k::kKeyEnd, 11, int{'K'}, k::kKeyEnter, 11, int{'V'}}) ed.Feed(key);
  EXPECT_EQ(kit.FileImage(), "\n>\xE2\x80\x9C\" \x01 \xE4\xB8\xAD\n");
  for (int key : {k::kKeyCtrlPgUp, k::kKeyDown, 25, k::kKeyCtrlPgUp, 21}) ed.Feed(key);
  EXPECT_EQ(kit.FileImage(), ">\xE2\x80\x9C\" \x01 \xE4\xB8\xAD\n\n");
  // A control character put in with Ctrl-P is that byte, not its glyph.
  for (int key : {16, 2}) ed.Feed(key);
  EXPECT_EQ(kit.FileImage().substr(0, 2), "\x02>");
}

// Characters outside the PC set, typed or pasted: a UTF-8 text keeps them as they came; a code page
// 437 text takes their PC glyph or near equivalent, and what it cannot hold does not go in.
TEST(TextFileTest, TypedCharactersOutsideThePcSet) {
  testkit::ScratchDir dir;
  testkit::ScriptedScreen screen;
  struct Case {
    std::string file, shown, saved;
  };
  for (const Case& c : {Case{"x\n", "\"\x07\xFEx\n", "\xE2\x80\x9C\xE2\x80\xA2\xE4\xB8\xAD\xE2\x80\x8Bx\n"},
                        Case{"x\xFF\r\n", "\"\x07x\xFF\n", "\"\x07x\xFF\r\n"}}) {
    const std::string path = dir.Write("doc.txt", c.file);
    EditorKit kit(screen.con);
    ASSERT_EQ(kit.SetUp(kTextBufferSize, {}, {}, {}), 0);
    kit.set_utf8_locale(true);
    ASSERT_EQ(kit.Load(path), 0);
    // A curly quote, a bullet (the glyph of 7), a CJK character, a zero-width space.
    for (char32_t cp : {U'\u201C', U'\u2022', U'\u4E2D', U'\u200B'})
      kit.editor()->Feed(k::kKeyUnicode + static_cast<int>(cp));
    EXPECT_EQ(kit.editor()->Text(), c.shown);
    EXPECT_EQ(kit.FileImage(), c.saved);
    EXPECT_EQ(kit.editor()->used(), c.saved.size());
  }
}

TEST(TextFileTest, TypedIntoAnAsciiFile) {
  testkit::ScratchDir dir;
  testkit::ScriptedScreen screen;
  for (const bool utf8_locale : {true, false}) {
    const std::string path = dir.Write("doc.txt", "caf\n");
    EditorKit kit(screen.con);
    ASSERT_EQ(kit.SetUp(kTextBufferSize, {}, {}, {}), 0);
    kit.set_utf8_locale(utf8_locale);
    ASSERT_EQ(kit.Load(path), 0);
    for (int key : {k::kKeyEnd, k::HighCharKey(130), int{' '}, k::HighCharKey(0xAB)}) kit.editor()->Feed(key);
    ASSERT_EQ(kit.Save(), 0);
    EXPECT_EQ(dir.Read("doc.txt"), utf8_locale ? "caf\xC3\xA9 \xC2\xBD\n" : "caf\x82 \xAB\n");
    EXPECT_EQ(kit.Load(dir.Path("new.txt")), 1);
    kit.editor()->Feed(k::HighCharKey(130));
    kit.editor()->Feed(k::kKeyEnter);
    ASSERT_EQ(kit.Save(), 0);
    EXPECT_EQ(dir.Read("new.txt"), utf8_locale ? "\xC3\xA9\n" : "\x82\r\n");
    std::filesystem::remove(dir.Path("new.txt"));
  }
}

TEST(TextFileTest, SavedLinesAreTheLinesTheDocumentLoaderReads) {
  testkit::ScratchDir dir;
  const std::string text = "first line\n\n  indented |Button| line\nlast line without an end";
  const std::string path = dir.Path("doc.txt");
  WriteTextFile(path, EncodeTextFile(text, {}, Form(false)));
  core::LineBuffer buffer;
  ASSERT_EQ(core::LoadTextFile(path, buffer), 4);
  EXPECT_EQ(buffer.Line(1), "first line\xEA");
  EXPECT_EQ(buffer.Line(2), "\xEA");
  EXPECT_EQ(buffer.Line(3), "  indented |Button| line\xEA");
  EXPECT_EQ(buffer.Line(4), "last line without an end\xEA");
}

TEST(TextFileTest, ReadingRefusesWhatIsNoTextFile) {
  testkit::ScratchDir dir;
  EXPECT_EQ(ReadTextFile(dir.Path("missing.txt"), 100, true).status, TextFileRead::Status::kCannotOpen);
  EXPECT_EQ(ReadTextFile(dir.MakeDirectory("sub"), 100, true).status, TextFileRead::Status::kCannotOpen);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadTextFile(dir.Path("fifo"), 100, true).status, TextFileRead::Status::kCannotOpen) << "and no wait";
  EXPECT_EQ(ReadTextFile(dir.Write("big.txt", std::string(101, 'x')), 100, true).status,
            TextFileRead::Status::kTooLarge);
  const TextFileRead fits = ReadTextFile(dir.Write("fits.txt", std::string(100, 'x')), 100, true);
  EXPECT_EQ(fits.status, TextFileRead::Status::kOk);
  EXPECT_EQ(fits.decoded.text.size(), 100u);
  if (::geteuid() != 0) {
    const std::string locked = dir.Write("locked.txt", "x");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    EXPECT_EQ(ReadTextFile(locked, 100, true).status, TextFileRead::Status::kDenied);
  }
}

TEST(TextFileTest, AFailedWriteLeavesTheOldFileWhole) {
  testkit::ScratchDir dir;
  const std::string path = dir.Write("notes.txt", "the old text\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  int code = 0;
  try {
    // Lives inside the try, so it is gone before the second write. 5000 bytes against 1000 make
    // this one fail.
    testkit::FileSizeLimit limit(1000);
    WriteTextFile(path, std::string(5000, 'x'));
  } catch (const platform::IoError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(dir.Read("notes.txt"), "the old text\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
      << "no half-written file is left beside it";
  WriteTextFile(path, "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The replacement is a new file, so the bits set by chmod above must have been carried over.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Rescue files take the first name that nothing has, in either case of letters and whatever it is (a
// dangling link too), and never touch what is there; they keep the document's permission bits.
TEST(TextFileTest, RescueFilesTakeTheFirstFreeNameAndReplaceNothing) {
  testkit::ScratchDir dir;
  const std::string doc = dir.Write("notes.txt", "the document\r\n");
  ASSERT_EQ(::chmod(doc.c_str(), 0640), 0);
  EXPECT_EQ(FindRescueFile(doc), std::nullopt);
  EXPECT_EQ(WriteRescueFile(doc, "first\r\n"), dir.Path("notes.txt.sav"));
  EXPECT_EQ(WriteRescueFile(doc, "second\r\n"), dir.Path("notes.txt.sav2"));
  EXPECT_EQ(FindRescueFile(doc), dir.Path("notes.txt.sav2"));
  // A link to nowhere looks missing to a check that follows links, and the name in capitals to one
  // that minds case; both must count as taken, so the third rescue gets number 5.
  std::filesystem::create_symlink("nowhere", dir.path() / "notes.txt.sav3");
  dir.Write("NOTES.TXT.SAV4", "someone else's");
  EXPECT_EQ(WriteRescueFile(doc, "third\r\n"), dir.Path("notes.txt.sav5"));

  EXPECT_EQ(dir.Read("notes.txt"), "the document\r\n");
  EXPECT_EQ(dir.Read("notes.txt.sav"), "first\r\n");
  EXPECT_EQ(dir.Read("notes.txt.sav2"), "second\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "notes.txt.sav3"));
  EXPECT_EQ(dir.Read("NOTES.TXT.SAV4"), "someone else's");
  EXPECT_EQ(dir.Read("notes.txt.sav5"), "third\r\n");
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("notes.txt.sav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The run from NAME.sav is broken by the link: the last rescue named is the one before it.
  EXPECT_EQ(FindRescueFile(doc), dir.Path("notes.txt.sav2"));
}

// A rescue that cannot be written beside the document goes to the state folder, named by the
// document's whole path; where nothing can be written it raises nothing and leaves nothing.
TEST(TextFileTest, ARescueWhereTheDocumentsDirectoryCannotTakeIt) {
  testkit::ScratchDir dir;
  const std::string state = dir.Path("state");
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  const std::string lost = dir.Path("no/such/notes.txt");
  std::string flat = lost;
  std::replace(flat.begin(), flat.end(), '/', '%');
  EXPECT_EQ(WriteRescueFile(lost, "text"), state + "/scrivona/" + flat + ".sav");
  EXPECT_EQ(FindRescueFile(lost), state + "/scrivona/" + flat + ".sav");
  struct stat st;
  ASSERT_EQ(::stat((state + "/scrivona").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";

  const std::string doc = dir.Write("notes.txt", "the document\r\n");
  ::setenv("XDG_STATE_HOME", dir.Path("notes.txt").c_str(), 1);  // a file: no folder can be made there
  {
    testkit::FileSizeLimit limit(100);
    EXPECT_EQ(WriteRescueFile(doc, std::string(500, 'y')), std::nullopt);
  }
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(WriteRescueFile(dir.Path("new.txt"), "new\r\n"), dir.Path("new.txt.sav"))
      << "a document not yet saved has its rescue beside where it would be";
}

TEST(TextFileTest, BlockFilesThroughTheHooks) {
  testkit::ScratchDir dir;
  testkit::InDirectory here(dir.path());
  EditorHooks hooks;
  SetFileHooks(hooks, Form(true));
  dir.Write("Part.TXT", "Caf\xC3\xA9\r\nend");
  EXPECT_TRUE(hooks.file_exists("part.txt"));
  std::filesystem::create_symlink("nowhere.txt", dir.path() / "dangling.txt");
  EXPECT_TRUE(hooks.file_exists("dangling.txt")) << "asked about before it is written through";
  EXPECT_FALSE(hooks.file_exists("nowhere.txt"));
  const BlockRead read = hooks.read_block("part.txt");
  EXPECT_EQ(read.status, BlockRead::Status::kOk);
  EXPECT_EQ(read.text, "Caf\x82\nend");
  EXPECT_EQ(hooks.read_block("none.txt").status, BlockRead::Status::kNotFound);
  dir.MakeDirectory("sub");
  EXPECT_EQ(hooks.read_block("sub").status, BlockRead::Status::kError);
  dir.Write("big.txt", std::string(kTextBufferSize + 1, 'x'));
  EXPECT_EQ(hooks.read_block("big.txt").status, BlockRead::Status::kTooLarge);

  EXPECT_EQ(hooks.write_block("out.txt", "Caf\x82\n", {}), BlockWrite::kOk);
  EXPECT_EQ(dir.Read("out.txt"), "Caf\xC3\xA9\r\n") << "the block goes out in the text's own form";
  EXPECT_EQ(hooks.write_block("PART.txt", "x", {}), BlockWrite::kOk);
  EXPECT_EQ(dir.Read("Part.TXT"), "x") << "the file that is there is the one replaced";
  EXPECT_EQ(hooks.write_block("no/such/dir/x.txt", "x", {}), BlockWrite::kCannotCreate);
  // A pipe keeps its place: the block is not written over it.
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0644), 0);
  EXPECT_EQ(hooks.write_block("pipe", "x", {}), BlockWrite::kCannotCreate);
  EXPECT_EQ(platform::KindOf("pipe"), platform::EntryKind::kOther);
  testkit::FileSizeLimit limit(100);
  EXPECT_EQ(hooks.write_block("out.txt", std::string(500, 'y'), {}), BlockWrite::kDiskFull);
  EXPECT_EQ(dir.Read("out.txt"), "Caf\xC3\xA9\r\n");
}

}  // namespace
}  // namespace scv::editor
