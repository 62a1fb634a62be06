#include "hypertext/entry_presentation.h"

#include <algorithm>
#include <cstdint>

#include "dialogs/dialogs.h"
#include "platform/process.h"
#include "runner/runner.h"
#include "tui/window.h"

namespace scv::hypertext {

namespace {

// A damaged record may claim more lines than an entry can hold.
int ClampLines(int line_count) {
  return std::clamp(line_count, 0, core::kEntrySlots);
}

bool IsLoneSpace(std::string_view line) {
  return line.size() == 1 && line[0] == ' ';
}

bool IsDigitChar(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool IsCommandEntry(const core::EntryLines& lines, int line_count) {
  for (int i = 1; i <= ClampLines(line_count); ++i) {
    const std::string_view line = lines.Line(i);
    if (!IsLoneSpace(line) && IsCommandLine(line)) return true;
  }
  return false;
}

int ShownLineCount(const core::EntryLines& lines, int line_count) {
  for (int i = ClampLines(line_count); i >= 1; --i)
    if (!IsLoneSpace(lines.Line(i))) return i;
  return 0;
}

tui::Rect EntryBoxRect(int shown_lines, int width) {
  const int left = std::max((platform::kCols - (width + 2)) / 2, 1);
  const int right = std::min(left + width + 3, platform::kCols);
  const int top = (24 - shown_lines) / 2;
  return {left, top, right, top + shown_lines + 1};
}

int32_t DelayMilliseconds(std::string_view text) {
  // Digits with a fraction and an exponent, and nothing else: the library's parsing would also take
  // hexadecimal, "inf" and "nan".
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  int digits = 0;
  for (; i < text.size() && IsDigitChar(text[i]); ++i, ++digits) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && IsDigitChar(text[i]); ++i, ++digits, scale /= 10) value += (text[i] - '0') * scale;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool down = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) down = text[i++] == '-';
    int exponent = 0;
    int exponent_digits = 0;
    for (; i < text.size() && IsDigitChar(text[i]); ++i, ++exponent_digits)
      exponent = std::min(exponent * 10 + (text[i] - '0'), 400);
    if (exponent_digits == 0) return 0;
    for (int e = 0; e < exponent; ++e) value = down ? value / 10 : value * 10;
  }
  if (i != text.size()) return 0;
  const double ms = (negative ? -value : value) * 1000;
  if (ms >= INT32_MAX) return INT32_MAX;
  if (ms <= INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(ms);
}

void EntryTextBox(Console& con, const Entry& entry) {
  const int shown = ShownLineCount(entry.lines, entry.line_count);
  const tui::Rect box = EntryBoxRect(shown, entry.width);
  const uint8_t attr = platform::Attr(entry.text_color, entry.background_color);
  tui::Window window(con, box, tui::Border::kDouble, attr);
  // A line longer than its record's width (a damaged entry) stops at the border.
  const size_t room = static_cast<size_t>(std::max(box.right - box.left - 2, 0));
  for (int i = 1; i <= shown; ++i) {
    const std::string_view line = entry.lines.Line(i);
    tui::WriteAt(con, box.left + 2, box.top + i, IsLoneSpace(line) ? std::string_view() : line.substr(0, room), attr);
  }
  dialogs::WaitAnyKey(con);
  window.Remove();
}

namespace {

// Calls `act` with each command line's letter and parameter, between saving the screen's cells and
// giving them back; the cursor stays hidden, as every command leaves it. What a started program leaves
// on the terminal stays there until the last command has run: a pause after it shows its lines.
template <typename Act>
void ForEachCommand(Console& con, const core::EntryLines& lines, int line_count, Act act) {
  const platform::CellBuffer saved = con.screen();
  platform::ChildScreensKept kept(con);
  for (int i = 1; i <= ClampLines(line_count); ++i) {
    const std::string_view line = lines.Line(i);
    if (!IsCommandLine(line)) continue;
    const std::string_view command = line.substr(1);  // from the "#" on
    const char letter = command.size() > 1 ? command[1] : '\0';
    act(letter, std::string(command.substr(std::min<size_t>(2, command.size()))));
  }
  con.screen() = saved;
  kept.Show();
}

// Z and U start a program. One that is not there, or may not be run, is told in a box over the screen,
// where the interpreter would write its complaint on the terminal for the next screen to cover.
void StartProgram(Console& con, char letter, const std::string& parameter) {
  const std::string command_line = BuildCommandLine(parameter);
  if (command_line.empty()) return;
  const std::string program = runner::CommandProgram(command_line);
  if (const int refusal = program.empty() ? 0 : platform::ProgramStartRefusal(program)) {
    dialogs::ErrorBox(con, program + " cannot be started: " +
                               dialogs::ErrorText(platform::DosErrorFromErrno(refusal, platform::IoDirection::kRead)));
    return;
  }
  (letter == 'Z' ? runner::RunCommandSwapped : runner::RunCommand)(con, command_line);
  con.FlushKeys();
}

// What the authoring program does with each letter; false for a letter it does nothing with.
bool ActOn(Console& con, char letter, const std::string& parameter) {
  const platform::Services& services = con.services();
  switch (letter) {
    case 'Z':
    case 'U': StartProgram(con, letter, parameter); break;
    case 'V':
      if (services.play_voice) services.play_voice(con, parameter);
      break;
    case 'P':
      if (services.play_music) services.play_music(con, parameter);
      break;
    case 'D': dialogs::WaitKeyOrTime(con, DelayMilliseconds(parameter)); break;
    default: return false;
  }
  con.ShowCursor(false);
  return true;
}

}  // namespace

void RunAuthoringCommands(Console& con, const core::EntryLines& lines, int line_count) {
  ForEachCommand(con, lines, line_count,
                 [&con](char letter, const std::string& parameter) { ActOn(con, letter, parameter); });
}

void RunViewerCommands(Console& con, const core::EntryLines& lines, int line_count) {
  // The reader's copy does what the author saw; a letter the authoring program has no use for starts a
  // program, as every command line once did in the viewer.
  ForEachCommand(con, lines, line_count, [&con](char letter, const std::string& parameter) {
    if (!ActOn(con, letter, parameter)) StartProgram(con, 'Z', parameter);
    con.ShowCursor(false);
  });
}

}  // namespace scv::hypertext
