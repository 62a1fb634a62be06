/*
 * Checks how bars and tildes become buttons, first by calling ShowLine directly, then through a
 * BrowserRig that runs the browser on scripted keys. Each rig test sets the lines, queues keys
 * ending in q, runs, and inspects the screens kept in at_reads. The index of such a screen is the
 * number of keys read before it.
 */
#include "viewer/line_drawing.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "testkit/browser_rig.h"
#include "tui/draw.h"

namespace scv::viewer {
namespace {

using namespace platform;
using testkit::BrowserRig;

TEST(LineDrawing, BarsAndTildeInTheHyperTextViewer) {
  struct Case {
    std::string stored, shown;
    int button_col;
    std::string button;
  };
  // These two sit on either side of the pairing limit: at 31 columns the second bar is not paired
  // and stays visible, though the first is still blanked.
  const std::string far = "|" + std::string(30, 'w') + "|";   // bars 31 columns apart
  const std::string near = "|" + std::string(29, 'w') + "|";  // 30 apart: a word of 29
  const Case cases[] = {
      {"See |Printing| first", "See  Printing  first", 5, "Printing"},
      {"a|b", "a b", 0, ""},
      {"x~|y|z", "x|y|z", 0, ""},
      {"~~|a|", "~|a|", 0, ""},
      {"one |two| three |four|", "one  two  three |four|", 5, "two"},
      {far + " x", " " + std::string(30, 'w') + "| x", 0, ""},
      {near, " " + std::string(29, 'w') + " ", 1, std::string(29, 'w')},
      {"|Big Words| end", " Big Words  end", 1, "Big Words"},
      {"no bars at all", "no bars at all", 0, ""},
  };
  for (const Case& c : cases) {
    const ShownLine line = ShowLine(Variant::kHyperText, c.stored);
    EXPECT_EQ(line.text, c.shown) << c.stored;
    EXPECT_EQ(line.button_col, c.button_col) << c.stored;
    EXPECT_EQ(line.button, c.button) << c.stored;
    // The plain variant must return the same input unchanged and without a button, whatever bars
    // or tilde it holds.
    const ShownLine plain = ShowLine(Variant::kPlain, c.stored);
    EXPECT_EQ(plain.text, c.stored);
    EXPECT_EQ(plain.button_col, 0);
  }
}

TEST(LineDrawing, ButtonHighlightCoversBothBarsAndTheWord) {
  BrowserRig rig;
  rig.settings.colors.text = kWhite;
  rig.settings.colors.background = kBlue;
  rig.Lines({"See |Printing| first", "a|b", "x~|y|z", "|Index| and |More|", "See |Printing| again"});
  rig.term.Keys({'q'});
  rig.Run(Variant::kHyperText);
  const CellBuffer& s = rig.last();
  EXPECT_EQ(s.RowText(1), tui::PadTo("See  Printing  first", 80));
  EXPECT_EQ(s.at(4, 1).attr, Attr(kWhite, kBlue));
  // "See " fills columns 1 to 4, the bars stand at 5 and 14 and the word between them; columns 4
  // and 15 show that the highlight does not spill over.
  for (int col = 5; col <= 14; ++col) EXPECT_EQ(s.at(col, 1).attr, kButtonAttr) << col;
  EXPECT_EQ(s.at(15, 1).attr, Attr(kWhite, kBlue));
  EXPECT_EQ(s.RowText(2).substr(0, 4), "a b ");
  // The blank left by a lone bar keeps the text colours.
  EXPECT_EQ(s.at(2, 2).attr, Attr(kWhite, kBlue));
  EXPECT_EQ(s.RowText(3).substr(0, 6), "x|y|z ");
  EXPECT_EQ(s.RowText(4).substr(0, 19), " Index  and |More| ");
  EXPECT_EQ(s.at(12, 4).attr, Attr(kWhite, kBlue));
}

TEST(LineDrawing, SearchMatchAndButtonOnOneRowFollowTheDrawingOrder) {
  BrowserRig rig;
  std::vector<std::string> text(30, "plain line");
  text[1] = "See |Printing| first";
  text[29] = "last |Printing| line";
  rig.Lines(text);
  rig.term.Keys({'f'});
  rig.term.Type("print");
  rig.term.Keys({kKeyEnter, 'n', 'q'});
  rig.Run(Variant::kHyperText);
  // Every line drawn after the match's own writes the match again, over that row's button.
  const CellBuffer& over = rig.term.at_reads()[7];
  EXPECT_EQ(over.Text(5, 1, 10), " Printing ");
  EXPECT_EQ(over.at(5, 1).attr, kButtonAttr);
  for (int col = 6; col <= 10; ++col) EXPECT_EQ(over.at(col, 1).attr, kMatchAttr) << col;
  EXPECT_EQ(over.at(11, 1).attr, kButtonAttr);
  // On the bottom line nothing is drawn after the button, so the button stays on top.
  const CellBuffer& under = rig.last();
  EXPECT_EQ(under.Text(7, 25, 5), "7/30 ");
  for (int col = 6; col <= 15; ++col) EXPECT_EQ(under.at(col, 24).attr, kButtonAttr) << col;
}

TEST(LineDrawing, PlainViewerShowsBarsAndTildeUnchanged) {
  BrowserRig rig;
  rig.Lines({"See |Printing| first", "x~|y|z"});
  rig.term.Keys({'h', 'H', 'q'});
  BrowserActions actions;
  // Even with a lookup supplied, h and H must not reach it in the plain viewer.
  actions.hypertext_lookup = [](Console&, const ButtonList&) { FAIL(); };
  rig.Run(Variant::kPlain, actions);
  EXPECT_EQ(rig.last().RowText(1).substr(0, 21), "See |Printing| first ");
  EXPECT_EQ(rig.last().RowText(2).substr(0, 7), "x~|y|z ");
  EXPECT_EQ(rig.last().at(5, 1).attr, Attr(kLightGray, kBlack));
}

TEST(ButtonList, HoldsTheButtonsOfTheLastFullRedraw) {
  BrowserRig rig;
  std::vector<std::string> text(60, "plain line");
  text[0] = "a |Alpha| line";
  text[2] = "a |Beta| line";
  text[5] = "and |Alpha| again";
  text[30] = "later |Gamma|";
  rig.Lines(text);
  std::vector<ButtonList> seen;
  int restored_checks = 0;
  BrowserActions actions;
  actions.hypertext_lookup = [&](Console& con, const ButtonList& buttons) {
    seen.push_back(buttons);
    tui::FillRect(con, tui::Rect{1, 1, 80, 25}, 'X', 0x4E);  // whatever the lookup leaves goes again
    ++restored_checks;
  };
  rig.term.Keys({'h', kKeyPgDn, 'H', kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, 'h', 'q'});
  rig.Run(Variant::kHyperText, actions);
  ASSERT_EQ(seen.size(), 2u);  // the screen of lines 32-55 has no buttons: H does nothing there
  // Buttons are listed from the top row down, and a repeated word is kept.
  EXPECT_EQ(seen[0].words, (std::vector<std::string>{"Alpha", "Beta", "Alpha"}));
  EXPECT_EQ(seen[0].last, "Alpha");
  EXPECT_EQ(seen[1].words, (std::vector<std::string>{"Gamma"}));
  EXPECT_EQ(seen[1].last, "Gamma");
  // After the lookup the document is on the screen again, exactly as before.
  const auto& reads = rig.term.at_reads();
  EXPECT_EQ(reads[1], reads[0]);
  // The last h starts no lookup, so the screens before and after it must be equal.
  EXPECT_EQ(rig.last(), reads[reads.size() - 2]);
}

}  // namespace
}  // namespace scv::viewer
