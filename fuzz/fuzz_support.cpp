/*
 * Support code that gives a fuzz target one scratch directory per process and turns a broken
 * property into an abort. The first call to Get makes the directory and changes into it, so
 * relative names resolve there; Clear empties it between inputs.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/io_error.h"

namespace scv::fuzz {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "scv-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern holds the real name only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) Broken("cannot make a scratch directory");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

// Whatever a run leaves is gone when the process ends in an orderly way.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Error codes instead of exceptions, because a throw from a destructor would terminate the
  // process.
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScratchDir& ScratchDir::Get() {
  static ScratchDir dir;
  return dir;
}

void ScratchDir::Clear() {
  std::filesystem::current_path(path_);
  for (const auto& e : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(e.path());
}

void ScratchDir::Write(const std::string& name, std::string_view bytes) {
  std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Broken("cannot write a scratch file");
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Broken(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size, size_t max) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    // Once max pieces exist, a zero byte is kept as data: with max 2, "a\0b\0c" gives "a" and
    // "b\0c". Empty input gives one empty piece.
    if (data[i] == 0 && pieces.size() < max) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  return pieces;
}

}  // namespace scv::fuzz
