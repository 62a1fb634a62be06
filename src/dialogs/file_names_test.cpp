// Asking for, checking and taking apart file names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "dialogs/dialogs.h"
#include "platform/keys.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::dialogs {
namespace {

using platform::Attr;
using testkit::ScriptedScreen;
namespace k = platform;
namespace fs = std::filesystem;

// A private directory that the tests make the current one, as the program works in its current directory.
class InTempDir : public ::testing::Test {
 protected:
  // Directory iteration comes in no fixed order, so the names are sorted to compare with a literal
  // list. Links appear under their own names, even when they lead nowhere.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The message of the error box that the dialog waited on, or empty when none was shown.
  static std::string ErrorShown(const ScriptedScreen& s) {
    // No key read means that no box was waited on, and back() on an empty list would be undefined.
    if (s.term.at_reads().empty()) return {};
    std::string row = s.term.at_reads().back().RowText(19);
    // Strips blanks and the frame character 0xBA from both ends of row 19, leaving blanks inside
    // the message alone. A row of nothing else gives npos for both searches, so testing first is
    // enough.
    size_t first = row.find_first_not_of(" \xba"), last = row.find_last_not_of(" \xba");
    return first == std::string::npos ? std::string() : row.substr(first, last - first + 1);
  }

  // Members are built in this order and destroyed in reverse: dir_ takes its path from scratch_,
  // and here_ takes dir_. Reordering them would use a member before it exists, and here_ has to
  // end before scratch_ does.
  ScriptedScreen s_;
  testkit::ScratchDir scratch_;
  fs::path dir_ = scratch_.path();
  testkit::InDirectory here_{dir_};
};

using CheckFileNameTest = InTempDir;

TEST_F(CheckFileNameTest, WildCardsAreRefused) {
  // The directory is empty, so none of these patterns is also the shown name of an existing entry,
  // which would let it pass.
  for (const char* name : {"*.TXT", "guide?.exe", "docs/*"}) {
    // A new screen for each name keeps ErrorShown from finding the box of an earlier round.
    ScriptedScreen s;
    s.term.Keys({k::kKeyEnter});
    EXPECT_FALSE(CheckFileName(s.con, name)) << name;
    EXPECT_EQ(ErrorShown(s), "Wild cards are not supported.");
  }
  EXPECT_TRUE(Entries().empty());
}

// CheckFileName may have to probe whether a missing name can be created. The empty listing at the
// end proves that the probe cleans up, for a relative and an absolute path alike. The empty name
// passes before any look at the disk.
TEST_F(CheckFileNameTest, CreatableNamePassesAndLeavesNothing) {
  EXPECT_TRUE(CheckFileName(s_.con, "NEWFILE.EXE"));
  EXPECT_TRUE(CheckFileName(s_.con, (dir_ / "other.txt").string()));
  EXPECT_TRUE(CheckFileName(s_.con, ""));
  EXPECT_TRUE(s_.term.at_reads().empty()) << "no error box";
  EXPECT_TRUE(Entries().empty());
}

TEST_F(CheckFileNameTest, ExistingEntriesPassUntouched) {
  scratch_.Write("guide.txt", "the author's text\r\n");
  // Read-only on purpose: an existing entry is accepted before any probe, so this check does not
  // ask whether the file can be written.
  fs::permissions("guide.txt", fs::perms::owner_read);
  fs::create_directory("docs");
  // A link to nowhere: probing through it would create its target.
  fs::create_symlink(dir_ / "target.txt", "dangling");
  // Shown with "?" for the characters without a glyph: no wild card, since it finds its file.
  scratch_.Write("日本.txt", "x");
  for (const char* name : {"guide.txt", "GUIDE.TXT", "docs", "dangling", "??.txt"})
    EXPECT_TRUE(CheckFileName(s_.con, name)) << name;
  EXPECT_TRUE(s_.term.at_reads().empty());
  EXPECT_EQ(scratch_.Read("guide.txt"), "the author's text\r\n");
  // No target.txt here: the dangling link was accepted as an entry and not followed by a creating
  // probe.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling", "docs", "guide.txt", "日本.txt"}));
}

TEST_F(CheckFileNameTest, UncreatableNameIsRefused) {
  // A NUL byte would cut the name short for the system: "guide.txt" exists, but this name does not.
  const std::string with_nul("guide.txt\0.bak", 14);
  // Four reasons to fail: a missing directory, a plain file used as a directory, a part longer
  // than the usual 255-byte limit, and a NUL inside the name. The length 14 given for the last is
  // 9 for "guide.txt", 1 for the NUL and 4 for ".bak"; without it the string would stop at the
  // NUL.
  for (const std::string& name :
       std::vector<std::string>{"nodir/guide.exe", "guide.txt/x", std::string(300, 'n'), with_nul}) {
    scratch_.Write("guide.txt", "x");
    ScriptedScreen s;
    s.term.Keys({k::kKeyEnter});
    EXPECT_FALSE(CheckFileName(s.con, name));
    // A screen row holds 80 characters. The prefix takes 18, so of the 300 letters only 62 are
    // expected to show.
    EXPECT_EQ(ErrorShown(s), ("Illegal file name " + name).substr(0, 80));
    // The box must have consumed its one key, so the dialog really waited.
    EXPECT_EQ(s.term.keys_left(), 0u);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"guide.txt"}));
}

