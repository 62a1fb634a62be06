#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "platform/exit_codes.h"
#include "platform/io_error.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::dialogs {
namespace {

// The texts in the DOS numbering (0, "OK", apart), each after its number as one byte: one string, no
// table of pointers.
constexpr char kErrorTexts[] =
    "\x01"
    "Invalid function number\0"
    "\x02"
    "File not found\0"
    "\x03"
    "Path not found\0"
    "\x04"
    "Too many open files\0"
    "\x05"
    "Access denied\0"
    "\x06"
    "Invalid file handle\0"
    "\x07"
    "Memory control blocks destroyed\0"
    "\x08"
    "Not enough memory\0"
    "\x09"
    "Invalid memory block address\0"
    "\x0a"
    "Invalid DOS environment\0"
    "\x0b"
    "Invalid format\0"
    "\x0c"
    "Invalid file access code\0"
    "\x0d"
    "Invalid access code\0"
    "\x0f"
    "Invalid Drive Specificiation\0"
    "\x10"
    "Cannot remove current directory\0"
    "\x11"
    "Cannot rename across drives\0"
    "\x12"
    "No more files\0"
    "\x64"
    "Disk read error (past end of file?)\0"
    "\x65"
    "Disk write error (full?)\0"
    "\x66"
    "File not assigned\0"
    "\x67"
    "File not open\0"
    "\x68"
    "File not open for input\0"
    "\x69"
    "File not open for output\0"
    "\x6a"
    "Invalid numeric format\0"
    "\x96"
    "Disk is write protected\0"
    "\x97"
    "Unknown unit\0"
    "\x98"
    "Drive not Ready\0"
    "\x99"
    "Unknown command\0"
    "\x9a"
    "CRC error in data\0"
    "\x9b"
    "Bad drive request structure length\0"
    "\x9c"
    "Disk seek error\0"
    "\x9d"
    "Unknown media type\0"
    "\x9e"
    "Sector not found\0"
    "\xa0"
    "Device write fault (printer off line, out of paper?)\0"
    "\xa1"
    "Device read fault\0"
    "\xa2"
    "Hardware failure\0"
    "\xc8"
    "Division by zero\0"
    "\xc9"
    "Range check error\0"
    "\xca"
    "Stack overflow error\0"
    "\xcb"
    "Heap overflow error\0"
    "\xcc"
    "Invalid pointer operation\0"
    "\xcd"
    "Floating point overflow\0"
    "\xce"
    "Floating point underflow\0"
    "\xcf"
    "Invalid floating point operation\0"
    "\xd0"
    "Overlay manager not installed\0"
    "\xd1"
    "Overlay file read error\0"
    "\xd2"
    "Object not initialized\0"
    "\xd3"
    "Call to abstract method\0"
    "\xd4"
    "Stream registration error\0"
    "\xd5"
    "Collection index out of range\0"
    "\xd6"
    "Collection overflow error\0";

constexpr int kBreakKeyExit = 255;

}  // namespace

std::string ErrorText(int code) {
  if (code == 0) return "OK";
  for (const char* p = kErrorTexts; p < kErrorTexts + sizeof kErrorTexts - 1; p += std::strlen(p) + 1)
    if (static_cast<unsigned char>(*p) == code) return p + 1;
  return "Unidentified/Unknown Error Condition";
}

void ExitHandler(Console& con, int exit_code, uint32_t location) {
  if ((exit_code == 0 || exit_code == 1) && location == 0) return;
  const uint8_t attr = platform::Attr(platform::kYellow, platform::kRed);
  {
    if (exit_code == kBreakKeyExit) {
      tui::Window box(con, {1, 10, 80, 13}, tui::Border::kDouble, attr);
      tui::WriteCentered(con, 1, 80, 11, "ABNORMAL EXIT", attr);
      tui::WriteCentered(con, 1, 80, 12, "BREAK KEY PRESSED", attr);
      WaitAnyKey(con);
    } else {
      tui::Window box(con, {1, 10, 80, 15}, tui::Border::kDouble, attr);
      tui::WriteCentered(con, 1, 80, 11, "ABNORMAL EXIT", attr);
      tui::WriteCentered(con, 1, 80, 12,
                         "Critical Error #" + HexWord(static_cast<uint16_t>(exit_code)) + " at program location " +
                             HexWord(static_cast<uint16_t>(location >> 16)) + ":" +
                             HexWord(static_cast<uint16_t>(location & 0xFFFF)),
                         attr);
      tui::WriteCentered(con, 1, 80, 14, "Error: " + std::to_string(exit_code) + ", " + ErrorText(exit_code), attr);
      WaitAnyKey(con);
    }
  }
  RestoreNormalScreen(con);
}

void RestoreNormalScreen(Console& con) {
  con.set_text_attr(platform::Attr(platform::kLightGray, platform::kBlack));
  tui::ClearScreen(con);
  con.ShowCursor(true);
  con.Present();
}

namespace {

// The end of a program whose body did not return, and its exit code.
int EndReported(Console& con, const platform::Ending& end) {
  // An end that cannot be reported on the screen (the terminal unusable) leaves with its code too.
  if (end.program_exit && (end.code <= 1 || end.code == platform::kExitNoTerminal)) {
    RestoreNormalScreen(con);
    return end.code;
  }
  ExitHandler(con, end.code, end.location);
  return 1;
}

#if !__cpp_exceptions
// The Console the report draws on, set by RunWithExitHandler: the ending runs from deep inside a failing
// call, with no way to hand it the Console, so it is the one piece of state kept for it.
Console* g_ending_console = nullptr;

// A failure raised in a program built without exceptions ends it here, where it happened. What unwinding
// to the top level would do on the screen comes first: every window still open gives its cells back.
// The terminal and the temporary files are given back by exit(), as after main.
[[noreturn]] void EndHere(const platform::Ending& end) {
  static bool reporting = false;
  if (reporting) std::exit(1);  // the report itself failed
  reporting = true;
  tui::RestoreOpenAreas();
  std::exit(EndReported(*g_ending_console, end));
}
#endif

}  // namespace

int RunWithExitHandler(Console& con, const std::function<int()>& body) {
#if __cpp_exceptions
  // The report itself draws and waits for a key; should that fail too, the program still ends with 1.
  try {
    try {
      return body();
    } catch (const platform::IoError& e) {
      return EndReported(con, platform::Ending(e));
    } catch (const platform::ProgramExit& e) {
      return EndReported(con, platform::Ending(e));
    } catch (const std::bad_alloc&) {
      return EndReported(con, platform::Ending(platform::OutOfMemory()));
    } catch (const std::exception&) {
      return EndReported(con, platform::Ending(platform::ProgramFault()));
    }
  } catch (...) {
  }
  return 1;
#else
  g_ending_console = &con;
  platform::SetEndingHandler(EndHere);
  return body();
#endif
}

}  // namespace scv::dialogs
