// The web page made from an executable text file: one HTML file that needs nothing beside it, carrying
// the file's documents as the file holds them (compressed, with their tables and any HyperText), the
// tunes of its "#P" entries when their music files were found, a check value of what it carries, and
// the script that shows it all as the viewer does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace scv::web {

// A tune an entry plays: the bare name its "#P" lines give (capitals) and its music file's first line.
struct CarriedTune {
  std::string name;
  std::string music;
  friend bool operator==(const CarriedTune&, const CarriedTune&) = default;
};

struct PageInput {
  std::span<const uint8_t> exe;  // the whole executable text file
  std::string name;              // its base name in code page 437: the WARNING's and the downloads' name
  std::vector<CarriedTune> tunes;
};

// The bare names (no directory, no extension, a-z as capitals) of the music files that the "#P" lines
// of a sound file's HyperText entries play, each once, in the order they first occur.
std::vector<std::string> MusicNames(std::span<const uint8_t> exe);

// The tunes of those names found in `directory` (a-z in either case), each as its file's first line;
// names without a file are left out. I/O errors raise IoError.
std::vector<CarriedTune> FindTunes(const std::vector<std::string>& names, const std::string& directory);

// The carried bytes: the file from its documents' header to its trailer, then each tune as a name
// length byte, the name, a 16-bit length and the music. The page checks them against their CRC-32.
std::vector<uint8_t> CarriedBytes(const PageInput& input, uint32_t own_image_length);

// The page, or nothing when the file is no sound executable text file (`error` then says why).
std::optional<std::string> MakePage(const PageInput& input, std::string* error);

}  // namespace scv::web
