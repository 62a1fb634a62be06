#include <exception>
#include <new>

#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "platform/io_error.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::dialogs {
namespace {

struct ErrorEntry {
  int code;
  const char* text;
};

constexpr ErrorEntry kErrorTexts[] = {
    {0, "OK"},
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid file handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Not enough memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid DOS environment"},
    {11, "Invalid format"},
    {12, "Invalid file access code"},
    {13, "Invalid access code"},
    {15, "Invalid Drive Specificiation"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {100, "Disk read error (past end of file?)"},
    {101, "Disk write error (full?)"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write protected"},
    {151, "Unknown unit"},
    {152, "Drive not Ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {160, "Device write fault (printer off line, out of paper?)"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
};

constexpr int kBreakKeyExit = 255;

}  // namespace

std::string ErrorText(int code) {
  for (const ErrorEntry& entry : kErrorTexts)
    if (entry.code == code) return entry.text;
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

int RunWithExitHandler(Console& con, const std::function<int()>& body) {
  constexpr int kHeapOverflow = 203;
  constexpr int kUnknownError = 14;  // the number without a text of its own
  // The report itself draws and waits for a key; should that fail too, the program still ends with 1.
  try {
    try {
      return body();
    } catch (const platform::IoError& e) {
      ExitHandler(con, e.code(), e.location());
    } catch (const platform::ProgramExit& e) {
      if (e.code() <= 1) {
        RestoreNormalScreen(con);
        return e.code();
      }
      ExitHandler(con, e.code(), 0);
    } catch (const std::bad_alloc&) {
      ExitHandler(con, kHeapOverflow, platform::CodeLocation());
    } catch (const std::exception&) {
      ExitHandler(con, kUnknownError, platform::CodeLocation());
    }
  } catch (...) {
  }
  return 1;
}

}  // namespace scv::dialogs