// A name whose last part is empty, "." or ".." can only name a directory, never a file to write.
TEST_F(CheckFileNameTest, NamesWithoutABaseNameAreIllegal) {
  // "sub" exists, yet "sub/" and "sub/.." are refused, because the last part of the name is judged
  // before existence is considered.
  fs::create_directory("sub");
  for (const char* name : {"/", "sub/", ".", "..", "sub/.", "sub/.."}) {
    ScriptedScreen s;
    s.term.Keys({k::kKeyEnter});
    EXPECT_FALSE(CheckFileName(s.con, name)) << name;
    EXPECT_EQ(ErrorShown(s), std::string("Illegal file name ") + name);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"sub"}));
}

// What RequireFile and CheckOutputFile let through, and what they say of the rest.
TEST_F(CheckFileNameTest, RequireFileAndCheckOutputFile) {
  scratch_.Write("Notes.TXT", "x");
  fs::create_directory("docs");
  // An ASSERT, since without the pipe the two pipe cases below would fail for a misleading reason.
  ASSERT_EQ(::mkfifo("pipe.txt", 0644), 0);
  using Check = bool (*)(Console&, const std::string&);
  struct Case {
    const char* what;
    // RequireFile and CheckOutputFile are overloaded; this pointer type selects the versions that
    // take a Console.
    Check check;
    const char* name;
    std::string message;  // empty: let through
  };
  const Case cases[] = {
      {"a file to read", RequireFile, "Notes.TXT", ""},
      {"in other letters", RequireFile, "notes.txt", ""},
      {"none to read", RequireFile, "missing.txt", "The file missing.txt was not found."},
      {"a directory to read", RequireFile, "docs", "docs is a directory, not a file."},
      {"a pipe to read", RequireFile, "pipe.txt", "pipe.txt is a device or a pipe, not a file."},
      {"a device to read", RequireFile, "/dev/zero", "/dev/zero is a device or a pipe, not a file."},
      {"an old file to replace", CheckOutputFile, "Notes.TXT", ""},
      {"a new file", CheckOutputFile, "NEW.EXE", ""},
      {"a directory to replace", CheckOutputFile, "docs", "docs is a directory, not a file."},
      {"a pipe to replace", CheckOutputFile, "pipe.txt", "pipe.txt is a device or a pipe, not a file."},
  };
  for (const Case& c : cases) {
    ScriptedScreen s;
    // Queued for the passing cases too, where it stays unread, so this loop does not check the
    // number of keys left.
    s.term.Keys({'x'});
    // The expected result follows from the message: an empty one means true.
    EXPECT_EQ(c.check(s.con, c.name), c.message.empty()) << c.what;
    EXPECT_EQ(ErrorShown(s), c.message) << c.what;
  }
  // "NEW.EXE" passed the check but must not have been created by it.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Notes.TXT", "docs", "pipe.txt"}));
}

TEST_F(CheckFileNameTest, CheckOutputFileInAWriteProtectedDirectory) {
  // Root can write whatever the permission bits say, so the refusal would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  scratch_.Write("GUIDE.EXE", "old");
  // Only the directory loses its write permission. The old file itself stays writable, so the
  // message has to name the directory as the reason.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  s_.term.Keys({'x'});
  EXPECT_FALSE(CheckOutputFile(s_.con, "GUIDE.EXE"));
  EXPECT_EQ(ErrorShown(s_), "GUIDE.EXE cannot be written: its directory is write-protected.");
  // Write permission comes back so that entries can be removed from the directory again.
  fs::permissions(dir_, fs::perms::owner_all);
}

