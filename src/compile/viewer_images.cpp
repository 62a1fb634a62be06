#include "compile/viewer_images.h"

#include "core/exe_layout.h"
#include "platform/files.h"

namespace scv::compile {

namespace {

constexpr platform::SealedValue MakeSlot(const char (&marker)[platform::kSealMarkerSize]) {
  platform::SealedValue slot{};
  for (int i = 0; i < platform::kSealMarkerSize; ++i) slot.marker[i] = marker[i];
  slot.value = 0;
  return slot;
}

}  // namespace

// Kept even if nothing reads them in some build: the sealing tool must find each marker exactly once.
[[gnu::used]] constinit const volatile platform::SealedValue kPlainStartSlot = MakeSlot(platform::kSealPlainStart);
[[gnu::used]] constinit const volatile platform::SealedValue kPlainLengthSlot = MakeSlot(platform::kSealPlainLength);

ViewerSource OwnViewerSource(const std::string& own_path) {
  return {own_path, platform::SealedRead(kPlainStartSlot), platform::SealedRead(kPlainLengthSlot)};
}

std::optional<std::vector<uint8_t>> ReadViewerImage(const ViewerSource& source, ViewerKind kind) {
  const int64_t size = platform::FileSize(source.program_path);
  const uint64_t start = source.plain_start;
  const uint64_t plain_end = start + source.plain_length;
  // An unsealed program holds 0 in both slots; a real image never starts at 0 (scv's own image is first).
  if (size < 0 || start == 0 || source.plain_length == 0) return std::nullopt;
  if (plain_end + core::kTrailerSize >= static_cast<uint64_t>(size)) return std::nullopt;

  uint64_t from = start, length = source.plain_length;
  if (kind == ViewerKind::kHyperText) {
    from = plain_end;
    length = static_cast<uint64_t>(size) - core::kTrailerSize - plain_end;
  }
  platform::File file(source.program_path, platform::File::Mode::kRead);
  std::vector<uint8_t> image(static_cast<size_t>(length));
  file.Seek(static_cast<int64_t>(from));
  file.ReadExact(image.data(), image.size());
  return image;
}

std::string ViewerMissingMessage(const std::string& program_path) {
  const size_t slash = program_path.find_last_of('/');
  const std::string base = slash == std::string::npos ? program_path : program_path.substr(slash + 1);
  return "The viewer program is missing from " + base + ".";
}

}  // namespace scv::compile
