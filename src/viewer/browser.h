// The TextBrowser: one document on rows 1 to 24 and the InformationBar on row 25, scrolled, searched
// and jumped about in until the reader quits it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/viewer_types.h"

namespace scv::viewer {

// The document rows of the screen; row 25 is the InformationBar.
inline constexpr int kDocumentRows = 24;

// Where a search stopped: the line (1-based), the column of the match in it, and the characters found
// there as the document has them.
struct Match {
  int line = 0;
  int col = 0;
  std::string text;
};

// The first line from `from_line` on that holds `text`, letters a-z compared as capitals and every other
// byte exactly. An empty text is found nowhere.
std::optional<Match> SearchLines(const core::LineBuffer& lines, int line_count, int from_line, std::string_view text);

// The reader's answer to "Line # ": an optionally signed decimal number with blanks around it allowed;
// anything else is no number. Values beyond the 16-bit range are held at its ends.
std::optional<int> ParseLineNumber(std::string_view text);

class TextBrowser {
 public:
  TextBrowser(Console& con, Variant variant, const Document& doc, const BrowserActions& actions = {});
  TextBrowser(const TextBrowser&) = delete;
  TextBrowser& operator=(const TextBrowser&) = delete;

  // Shows the document until Q, Esc or the right mouse button. `first_shown` runs once the first
  // screen is on the terminal, before the first key is read (the rest of the document is expanded
  // then; it may correct the line count).
  void Run(const std::function<void()>& first_shown = {});

  int top() const { return top_; }
  int bar_line() const { return bar_line_; }
  const std::string& find_text() const { return find_text_; }
  const ButtonList& buttons() const { return buttons_; }

 private:
  void Correct();  // brings top into range and sets bottom
  void Redraw();   // every document row
  void DrawBar();
  bool Handle(int key);  // false: the reader quits
  void FindText();
  void FindNext();
  void Search();
  void GotoLine();
  // The row-25 prompt of Find and Goto: `width` columns cleared, the label, a line read after it.
  std::string Prompt(std::string_view label, int width);

  Console& con_;
  Variant variant_;
  const Document& doc_;
  const BrowserActions actions_;  // a copy: a browser may outlive the actions it was built with

  int top_ = 1;
  int last_top_ = 0;
  int rows_ = 0;
  int bottom_ = 0;
  int bar_line_ = 1;
  std::string find_text_;
  int find_line_ = 1;
  int match_col_ = 0;
  std::string match_text_;
  bool search_redraw_ = false;
  bool goto_redraw_ = false;
  ButtonList buttons_;
  std::string notice_;  // shown on the bar in place of the keys until the next key
};

}  // namespace scv::viewer
