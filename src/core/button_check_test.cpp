/*
 * Checks the button rules on single lines, then whole warning lists against a small database built
 * from source in a scratch directory. The fixture's entries each stand for one case: reached,
 * unreached, hidden by a later namesake, or naming files that are or are not there. Since whole
 * lists are compared, the order of the warnings and their exact wording are part of what is
 * tested.
 */
#include "core/button_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/files.h"
#include "testkit/files.h"

namespace scv::core {

// Printed whole when a list differs.
void PrintTo(const ButtonWarning& w, std::ostream* os) {
  *os << "{" << w.file << ", " << w.line << ", " << w.message << "}";
}

namespace {

TEST(LineButton, IsFoundAsTheViewerFindsIt) {
  struct Case {
    std::string line;
    std::optional<std::string> button;
  };
  // The last two cases sit on either side of kMaxBarDistance: 29 letters put the second bar 30
  // columns after the first, which still makes a button, and 30 letters put it 31 columns after,
  // which does not.
  const Case cases[] = {
      {"no bars at all", std::nullopt},
      {"a |Button| here", "Button"},
      {"only |the first| pair |counts|", "the first"},
      {"~ a tilde shows |bars| as typed", std::nullopt},
      {"a lone | bar", std::nullopt},
      {"||", ""},
      {"|" + std::string(29, 'w') + "|", std::string(29, 'w')},
      {"|" + std::string(30, 'w') + "| too far apart", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LineButton(c.line), c.button) << c.line;
}

class ButtonCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Of the programs, demo.exe is left out on purpose, tool.sh is written below, and sh is
    // expected on PATH. Of the voices, only hello gets a file.
    dir.Write("help.hys",
              "ORBIT\r\n The path a planet takes.\r\n\r\n"
              "PLANETS\r\n Eight of them.\r\n\r\n"
              "ANTHEM\r\n #Panthem\r\n\r\n"
              "HELLO\r\n #Vgone /M hello\r\n\r\n"
              "DEMO\r\n #Zdemo.exe,/a\r\n #Ush -c true\r\n #Ztool.sh\r\n\r\n"
              "TWICE\r\n The first.\r\n\r\n"
              "TWICE\r\n The second.\r\n\r\n");
    // The build writes help.HYP, which the index and the open file below are both taken from, so
    // it must succeed first.
    ASSERT_EQ(BuildDatabase("help.hys", 0, 3, [](const std::string&) {}), BuildResult::kBuilt);
    dir.Write("hello.WAV", "RIFF");  // found in any case
    dir.Write("tool.sh", "#!/bin/sh\n");
    index = ReadEntryIndex("help.HYP", [](const std::string&) {});
    ASSERT_TRUE(index);
    file = std::make_unique<platform::File>("help.HYP", platform::File::Mode::kRead);
  }
  // Points into the fixture's `index` and `file`, so the result may not outlive the test.
  CheckedDatabase Database() { return {&*index, file.get(), "help.HYP", "."}; }

