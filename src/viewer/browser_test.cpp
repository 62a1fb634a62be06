/*
 * Plays scripted keys to a TextBrowser on a simulated terminal and compares the screens it leaves
 * with the expected text and colours. A test fills the rig with lines and settings, queues the
 * keys, and then runs the browser, which takes them one by one; each script must end in a key that
 * quits. The terminal records the screen at each key read, so at_reads()[i] is what the reader saw
 * before key i, that is, the effect of key i-1. The search, number parsing and bar text functions
 * are also checked directly, without a browser.
 */
#include "viewer/browser.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/keys.h"
#include "testkit/browser_rig.h"
#include "tui/draw.h"
#include "tui/window.h"
#include "viewer/help_box.h"
#include "viewer/information_bar.h"
#include "viewer/line_drawing.h"

namespace scv::viewer {
namespace {

using namespace platform;
using testkit::BrowserRig;
using testkit::ScreenWith;

// Sixteen columns. The position is written from column 7 and the up arrow stands in column 14, so
// seven characters, such as 100/100, fit in front of it.
const std::string kTop16 = std::string(" Top=        ") + "\x18 \x19";

TEST(InformationBar, TextsOfBothVariants) {
  struct Case {
    Variant variant;
    bool print;
    int line;
    std::string text;
  };
  const Case cases[] = {
      {Variant::kHyperText, false, 1, kTop16 + " PgDn PgUp -Scroll <H>yperT <Q>uit <F>ind <N>ext <G>oto F1-Help "},
      {Variant::kHyperText, true, 1, kTop16 + " PgDn PgUp  <H>yperTxt  <F>ind  <N>ext  <M>ore  <Q>uit  F1-Help "},
      {Variant::kHyperText, true, 2,
       " Top=          <G>oto# <P>rintScreen <Alt-P>rint All <Alt-D>isk <M>ore  F1-Help "},
      {Variant::kPlain, false, 1, kTop16 + " PgDn PgUp Home End -Scroll <Q>uit <F>ind <N>ext <G>oto F1-Help "},
      {Variant::kPlain, true, 1, kTop16 + " PgDn  PgUp -Scroll <Q>uit <F>ind <N>ext <G>oto <M>ore  F1-Help "},
      {Variant::kPlain, true, 2, " Top=             <P>rint Screen  <Alt-P>rint All  <Alt-D>isk  <M>ore  F1-Help "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InformationBarText(c.variant, c.print, c.line), c.text);
  }
  // Every text fills the row but the last, which is one short.
  for (size_t i = 0; i + 1 < std::size(cases); ++i) EXPECT_EQ(cases[i].text.size(), 80u) << i;
  EXPECT_EQ(cases[5].text.size(), 79u);
  EXPECT_EQ(PositionText(77, 100), "77/100");
  // The whole text would be 15 characters; it is cut after 12, which here loses the last three
  // digits of the line count.
  EXPECT_EQ(PositionText(1234567, 7654321), "1234567/7654");
}

TEST(Search, FoldsOnlyPlainLettersAndKeepsTheLinesOwnCase) {
  BrowserRig rig;
  rig.Lines({"nothing here", "Over THE hill", "caf\x82 CAF\x90", "the end"});
  auto m = SearchLines(*rig.lines, rig.line_count, 1, "the");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->line, 2);
  EXPECT_EQ(m->col, 6);
  EXPECT_EQ(m->text, "THE");
  m = SearchLines(*rig.lines, rig.line_count, 3, "tHe");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->line, 4);
  EXPECT_EQ(m->text, "the");
  // An accented letter matches only itself.
  m = SearchLines(*rig.lines, rig.line_count, 1, "caf\x90");
  // Column 1 has the same letters but ends in \x82, so the match is the second word, whose
  // capitals fold while its \x90 must be equal.
  ASSERT_TRUE(m);
  EXPECT_EQ(m->col, 6);
  EXPECT_FALSE(SearchLines(*rig.lines, rig.line_count, 1, "CAF\x82 caf\x82"));
  EXPECT_FALSE(SearchLines(*rig.lines, rig.line_count, 1, ""));
  EXPECT_FALSE(SearchLines(*rig.lines, rig.line_count, 5, "the"));
}

