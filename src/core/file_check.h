// Verifying the files the programs write, by their bytes alone: an executable text file (its viewer, its
// layout, its integrity value, every document and HyperText entry decoding to what was coded), a
// HyperText database, and a program file that carries the two viewer images. The first problem found is
// the one told.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace scv::platform {
class File;
}

namespace scv::core {

enum class FileKind { kUnknown, kExecutableText, kHyperTextDatabase, kProgram };

struct FileVerdict {
  FileKind kind = FileKind::kUnknown;
  std::string problem;  // empty: the file is sound
  std::string summary;  // what it holds, for a sound file: "executable text file, 3 documents, ..."
};

// Verifies the file as whatever kind its bytes show, reading only what a sound file of that kind needs
// (its header and tables, one document or entry at a time, the integrity value streamed), however
// large the file. I/O errors raise IoError.
FileVerdict VerifyFile(const std::string& path);
FileVerdict VerifyBytes(std::span<const uint8_t> bytes);

// Where an executable text file's viewer ends (the value of its sealed OwnImageLength slot, which must
// lie inside that viewer) and which viewer it is, told from the header that follows: the document
// count, then for the HyperTextViewer the HyperText block offset, and the first document's offset or the
// document table offset that each variant puts in its own place.
struct ExeTextShape {
  uint32_t own_image_length = 0;
  bool hypertext = false;
};
std::optional<ExeTextShape> IdentifyExeText(std::span<const uint8_t> bytes, std::string* error = nullptr);
// The same, reading the file only where it must.
std::optional<ExeTextShape> IdentifyExeText(platform::File& file, std::string* error = nullptr);

}  // namespace scv::core