TEST(PathTest, StripExtension) {
  struct Case {
    const char* path;
    const char* stripped;
  };
  // Only a dot in the last part counts, so "my.docs/guide" stays whole. In ".hidden.txt" the last
  // dot is at index 7 and cuts there; in ".profile" it is at 0 and stays; ".." is kept because it
  // has nothing but dots. "docs//guide.txt" also shows doubled separators shrinking to one.
  const Case cases[] = {
      {"docs/guide.txt", "docs/guide"},
      {"/guide.txt", "/guide"},
      {"guide.txt", "guide"},
      {"guide", "guide"},
      {"/home/ann/docs/guide.tar.gz", "/home/ann/docs/guide.tar"},
      {"my.docs/guide", "my.docs/guide"},
      {"my.docs/guide.txt", "my.docs/guide"},
      {"docs//guide.txt", "docs/guide"},
      {"docs/", "docs/"},
      {"guide.", "guide"},
      {".profile", ".profile"},
      {"docs/.hidden.txt", "docs/.hidden"},
      {"../guide.txt", "../guide"},
      {"..", ".."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;
}

TEST(PathTest, ProgramDirectoryIsTheDirectoryOfTheProgramsOwnFile) {
  ScriptedScreen s;
  // The first pair is spelled out because the element type cannot be deduced from bare braces.
  // "/scv" has its slash at index 0 and keeps just that; "scv" has none and gives "./".
  for (auto [own, dir] : {std::pair{"/opt/scv/bin/scv", "/opt/scv/bin/"}, {"/scv", "/"}, {"scv", "./"}}) {
    s.services.own_path = own;
    EXPECT_EQ(ProgramDirectory(s.con), dir) << own;
  }
}

using AskFileNameTest = InTempDir;

TEST_F(AskFileNameTest, TheWindowAndItsField) {
  s_.Pattern();
  // Copied before the dialog opens, to prove at the end that the window put back what it covered.
  const platform::CellBuffer before = s_.con.screen();
  s_.con.set_text_attr(Attr(k::kWhite, k::kMagenta));
  s_.term.Type("guide.txt");
  s_.term.Keys({k::kKeyEnter});
  EXPECT_EQ(AskFileName(s_.con, "TEXT", "*.*", true, true), "guide.txt");
  // The first read shows the window before typing; the last read, used further down, shows it with
  // the whole name entered.
  const auto& first = s_.term.at_reads().front();
  const uint8_t frame = Attr(k::kYellow, k::kBlue), field = Attr(k::kYellow, k::kBlack);
  EXPECT_EQ(first.at(17, 14), (platform::Cell{201, frame}));
  EXPECT_EQ(first.at(63, 19), (platform::Cell{188, frame}));
  EXPECT_EQ(first.Text(25, 15, 30), "Enter name of TEXT file.      ");
  EXPECT_EQ(first.at(25, 15).attr, frame);
  EXPECT_EQ(first.at(24, 16), (platform::Cell{' ', frame}));
  // The field runs from column 25 to 52, 28 cells. Columns 24 and 53 are checked as well, to pin
  // both of its edges.
  EXPECT_EQ(first.at(25, 16), (platform::Cell{' ', field}));
  EXPECT_EQ(first.at(52, 16), (platform::Cell{' ', field}));
  EXPECT_EQ(first.at(53, 16).attr, frame);
  EXPECT_EQ(first.Text(27, 18, 26), "Press Enter for Directory.");
  EXPECT_EQ(first.at(27, 18).attr, frame);
  const auto& typed = s_.term.at_reads().back();
  EXPECT_EQ(typed.Text(25, 16, 10), "guide.txt ");
  EXPECT_EQ(typed.at(25, 16).attr, field);
  // The window is gone, the cursor hidden, the caller's text colour kept.
  EXPECT_EQ(s_.con.screen(), before);
  EXPECT_FALSE(s_.con.cursor().visible);
  EXPECT_EQ(s_.con.text_attr(), Attr(k::kWhite, k::kMagenta));
}

TEST_F(AskFileNameTest, WithoutTheDirectoryNoPromptAndEmptyStaysEmpty) {
  s_.term.Keys({k::kKeyEnter});
  EXPECT_EQ(AskFileName(s_.con, "FILELIST", "*.LST", false, true), "");
  // Exactly one read, the Enter in the field: a picker would have waited for a key of its own.
  EXPECT_EQ(s_.term.at_reads().size(), 1u) << "no picker";
  // The same 26 cells that hold the directory prompt in the test above.
  EXPECT_EQ(s_.term.at_reads().back().Text(27, 18, 26), std::string(26, ' '));
}

TEST_F(AskFileNameTest, EndingKeys) {
  // Lower case on purpose: the pattern "*.HYP" has to match it regardless of case.
  scratch_.Write("a.hyp", "x");
  struct Case {
    const char* name;
    std::string typed;
    std::vector<int> keys;
    std::string result;
  };
  // Where the picker opens, the first key ends the field and the second answers the picker. A
  // picked file comes back with its full path, a typed name as typed apart from trailing blanks.
  // Three blanks therefore shrink to nothing and open the picker.
  const Case cases[] = {
      {"Esc forgets what was typed", "guide.txt", {k::kKeyEsc}, ""},
      {"the right button too", "guide.txt", {k::kMouseRightButton}, ""},
      {"Page Up accepts without a character", "ab", {k::kKeyPgUp}, "ab"},
      {"F10 accepts", "x.lst", {k::kKeyF10}, "x.lst"},
      {"the left button accepts", "x", {k::kMouseLeftButton}, "x"},
      {"leading blanks stay, trailing go", "  a b  ", {k::kKeyDown}, "  a b"},
      {"Enter on empty opens the picker", "", {k::kKeyEnter, k::kKeyEnter}, (dir_ / "a.hyp").string()},
      {"leaving the picker gives empty", "", {k::kKeyEnter, k::kKeyEsc}, ""},
      {"blanks only count as empty", "   ", {k::kKeyPgDn, k::kKeyEnter}, (dir_ / "a.hyp").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedScreen s;
    s.term.Type(c.typed);
    for (int key : c.keys) s.term.Keys({key});
    EXPECT_EQ(AskFileName(s.con, "HYPERTEXT", "*.HYP", true, false), c.result);
    // A leftover key would mean that the picker did not open or that the field ended too early.
    EXPECT_EQ(s.term.keys_left(), 0u);
  }
}

TEST_F(AskFileNameTest, PickFileKeepsTheLastDirectoryChangeSetting) {
  fs::create_directory("sub");
  scratch_.Write("b.txt", "x");
  // The directories show in the picker only while changing directory is allowed.
  auto picker_lists_directories = [](const ScriptedScreen& s) {
    for (int row = 1; row <= platform::kRows; ++row)
      if (s.term.at_reads().back().RowText(row).find("<DIR>") != std::string::npos) return true;
    return false;
  };
  // One screen serves the whole test, because the setting lives in its services and has to survive
  // from call to call.
  ScriptedScreen s;
  // Going false, true, false shows that the setting can be switched on and also off again.
  for (bool allow : {false, true, false}) {
    SCOPED_TRACE(allow);
    // Esc leaves the name field without opening a picker, yet the setting must be stored all the
    // same.
    s.term.Keys({k::kKeyEsc});
    EXPECT_EQ(AskFileName(s.con, "TEXT", "*.*", true, allow), "");
    EXPECT_EQ(s.services.picker_may_change_directory, allow);
    // Two calls, so that a setting used up by the first PickFile would be noticed.
    for (int later = 0; later < 2; ++later) {
      s.term.Keys({k::kKeyEsc});
      EXPECT_EQ(PickFile(s.con, "*.TXT"), "");
      EXPECT_EQ(picker_lists_directories(s), allow);
    }
  }
  // The last round left directories out of the list, so b.txt is the only entry and Enter takes
  // it.
  s.term.Keys({k::kKeyEnter});
  EXPECT_EQ(PickFile(s.con, "*.TXT"), (dir_ / "b.txt").string());
}

TEST_F(AskFileNameTest, PickFileWithNothingToOfferGivesEmpty) {
  ScriptedScreen s;
  s.term.Keys({k::kKeyEsc});
  // Called only to store that changing directory is not allowed; with no directories to list and
  // no matching file, the picker has nothing to offer.
  AskFileName(s.con, "HYPERTEXT", "*.HYP", true, false);
  EXPECT_EQ(PickFile(s.con, "*.HYP"), "");
}

}  // namespace
}  // namespace scv::dialogs
