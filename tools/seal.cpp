// Build-time sealing of the finished programs.
//
//   seal viewer IMAGE OUT            OUT = IMAGE with its own length written into its OwnImageLength slot
//   seal scv IMAGE PLAIN HYPER OUT   OUT = IMAGE + PLAIN + HYPER + integrity trailer, with the start and
//                                    length of PLAIN written into IMAGE's two slots
//
// The marker of each slot must occur exactly once in the image; anything else is a build fault.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "platform/sealed_value.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool Load(const char* path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Save(const char* path, const Bytes& bytes) {
  std::string temp = std::string(path) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  if (::chmod(temp.c_str(), 0755) != 0) return false;
  return std::rename(temp.c_str(), path) == 0;
}

bool Patch(Bytes& image, const char (&marker)[scv::platform::kSealMarkerSize], uint32_t value, const char* what) {
  const std::optional<size_t> at = scv::platform::FindSealedSlot(image, marker);
  if (!at) {
    std::fprintf(stderr, "seal: the %s slot does not occur exactly once in the image\n", what);
    return false;
  }
  scv::platform::PutU32(image.data() + *at, value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace scv::platform;
  if (argc == 4 && std::string(argv[1]) == "viewer") {
    Bytes image;
    if (!Load(argv[2], image)) return std::perror(argv[2]), 1;
    if (!Patch(image, kSealOwnImageLength, static_cast<uint32_t>(image.size()), "OwnImageLength")) return 1;
    return Save(argv[3], image) ? 0 : (std::perror(argv[3]), 1);
  }
  if (argc == 6 && std::string(argv[1]) == "scv") {
    Bytes image, plain, hyper;
    if (!Load(argv[2], image)) return std::perror(argv[2]), 1;
    if (!Load(argv[3], plain)) return std::perror(argv[3]), 1;
    if (!Load(argv[4], hyper)) return std::perror(argv[4]), 1;
    if (!Patch(image, kSealPlainStart, static_cast<uint32_t>(image.size()), "PlainViewer start")) return 1;
    if (!Patch(image, kSealPlainLength, static_cast<uint32_t>(plain.size()), "PlainViewer length")) return 1;
    Bytes out = image;
    out.insert(out.end(), plain.begin(), plain.end());
    out.insert(out.end(), hyper.begin(), hyper.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data(), static_cast<uInt>(out.size()));
    out.push_back(156);
    out.resize(out.size() + 4);
    scv::platform::PutU32(out.data() + out.size() - 4, static_cast<uint32_t>(crc));
    return Save(argv[5], out) ? 0 : (std::perror(argv[5]), 1);
  }
  std::fprintf(stderr, "usage: seal viewer IMAGE OUT | seal scv IMAGE PLAIN HYPER OUT\n");
  return 2;
}
