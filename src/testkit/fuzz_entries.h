// Entry points for the libFuzzer targets in fuzz/; the unit tests replay the saved corpus through them,
// so whatever a fuzzing run once found stays fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace scv::testkit {

// An in-memory file (memfd) with a path that platform::File can open, for feeding bytes to readers
// that take a file.
class ScratchFile {
 public:
  ScratchFile();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  // Replaces the contents.
  void Set(std::span<const uint8_t> bytes);
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Input: 15 bytes of CodeTable, one byte choosing max_lines, then the stream.
void FuzzExpandLines(const uint8_t* data, size_t size);
// Input: one flag byte (bit 0: HyperText variant), two bytes of OwnImageLength, then the file. Reads the
// header, every document's stream (expanded) and the integrity value.
void FuzzExeTextReader(const uint8_t* data, size_t size);
// Input: one flag byte (bit 0: read as a block inside a larger file, at the offset in the next byte),
// then the bytes of the file. Reads the index and every entry's text, and looks a button up.
void FuzzHyperTextReader(const uint8_t* data, size_t size);
// Input: one control byte (low four bits: the size of each read less one; bit 7: a timeout after each
// read that leaves a sequence waiting), then the bytes a terminal sent. Every key decoded must be a
// key code the screens know.
void FuzzKeyDecoder(const uint8_t* data, size_t size);

}  // namespace scv::testkit