  testkit::ScratchDir dir;
  // Must stay below `dir`, whose path its initialiser uses: members are set up in the order of
  // their declaration.
  testkit::InDirectory in_dir{dir.path()};
  std::optional<EntryIndex> index;
  std::unique_ptr<platform::File> file;
};

TEST_F(ButtonCheckTest, ListsWhatAReaderWouldFind) {
  const std::vector<CheckedDocument> docs = {
      {"guide.txt",
       "",
       {"The |orbit| of a planet.", "A typo: |Orbitt| here.", "~A line that shows |Orbitt| as typed.",
        "|Anthem| and |Planets|: only the first pair counts", "|Hello|", "|Demo|",
        "Bars |too far apart for a button, so no button| at all", "|Twice|"}},
      {"more.txt", "", {"", "|Orbitt|" + std::string(1, static_cast<char>(kLineEndMark))}},
  };
  // Document warnings come first, then the entries in the order of the source. The tilde line and
  // the second pair on the Anthem line give nothing, so PLANETS stays unreached although a line
  // names it.
  const std::vector<ButtonWarning> expected = {
      {"guide.txt", 2, "|Orbitt| has no entry"},
      {"more.txt", 2, "|Orbitt| has no entry"},
      {"help.HYP", 0, "no button reaches the entry |PLANETS|"},
      {"help.HYP", 0, "the entry |ANTHEM| plays anthem.MUS, which is not beside help.HYP"},
      {"help.HYP", 0,
       "the entry |HELLO| plays the voice gone, of which no .WAV, .VOC, .UNC, .ULA or .VOI file is beside help.HYP"},
      {"help.HYP", 0, "the entry |DEMO| starts demo.exe, which is neither on PATH nor beside help.HYP"},
      {"help.HYP", 0, "the entry |TWICE| is never shown: a later entry has the same button word"},
  };
  EXPECT_EQ(CheckButtons(docs, Database()), expected);

  // The database alone: only what its entries name.
  const std::vector<ButtonWarning> commands(expected.begin() + 3, expected.end() - 1);
  // The slice drops the first three warnings (two for Orbitt, one for PLANETS) and the last
  // (TWICE), which all depend on documents. The three for ANTHEM, HELLO and DEMO remain.
  EXPECT_EQ(CheckButtons({}, Database(), false), commands);
  EXPECT_EQ(CheckDatabaseCommands("help.HYP"), commands);

  // What the entries name is looked for beside the database, not in the current directory.
  dir.MakeDirectory("elsewhere");
  dir.Write("elsewhere/ANTHEM.mus", "CDE");
  CheckedDatabase there = Database();
  // hello.WAV and tool.sh still lie in the current directory but no longer count, so both are now
  // reported. The tune is found as ANTHEM.mus although the entry asks for anthem.MUS, and sh is
  // still found on PATH.
  there.directory = dir.Path("elsewhere");
  const std::vector<ButtonWarning> found = CheckButtons({}, there, false);
  const char* named[] = {"the voice gone", "the voice hello", "starts demo.exe", "starts tool.sh"};
  // Asserted so that the loop cannot index past the end of `named`.
  ASSERT_EQ(found.size(), std::size(named));
  for (size_t i = 0; i < found.size(); ++i) EXPECT_NE(found[i].message.find(named[i]), std::string::npos) << i;
}

TEST_F(ButtonCheckTest, ACleanGuideGivesNoLine) {
  // The words are typed in mixed case, and PLANETS gets a line of its own because the first line's
  // second pair does not count.
  const std::vector<CheckedDocument> docs = {
      {"guide.txt", "", {"|Orbit| |Planets|", "|PLANETS|", "|anthem|", "|hello|", "|demo|", "|twice|", "plain text"}}};
  dir.Write("anthem.MUS", "CDEFGAB");
  dir.Write("demo.exe", "");
  // Any one of the voice extensions is enough, here .voi in lower case.
  dir.Write("gone.voi", "");
  const std::vector<ButtonWarning> found = CheckButtons(docs, Database());
  ASSERT_EQ(found.size(), 1u);  // the earlier of the two entries of one word cannot be reached
  EXPECT_EQ(found[0].message, "the entry |TWICE| is never shown: a later entry has the same button word");
}

TEST(ButtonCheck, WithoutADatabaseButtonsGetOneLine) {
  const std::vector<CheckedDocument> docs = {
      {"a.txt", "", {"no buttons here"}},
      {"b.txt", "document 2: ", {"", "", "one |button|", "|two|", "~|not| one"}},
      {"c.txt", "", {"|three|"}},
  };
  const std::vector<ButtonWarning> expected = {
      {"b.txt", 3,
       "document 2: the documents hold 3 buttons but no HyperText file is attached: readers will see the bars as "
       "typed"}};
  EXPECT_EQ(CheckButtons(docs, std::nullopt), expected);
  // A document without buttons needs no database, so nothing is said.
  EXPECT_TRUE(CheckButtons({docs[0]}, std::nullopt).empty());
  EXPECT_EQ(WarningText(expected[0]).substr(0, 21), "b.txt, line 3: docume");
  EXPECT_EQ(WarningText({"help.HYP", 0, "x"}), "help.HYP: x");
}

}  // namespace
}  // namespace scv::core
