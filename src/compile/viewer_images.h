// The two viewer images that scv carries at the end of its own file: scv's own program image, then the
// PlainViewer, then the HyperTextViewer, then scv's integrity trailer. Where the PlainViewer starts and
// how long it is are written into scv by the sealing tool after the link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sealed_value.h"

namespace scv::compile {

// The sealed slots (0 in an unsealed build).
extern const volatile platform::SealedValue kPlainStartSlot;
extern const volatile platform::SealedValue kPlainLengthSlot;

enum class ViewerKind { kPlain, kHyperText };

// Where to find the images: a program file and the PlainViewer's figures within it.
struct ViewerSource {
  std::string program_path;
  uint32_t plain_start = 0;
  uint32_t plain_length = 0;
};

// scv's own file (the services' own path) and its sealed figures.
ViewerSource OwnViewerSource(const std::string& own_path);

// The PlainViewer (plain_start, plain_length) or the HyperTextViewer (from the PlainViewer's end to the
// 5 trailer bytes) out of the program file. Nothing when the figures do not fit the file (an unsealed or
// damaged program) or either image would be empty. A read error raises IoError.
std::optional<std::vector<uint8_t>> ReadViewerImage(const ViewerSource& source, ViewerKind kind);

// "The viewer program is missing from " + the program's base name + "."
std::string ViewerMissingMessage(const std::string& program_path);

}  // namespace scv::compile
