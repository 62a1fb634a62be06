/*
 * Shows a document page by page above an information bar and runs the reader's keys. Each pass of
 * Run corrects top_, redraws the page if it moved or a search or line jump asks for it, writes the
 * bar row and hands one key to Handle. The handlers may leave top_ outside the document, because
 * Correct runs before the next drawing. Searching passes its result to Redraw through find_line_,
 * match_col_ and match_text_, which hold for that one pass.
 */
#include "viewer/browser.h"

#include <algorithm>
#include <climits>

#include "platform/ascii.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/line_input.h"
#include "tui/list_viewport.h"
#include "tui/window.h"
#include "viewer/help_box.h"
#include "viewer/information_bar.h"
#include "viewer/line_drawing.h"

namespace scv::viewer {

namespace {

using namespace platform;

constexpr int kBarRow = 25;
constexpr int kPositionCol = 7;
constexpr size_t kMaxFindChars = 255;

}  // namespace

// Finds the first line from from_line on that contains the text, ignoring the case of ASCII
// letters. The match carries a column counted from 1 and the text as the line spells it, so that
// it can be redrawn unchanged. An empty text matches nothing.
std::optional<Match> SearchLines(const core::LineBuffer& lines, int line_count, int from_line, std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string wanted = platform::AsciiUpper(text);
  for (int n = std::max(from_line, 1); n <= line_count; ++n) {
    const std::string_view line = lines.Line(n);
    const size_t at = platform::AsciiUpper(line).find(wanted);
    if (at == std::string::npos) continue;
    return Match{n, static_cast<int>(at) + 1, std::string(line.substr(at, wanted.size()))};
  }
  return std::nullopt;
}

// Accepts one whole number with an optional sign and blanks around it: "-5 " gives -5, while "1 2"
// and "- 5" give nothing.
std::optional<int> ParseLineNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  size_t digits = 0;
  // The cap at each digit keeps a long run of digits from overflowing; the final clamp then turns
  // 40000 into 32767.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    value = std::min<long>(value * 10 + (text[i] - '0'), 1L << 20);
  while (i < text.size() && text[i] == ' ') ++i;
  if (digits == 0 || i != text.size()) return std::nullopt;
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long>(value, SHRT_MIN, SHRT_MAX));
}

TextBrowser::TextBrowser(Console& con, Variant variant, const Document& doc, const BrowserActions& actions)
    : con_(con), variant_(variant), doc_(doc), actions_(actions) {}

void TextBrowser::Run(const std::function<void()>& first_shown) {
  con_.ShowCursor(false);
  bar_line_ = 1;
  rows_ = std::min(kDocumentRows, doc_.line_count);
  top_ = 1;
  // Correct never leaves top_ below 1, so 0 forces the first redraw.
  last_top_ = 0;
  find_text_.clear();
  match_col_ = 0;
  search_redraw_ = goto_redraw_ = false;
  con_.set_text_attr(doc_.settings.text_attr());
  tui::ClearScreen(con_);
  DrawBar();

  bool first_pass = true;
  for (;;) {
    con_.set_text_attr(doc_.settings.text_attr());
    find_line_ = top_;
    Correct();
    if (top_ != last_top_ || search_redraw_ || goto_redraw_) Redraw();
    if (notice_.empty()) {
      DrawBar();
      tui::WriteAt(con_, kPositionCol, kBarRow, PositionText(top_, doc_.line_count), doc_.settings.bar_attr());
    } else {
      // A notice stays only until the next key, which is then handled as any other.
      tui::WriteAt(con_, 1, kBarRow, tui::PadTo(" " + notice_, platform::kCols), doc_.settings.bar_attr());
      notice_.clear();
    }
    match_col_ = 0;
    search_redraw_ = goto_redraw_ = false;
    last_top_ = top_;
    if (first_pass && first_shown) {
      first_pass = false;
      // The first page is presented before the callback runs, so it is on the screen while the
      // callback works.
      con_.Present();
      const int count = doc_.line_count;
      first_shown();
      // The callback may change the number of lines; the page height is then worked out again and
      // a redraw forced.
      if (doc_.line_count != count) {
        rows_ = std::min(kDocumentRows, doc_.line_count);
        last_top_ = 0;
        continue;
      }
    }
    if (!Handle(con_.ReadKey())) return;
  }
}

// Brings top_ into the document and sets bottom_ from it. An empty document gives 1 and 0, so
// Redraw's loop draws nothing.
void TextBrowser::Correct() {
  tui::ListViewport page{doc_.line_count, rows_, top_};
  page.ClampFirst();
  top_ = page.first;
  bottom_ = page.last();
}

