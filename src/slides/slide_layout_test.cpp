// The slide programs as files: the layout that slide.c describes, the image at its fixed offset, the
// same code part in every slide of a variant, and nothing to load but the file itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/files.h"

namespace {

using scv::testkit::ReadFileBytes;

constexpr size_t kElfHeaderBytes = 64, kProgramHeaderBytes = 56;
constexpr size_t kCodeStart = kElfHeaderBytes + 2 * kProgramHeaderBytes;  // 176
constexpr size_t kLengthAt = 2044, kImageAt = 2048;
constexpr uint64_t kLoadAddress = 0x400000;
constexpr uint32_t kPtLoad = 1, kPtGnuStack = 0x6474e551;
constexpr uint32_t kRead = 4, kWrite = 2, kExecute = 1;

uint64_t Le(const std::vector<uint8_t>& bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes.at(at + static_cast<size_t>(i));
  return value;
}

struct Slide {
  std::string path;   // the program
  std::string image;  // the image it was built from
  bool title;
  bool product;  // one of the slides the build delivers (not a test image)
};

// From the build: "path|image|variant|product;..."
std::vector<Slide> Slides() {
  std::vector<Slide> slides;
  const std::string list = SCV_SLIDE_LIST;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    const size_t a = item.find('|'), b = item.find('|', a + 1), c = item.find('|', b + 1);
    slides.push_back({item.substr(0, a), item.substr(a + 1, b - a - 1), item.substr(b + 1, c - b - 1) == "title",
                      item.substr(c + 1) == "1"});
    start = end + 1;
  }
  return slides;
}

class SlideFile : public ::testing::TestWithParam<Slide> {};

TEST_P(SlideFile, HoldsItsImageAtTheFixedOffsetBehindTheCode) {
  const Slide& slide = GetParam();
  const std::vector<uint8_t> file = ReadFileBytes(slide.path), image = ReadFileBytes(slide.image);
  ASSERT_GE(image.size(), 1u);
  ASSERT_EQ(file.size() >= kImageAt + image.size(), true) << slide.path;
  if (slide.product) {
    EXPECT_LE(file.size(), 8192u);
    if (!slide.title) {
      EXPECT_EQ(image.size(), 4000u);
    }
  }

  // A static x86-64 executable, entered inside its code part.
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), (std::vector<uint8_t>{0x7f, 'E', 'L', 'F'}));
  EXPECT_EQ(file[4], 2);            // 64-bit
  EXPECT_EQ(file[5], 1);            // little-endian
  EXPECT_EQ(Le(file, 16, 2), 2u);   // ET_EXEC
  EXPECT_EQ(Le(file, 18, 2), 62u);  // x86-64
  const uint64_t entry = Le(file, 24, 8);
  EXPECT_GE(entry, kLoadAddress + kCodeStart);
  EXPECT_LT(entry, kLoadAddress + kLengthAt);
  EXPECT_EQ(Le(file, 32, 8), kElfHeaderBytes);  // program headers right behind the ELF header
  EXPECT_EQ(Le(file, 54, 2), kProgramHeaderBytes);
  ASSERT_EQ(Le(file, 56, 2), 2u);  // no interpreter, no dynamic section: only these two

  // One segment: the file from its first byte to the image's last, read-only and executable.
  const size_t load = kElfHeaderBytes;
  EXPECT_EQ(Le(file, load, 4), kPtLoad);
  EXPECT_EQ(Le(file, load + 4, 4), kRead | kExecute);
  EXPECT_EQ(Le(file, load + 8, 8), 0u);
  EXPECT_EQ(Le(file, load + 16, 8), kLoadAddress);
  EXPECT_EQ(Le(file, load + 32, 8), kImageAt + image.size());
  EXPECT_EQ(Le(file, load + 40, 8), kImageAt + image.size());
  const size_t stack = load + kProgramHeaderBytes;
  EXPECT_EQ(Le(file, stack, 4), kPtGnuStack);
  EXPECT_EQ(Le(file, stack + 4, 4), kRead | kWrite);

  EXPECT_EQ(Le(file, kLengthAt, 4), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + kImageAt)) << slide.path;
}

TEST_P(SlideFile, NeedsNoLibraries) {
  const std::string command = "ldd '" + GetParam().path + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
  ::pclose(pipe);
  EXPECT_NE(said.find("not a dynamic executable"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Slides, SlideFile, ::testing::ValuesIn(Slides()),
                         [](const ::testing::TestParamInfo<Slide>& info) {
                           std::string name = info.param.path.substr(info.param.path.find_last_of('/') + 1);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A new slide is the same code with a different image: the code part of every slide of a variant,
// from the end of the program headers to the image length, is byte for byte the same.
TEST(SlideFiles, ShareTheirCodePartWithinAVariant) {
  for (bool title : {false, true}) {
    std::vector<uint8_t> first;
    std::string first_path;
    for (const Slide& slide : Slides()) {
      if (slide.title != title) continue;
      const std::vector<uint8_t> file = ReadFileBytes(slide.path);
      ASSERT_GE(file.size(), kLengthAt);
      const std::vector<uint8_t> code(file.begin() + kCodeStart, file.begin() + kLengthAt);
      if (first_path.empty()) {
        first = code;
        first_path = slide.path;
      } else {
        EXPECT_EQ(code, first) << slide.path << " and " << first_path;
      }
    }
    EXPECT_FALSE(first_path.empty()) << "no slide of this variant was built";
  }
}

}  // namespace