TEST(GotoLine, WhatCountsAsALineNumber) {
  EXPECT_EQ(ParseLineNumber("42"), 42);
  EXPECT_EQ(ParseLineNumber("  +7 "), 7);
  EXPECT_EQ(ParseLineNumber("-3"), -3);
  EXPECT_EQ(ParseLineNumber("0"), 0);
  // Twenty nines are more than 64 bits hold, so the value has to be limited without first being
  // read whole into an integer.
  EXPECT_EQ(ParseLineNumber("99999999999999999999"), 32767);
  EXPECT_EQ(ParseLineNumber("-99999999999"), -32768);
  // Refused are blanks inside the number, a sign without digits, a second sign and trailing
  // letters.
  for (const char* bad : {"", " ", "abc", "12a", "1 2", "+", "--1", "0x10"}) EXPECT_FALSE(ParseLineNumber(bad)) << bad;
}

// The key table with its range corrections: after the keys, which line is on row 1 and what row 25 says.
TEST(Browser, KeysAndRangeCorrections) {
  struct Case {
    int lines;
    std::vector<int> keys;
    int top;
  };
  const int g = 'g';
  // The largest top is the line count less 23, which puts the last line on row 24: for 100 lines
  // it is 77, and for 24 lines or fewer it is 1. A page is 24 lines, so PgDn goes from 1 to 25,
  // and PgDn, Down, PgUp gives 25, 26, 2. Goto 70 and PgDn would reach 94 and is held at 77. An
  // answer that is no number leaves top where it was.
  const Case cases[] = {
      {10, {kKeyDown, kKeyPgDn, kKeyEnd, kMouseDown}, 1},
      {10, {kKeyUp, kKeyPgUp, kKeyHome, kMouseUp}, 1},
      {100, {kKeyEnd}, 77},
      {100, {kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn}, 77},
      {100, {kKeyPgDn}, 25},
      {100, {kKeyPgDn, kKeyDown, kKeyDown, kMouseDown}, 28},
      {100, {kKeyPgDn, kKeyDown, kKeyPgUp}, 2},
      {100, {kKeyDown, kKeyDown, kKeyPgUp}, 1},
      {100, {kKeyEnd, kKeyUp, kMouseUp}, 75},
      {100, {kKeyEnd, kKeyHome}, 1},
      {100, {kKeyUp, kKeyUp}, 1},
      {100, {g, '7', '0', kKeyEnter, kKeyPgDn}, 77},
      {100, {g, '5', '0', kKeyEnter}, 50},
      {100, {g, '0', kKeyEnter}, 1},
      {100, {g, '-', '5', kKeyEnter}, 1},
      {100, {g, '5', '0', '0', kKeyEnter}, 77},
      {100, {kKeyPgDn, g, 'x', 'y', kKeyEnter}, 25},
      {100, {kKeyF2, 'z', kMouseLeftButton, kKeyPgDn}, 25},
      {0, {kKeyDown, kKeyEnd, kKeyPgDn}, 1},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.Numbered(c.lines);
    for (int key : c.keys) rig.term.Keys({key});
    rig.term.Keys({'q'});
    rig.Run(Variant::kPlain);
    const std::string where = std::to_string(c.lines) + " lines, case top " + std::to_string(c.top);
    const std::string position = std::to_string(c.top) + "/" + std::to_string(c.lines);
    EXPECT_EQ(rig.last().Text(7, 25, static_cast<int>(position.size())), position) << where;
    if (c.lines > 0) {
      EXPECT_EQ(rig.last().RowText(1), tui::PadTo("Line " + std::to_string(c.top), 80)) << where;
    }
    // The prompts took their own keys and the final q was read as a command, so nothing is left
    // over.
    EXPECT_EQ(rig.term.keys_left(), 0u);
  }
}