void TextBrowser::Redraw() {
  buttons_.words.clear();
  // A short document does not overwrite the rows below its end. Run writes the bar row after this,
  // so clearing must stay ahead of it.
  if (doc_.line_count < kDocumentRows) tui::ClearScreen(con_);
  const uint8_t attr = doc_.settings.text_attr();
  for (int n = top_; n <= bottom_; ++n) {
    const ShownLine shown = ShowLine(variant_, doc_.lines.Line(n));
    if (shown.button_col != 0) {
      // Buttons past the limit are left out of the list, but last still follows the final button
      // on the page.
      if (buttons_.words.size() < kMaxButtons) buttons_.words.push_back(shown.button);
      buttons_.last = shown.button;
    }
    DrawShownLine(con_, n - top_ + 1, shown, attr, match_col_, match_text_, find_line_ - top_ + 1);
  }
}

void TextBrowser::DrawBar() {
  tui::WriteAt(con_, 1, kBarRow, InformationBarText(variant_, doc_.settings.print_allowed, bar_line_),
               doc_.settings.bar_attr());
}

// Carries out one key; false ends Run.
bool TextBrowser::Handle(int key) {
  const bool print = doc_.settings.print_allowed;
  switch (key) {
    case kKeyUp:
    case kMouseUp: --top_; break;
    case kKeyDown:
    case kMouseDown: ++top_; break;
    case kKeyPgUp: top_ = std::max(top_ - rows_, 1); break;
    case kKeyPgDn: top_ += rows_; break;
    case kKeyHome: top_ = 1; break;
    case kKeyEnd: top_ = doc_.line_count - rows_ + 1; break;
    case 'F':
    case 'f': FindText(); break;
    case 'N':
    case 'n': FindNext(); break;
    case 'G':
    case 'g': GotoLine(); break;
    case 'M':
    case 'm':
      if (print) bar_line_ = bar_line_ == 1 ? 2 : 1;
      break;
    case 'P':
    case 'p':
      if (print && actions_.print_screen) actions_.print_screen(con_, doc_, top_, bottom_);
      break;
    case AltKey('P'):
      if (print && actions_.print_all) actions_.print_all(con_, doc_);
      break;
    case AltKey('D'):
      // The returned text is shown in place of the bar on the next pass.
      if (print && actions_.print_to_disk) notice_ = actions_.print_to_disk(con_, doc_);
      break;
    case 'H':
    case 'h':
      if (variant_ == Variant::kHyperText && !buttons_.words.empty()) {
        // top_ does not change here, so no redraw follows; the saved screen brings the page back.
        const tui::ScreenSlot saved = tui::SaveScreen(con_);
        if (actions_.hypertext_lookup) actions_.hypertext_lookup(con_, buttons_);
        tui::RestoreScreen(con_, saved);
      }
      break;
    case 'Q':
    case 'q':
    case kKeyEsc:
    case kMouseRightButton: return false;
    case kKeyF1: ViewerHelpBox(con_, variant_, doc_.settings.bar_attr()); break;
    default: break;
  }
  return true;
}

std::string TextBrowser::Prompt(std::string_view label, int width) {
  tui::SavedArea area(con_, tui::Rect{1, kBarRow, width, kBarRow});
  const uint8_t attr = doc_.settings.bar_attr();
  tui::FillRect(con_, tui::Rect{1, kBarRow, width, kBarRow}, ' ', attr);
  tui::WriteAt(con_, 1, kBarRow, label, attr);
  con_.GotoXY(static_cast<int>(label.size()) + 1, kBarRow);
  // ReadLine echoes in the current text colour. Run sets the document's colour again at the start
  // of its next pass.
  con_.set_text_attr(attr);
  // The browser keeps the cursor hidden; the reader needs to see where typing goes.
  con_.ShowCursor(true);
  std::string typed = tui::ReadLine(con_, static_cast<int>(kMaxFindChars));
  con_.ShowCursor(false);
  area.Restore();
  return typed;
}

void TextBrowser::FindText() {
  // A new search begins at the top of the document, wherever the page stands.
  find_line_ = 1;
  find_text_ = Prompt("Find : ", 40);
  if (find_text_.size() > kMaxFindChars) find_text_.resize(kMaxFindChars);
  Search();
}

void TextBrowser::FindNext() {
  search_redraw_ = true;
  if (find_text_.empty()) {
    FindText();
    return;
  }
  ++find_line_;
  Search();
}

void TextBrowser::Search() {
  // Set even when nothing is found, so that the redraw removes the highlight of an earlier match.
  search_redraw_ = true;
  const std::optional<Match> match = SearchLines(doc_.lines, doc_.line_count, find_line_, find_text_);
  if (!match) return;
  match_col_ = match->col;
  match_text_ = match->text;
  top_ = find_line_ = match->line;
}

void TextBrowser::GotoLine() {
  const std::string typed = Prompt("Line # ", 12);
  // Input that is not a number leaves the page where it is; a number outside the document is
  // corrected on the next pass.
  if (const std::optional<int> line = ParseLineNumber(typed)) top_ = *line;
  goto_redraw_ = true;
}

}  // namespace scv::viewer
