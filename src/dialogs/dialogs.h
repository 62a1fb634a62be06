// The dialogs and utilities that the screens of both programs share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/report.h"
#include "platform/console.h"
#include "tui/line_input.h"

namespace scv::dialogs {

using platform::Console;

// Title bars: a double-bordered box on rows 1 to 3, white on black, with the title centred in a 78-column
// bar of the given colours on row 2. TitleScreen clears the screen first in the current text colour;
// ShadedTitleScreen fills it with the dark shade (178) in light grey on blue.
void TitleScreen(Console& con, const std::string& title, int fg, int bg);
void ShadedTitleScreen(Console& con, const std::string& title, int fg, int bg);
// The main menu's backdrop: the shade in blue on black, the title box, the banner white on red.
void MenuBackdrop(Console& con, const std::string& banner);

// A one-line yellow-on-red box on rows 18 to 20 that waits for a key. The cursor is hidden.
void ErrorBox(Console& con, const std::string& message);
// A Report that shows each message in ErrorBox.
core::Report ErrorBoxReport(Console& con);

// Waits for a key or a mouse button and consumes it; mouse movement is ignored.
void WaitAnyKey(Console& con);
// Waits for a key or a mouse button, or until more than ms milliseconds have passed (0 or less: no
// limit); then empties the keyboard buffer.
void WaitKeyOrTime(Console& con, int32_t ms);

void SetTextColors(Console& con, int fg, int bg);

// The name-entry dialog (rows 14 to 19) with the directory picker behind it. Returns the name, or empty.
std::string AskFileName(Console& con, const std::string& kind, const std::string& mask, bool offer_directory,
                        bool allow_drive_change);
// The directory picker with the mask and the drive-change setting that the last AskFileName left in the
// services.
std::string PickFile(Console& con, const std::string& mask);

// "Wild cards are not supported." / "Illegal file name " + name, through ErrorBox; an empty name passes.
// A name that can only name a directory (ending in "/", ".", "..") is illegal. A "?" or "*" in the name
// of an existing entry (a name shown with "?" for a character without a glyph) is no wild card.
bool CheckFileName(Console& con, const std::string& name);
bool CheckFileName(const std::string& name, const core::Report& report);
// "The file " + name + " was not found." through ErrorBox when no regular file of that name exists; a
// directory, a pipe or a device under the name is told as such (NotAFileMessage).
bool RequireFile(Console& con, const std::string& name);
bool RequireFile(const std::string& name, const core::Report& report);
// What stands under a name that is not a file: name + " is a directory, not a file." or name + " is a
// device or a pipe, not a file."; empty when a file or nothing is there.
std::string NotAFileMessage(const std::string& name);
// For a name that may be new: true when a file or nothing stands under it; a directory, a device or a
// pipe is refused through ErrorBox with NotAFileMessage.
bool FileOrNothing(Console& con, const std::string& name);
// A file about to be written in place of `name`: refuses through ErrorBox a directory, a device or a
// pipe under the name, an old file the user may not write (name + " cannot be written: it is
// write-protected.") and a directory that takes no new file (name + " cannot be written: its directory
// is write-protected.").
bool CheckOutputFile(Console& con, const std::string& name);
bool CheckOutputFile(const std::string& name, const core::Report& report);

// The program's name without directory and extension, as the start-up checks show it.
std::string ProgramBaseName(const std::string& path);
// The window shown when a program's own file fails its integrity check: WARNING!!! and the four lines
// with the base name, for 10 seconds or a key; the screen is left cleared in the normal colour.
void SelfVerificationWarning(Console& con, const std::string& base_name);

// Directory and base name without the extension: docs/guide.txt gives docs/guide.
std::string StripExtension(const std::string& path);
// The directory of the running program's own file (con.services().own_path), ending in "/".
std::string ProgramDirectory(Console& con);

void ColorChart(Console& con);
void AsciiChart(Console& con);
// Row 25 from column 9, yellow on red: the key hint of the forms. The utility's variant starts one
// column later with one leading blank.
void FormHintLine(Console& con, bool utility_variant = false);
void ShowHelpTopic(Console& con, int topic);
void TitledBox(Console& con, int left, int top, int right, int bottom, const std::string& title);

std::string HexByte(uint8_t value);
std::string HexWord(uint16_t value);
int16_t IntValue(const std::string& text);
bool IsDigit(char c);

// The text of an error number; "Unidentified/Unknown Error Condition" for numbers without one.
std::string ErrorText(int code);

// The report of an abnormal end: for exit code 255 "ABNORMAL EXIT" / "BREAK KEY PRESSED", for any other
// code the critical error window with its location and text; waits for a key, restores the screen.
// The caller then ends the program with exit code 1.
void ExitHandler(Console& con, int exit_code, uint32_t location);

// Light grey on black, the screen cleared and the cursor shown: how every program leaves the screen.
void RestoreNormalScreen(Console& con);

// Runs a program's body and returns its exit code. Every abnormal way out (an IoError, the break key, any
// other ProgramExit above 1, an exhausted heap, any other exception) is reported through ExitHandler and
// gives 1; ProgramExit 0 or 1, or kExitNoTerminal (left from the message of a terminal too small),
// leaves the screen normal and gives its code.
int RunWithExitHandler(Console& con, const std::function<int()>& body);

}  // namespace scv::dialogs
