// The print keys of the browser: the lines on the screen (P) or the whole document (Alt-P) to the
// printer, and the whole document to a file whose name the reader types (Alt-D). A failure is shown and
// the reader is back in the document.
#pragma once

#include <string>
#include <string_view>

#include "viewer/viewer_types.h"

namespace scv::viewer {

inline constexpr int kPrintedPageLines = 58;
inline constexpr size_t kDiskNameChars = 16;

// A document line as it is printed and saved: as stored, except that the HyperText viewer drops its bars.
std::string OutputLine(Variant variant, std::string_view line);

// P and Alt-P print on the services' printer.
void PrintScreen(Console& con, Variant variant, const Document& doc, int first, int last);
void PrintAll(Console& con, Variant variant, const Document& doc);
// Alt-D: an existing file is replaced only when the reader says so, and the running file never. Gives the
// confirmation for the information bar, or nothing when nothing was written.
std::string PrintToDisk(Console& con, Variant variant, const Document& doc);

// The browser's three print keys.
BrowserActions PrintingActions(Variant variant);

}  // namespace scv::viewer