TEST(Browser, ShortDocumentsAndTheEmptyOne) {
  BrowserRig rig;
  rig.settings.colors.text = kYellow;
  rig.settings.colors.background = kBlue;
  rig.settings.colors.bar_text = kBlack;
  rig.settings.colors.bar_background = kCyan;
  rig.Numbered(10);
  rig.term.Keys({'q'});
  rig.Run(Variant::kPlain);
  const CellBuffer& s = rig.last();
  EXPECT_EQ(s.RowText(10), tui::PadTo("Line 10", 80));
  // Column 80 lies far behind the text: the blanks that fill up a row carry the document colours
  // too.
  EXPECT_EQ(s.at(80, 10).attr, Attr(kYellow, kBlue));
  for (int row = 11; row <= 24; ++row) EXPECT_EQ(s.RowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(s.at(1, 20).attr, Attr(kYellow, kBlue));
  EXPECT_EQ(s.Text(1, 25, 18), " Top= 1/10   \x18 \x19 P");
  EXPECT_EQ(s.at(1, 25).attr, Attr(kBlack, kCyan));
  EXPECT_EQ(s.at(80, 25).attr, Attr(kBlack, kCyan));

  BrowserRig empty;
  // Down has nowhere to go. N has no text to search for yet and opens the Find prompt, Enter
  // answers it with an empty text, and Esc then quits the browser.
  empty.term.Keys({kKeyDown, 'n', kKeyEnter, kKeyEsc});
  empty.Run(Variant::kHyperText);
  ASSERT_EQ(empty.term.at_reads().size(), 4u);
  // Read 2 is left out because the Find prompt covers the start of row 25 at that moment.
  for (size_t read : {0, 1, 3}) {
    const CellBuffer& shown = empty.term.at_reads()[read];
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(shown.RowText(row), std::string(80, ' '));
    EXPECT_EQ(shown.Text(1, 25, 10), " Top= 1/0 ");
  }
}

TEST(Browser, DocumentRowsAreRewrittenOnlyOnAFullRedraw) {
  // The print-screen action scribbles on row 3: the keys that leave top alone must not rewrite it.
  BrowserRig rig;
  rig.Numbered(100);
  rig.settings.print_allowed = true;
  BrowserActions actions;
  actions.print_screen = [](Console& con, const Document&, int, int) { tui::WriteAt(con, 1, 3, "#", 0x1F); };
  // The first M turns the bar to its second line and the other M turns it back; of these keys only
  // Down changes top.
  rig.term.Keys({'p', 'm', 'z', kKeyUp, 'm', kKeyDown, 'q'});
  rig.Run(Variant::kPlain, actions);
  const auto& reads = rig.term.at_reads();
  ASSERT_EQ(reads.size(), 7u);
  EXPECT_EQ(reads[1].Text(1, 3, 6), "#ine 3");  // after P
  EXPECT_EQ(reads[2].Text(1, 3, 6), "#ine 3");  // after M
  // Index 6 is column 7, where the position goes. This text is 79 characters long, hence the blank
  // for column 80.
  EXPECT_EQ(reads[2].RowText(25), InformationBarText(Variant::kPlain, true, 2).replace(6, 5, "1/100") + " ");
  EXPECT_EQ(reads[3].Text(1, 3, 6), "#ine 3");  // after a key without meaning
  EXPECT_EQ(reads[4].Text(1, 3, 6), "#ine 3");  // Up at the top does not move it
  EXPECT_EQ(reads[5].RowText(25).substr(0, 20),
            InformationBarText(Variant::kPlain, true, 1).substr(0, 20).replace(6, 5, "1/100"));
  EXPECT_EQ(reads[6].Text(1, 3, 6), "Line 4");  // Down moved it: a full redraw
  EXPECT_EQ(reads[6].Text(7, 25, 5), "2/100");
}

TEST(Browser, MoreAndThePrintKeysNeedThePrintFlag) {
  for (bool allowed : {false, true}) {
    BrowserRig rig;
    rig.Numbered(40);
    rig.settings.print_allowed = allowed;
    std::vector<std::string> calls;
    BrowserActions actions;
    actions.print_screen = [&](Console&, const Document&, int first, int last) {
      calls.push_back("screen " + std::to_string(first) + "-" + std::to_string(last));
    };
    actions.print_all = [&](Console&, const Document& doc) {
      calls.push_back("all " + std::to_string(doc.line_count));
    };
    actions.print_to_disk = [&](Console&, const Document&) {
      calls.push_back("disk");
      return std::string();
    };
    rig.term.Keys({kKeyDown, 'P', AltKey('P'), AltKey('D'), 'M', 'm', 'M', 'q'});
    rig.Run(Variant::kHyperText, actions);
    const auto& reads = rig.term.at_reads();
    // Columns 20 to 80 only: the position in front of them changes from 1/40 to 2/40 after the
    // first key.
    const auto bar = [&](size_t i) { return reads[i].Text(20, 25, 61); };
    if (allowed) {
      EXPECT_EQ(calls, (std::vector<std::string>{"screen 2-25", "all 40", "disk"}));
      // The first M is key 4, so its effect is seen at read 5; each further M changes the bar line
      // again.
      EXPECT_EQ(bar(5), InformationBarText(Variant::kHyperText, true, 2).substr(19));
      EXPECT_EQ(bar(6), InformationBarText(Variant::kHyperText, true, 1).substr(19));
      EXPECT_EQ(bar(7), InformationBarText(Variant::kHyperText, true, 2).substr(19));
    } else {
      EXPECT_TRUE(calls.empty());
      for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(bar(i), InformationBarText(Variant::kHyperText, false, 1).substr(19)) << i;
    }
  }
}

TEST(Browser, FindHighlightsTheLinesOwnCharactersAndNextGoesOn) {
  BrowserRig rig;
  rig.Numbered(100);
  rig.lines->SetLine(30, "Here THE word");
  rig.lines->SetLine(31, "and the word");
  rig.lines->SetLine(90, "at last The end");
  rig.settings.colors.bar_text = kWhite;
  rig.settings.colors.bar_background = kMagenta;
  rig.term.Keys({'f'});
  rig.term.Type("the");
  rig.term.Keys({kKeyEnter, 'n', 'N', 'n', kKeyEsc});
  rig.Run(Variant::kPlain);
  // The prompt: columns 1-40 of row 25 cleared in the bar colours, the typing after "Find : ".
  const CellBuffer& prompt = ScreenWith(rig.term, 25, "Find : th");
  EXPECT_EQ(prompt.Text(1, 25, 40), tui::PadTo("Find : th", 40));
  EXPECT_EQ(prompt.at(40, 25).attr, Attr(kWhite, kMagenta));
  EXPECT_EQ(rig.term.cursor().visible, false);

  const CellBuffer& first = ScreenWith(rig.term, 25, "30/100");
  EXPECT_EQ(first.RowText(1).substr(0, 13), "Here THE word");
  EXPECT_EQ(first.Text(6, 1, 3), "THE");
  EXPECT_EQ(first.at(6, 1).attr, kMatchAttr);
  // The three characters of the match fill columns 6 to 8; their neighbours on both sides keep the
  // ordinary colours.
  EXPECT_EQ(first.at(8, 1).attr, kMatchAttr);
  EXPECT_NE(first.at(9, 1).attr, kMatchAttr);
  EXPECT_NE(first.at(5, 1).attr, kMatchAttr);
  EXPECT_EQ(first.Text(7, 25, 6), "30/100");

  const CellBuffer& second = ScreenWith(rig.term, 25, "31/100");  // N: from the line after the one on row 1
  EXPECT_EQ(second.Text(7, 25, 6), "31/100");
  EXPECT_EQ(second.Text(5, 1, 3), "the");
  EXPECT_EQ(second.at(5, 1).attr, kMatchAttr);
  EXPECT_NE(second.at(6, 2).attr, kMatchAttr);  // line 30 is gone from row 1, and so is its highlight

  // A match on the last screen: the screen stops at the last full one, the match row is highlighted.
  const CellBuffer& last_screen = ScreenWith(rig.term, 25, "77/100");
  EXPECT_EQ(last_screen.Text(7, 25, 6), "77/100");
  EXPECT_EQ(last_screen.Text(9, 14, 3), "The");
  EXPECT_EQ(last_screen.at(9, 14).attr, kMatchAttr);
  EXPECT_EQ(last_screen.at(9, 13).attr, Attr(kLightGray, kBlack));

  // No further match: nothing moves, and the highlight is gone with the redraw.
  const CellBuffer& none = rig.last();
  EXPECT_EQ(none.Text(7, 25, 6), "77/100");
  EXPECT_EQ(none.at(9, 14).attr, Attr(kLightGray, kBlack));
}

TEST(Browser, KeepsItsOwnCopyOfTheActions) {
  BrowserRig rig;
  rig.Numbered(30);
  rig.settings.print_allowed = true;
  // The browsers keep a reference to the document, so it has to outlive both of them, unlike the
  // actions.
  const Document doc{*rig.lines, rig.line_count, rig.settings};
  int printed = 0;
  auto actions = std::make_unique<BrowserActions>();
  actions->print_screen = [&](Console&, const Document&, int, int) { ++printed; };
  // Both browsers outlive the actions they were built with.
  TextBrowser given(rig.con, Variant::kPlain, doc, *actions);
  actions.reset();
  // The default actions are a temporary that is gone at the end of this statement, before Run is
  // called.
  TextBrowser defaulted(rig.con, Variant::kPlain, doc);
  // Both runs read from one queue: each takes a p and the q that ends it.
  rig.term.Keys({'p', 'q', 'p', 'q'});
  given.Run();
  defaulted.Run();
  // Only the first browser has a print action; the second one's p calls nothing.
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(rig.term.keys_left(), 0u);
}

TEST(Browser, NextWithoutAFindTextAsksForOne) {
  BrowserRig rig;
  rig.Numbered(50);
  rig.term.Keys({'n'});
  rig.term.Type("line 4");
  rig.term.Keys({kKeyEnter, 'q'});
  rig.Run(Variant::kPlain);
  EXPECT_EQ(ScreenWith(rig.term, 25, "Find : ").Text(1, 25, 7), "Find : ");
  EXPECT_EQ(rig.last().Text(7, 25, 5), "4/50 ");
  EXPECT_EQ(rig.last().at(1, 1).attr, kMatchAttr);
}

TEST(Browser, GotoPromptIsTwelveColumnsAndGivesTheBarBack) {
  BrowserRig rig;
  rig.Numbered(100);
  rig.term.Keys({'G', '1', '2'});
  rig.term.Keys({kKeyEnter, 'q'});
  rig.Run(Variant::kPlain);
  const CellBuffer& typing = ScreenWith(rig.term, 25, "Line # 12");
  // The label and digits take nine columns and three blanks fill the twelve; column 13 is the
  // bar's own blank and its arrow is still in column 14.
  EXPECT_EQ(typing.Text(1, 25, 14), "Line # 12    \x18");
  EXPECT_EQ(rig.last().Text(1, 25, 16), " Top= 12/100 \x18 \x19");
  EXPECT_EQ(rig.last().RowText(1), tui::PadTo("Line 12", 80));
}

TEST(Browser, HelpBoxesOfBothVariants) {
  struct Case {
    Variant variant;
    // The frame starts on row 7 and the text on row 8, so ten lines end at row 17 with the frame
    // on 18, and nine lines put it on 17.
    int bottom;
    std::vector<std::string> rows;
  };
  const std::string scroll = "Scroll            -   \x18\x19 PgUp PgDn Home End";
  const Case cases[] = {
      {Variant::kHyperText,
       18,
       {"Quit              -   Q", scroll, "HyperText         -   H      [if visible]", "Goto Line#        -   G",
        "Find              -   F", "Find Next         -   N", "Print Screen      -   P      [if enabled]",
        "Print All         -   Alt-P  [if enabled]", "Print to Disk     -   Alt-D  [if enabled]",
        "More Information  -   M"}},
      {Variant::kPlain,
       17,
       {"Quit              -   Q", scroll, "Goto Line#        -   G", "Find              -   F",
        "Find Next         -   N", "Print Screen      -   P        [if enabled]",
        "Print All         -   Alt-P    [if enabled]", "Print to Disk     -   Alt-D    [if enabled]",
        "More Information  -   M"}},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.Numbered(30);
    rig.settings.colors.bar_text = kLightGreen;
    rig.settings.colors.bar_background = kBrown;
    // The mouse movement is used up by closing the box, so the q after it reaches the browser.
    rig.term.Keys({kKeyF1, kMouseLeft, 'q'});
    rig.Run(c.variant);
    const CellBuffer& box = ScreenWith(rig.term, 8, c.rows[0]);
    const uint8_t attr = Attr(kLightGreen, kBrown);
    EXPECT_EQ(box.at(17, 7).ch, tui::kDoubleTopLeft);
    EXPECT_EQ(box.at(63, c.bottom).ch, tui::kDoubleBottomRight);
    EXPECT_EQ(box.at(63, c.bottom).attr, attr);
    EXPECT_EQ(box.at(1, c.bottom + 1).ch, 'L');  // the document shows below the box
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const int row = 8 + static_cast<int>(i);
      // Inside the frame are columns 18 to 62: a blank, then the line padded to 44.
      EXPECT_EQ(box.Text(18, row, 45), " " + tui::PadTo(c.rows[i], 44)) << row;
      EXPECT_EQ(box.at(19, row).attr, attr);
    }
    EXPECT_EQ(ViewerHelpLines(c.variant), c.rows);
    // Any key closes it, mouse movement too, and the document is back.
    EXPECT_EQ(rig.last(), rig.term.at_reads()[0]);
  }
}

}  // namespace
}  // namespace scv::viewer
