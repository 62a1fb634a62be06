/*
 * Checks that the viewer images are cut out of a program file exactly, and that figures which
 * cannot be right give nothing instead of a wrong image. The fixture supplies a program file with
 * known images, and each bad case is tried for both viewer kinds.
 */
#include "compile/viewer_images.h"

#include <gtest/gtest.h>

#include "testkit/compile_rig.h"

namespace scv::compile {
namespace {

using testkit::Bytes;

class ViewerImagesTest : public testkit::CompileTest {};

TEST_F(ViewerImagesTest, BothImagesComeOutByteForByte) {
  EXPECT_EQ(ReadViewerImage(viewers_, ViewerKind::kPlain), Bytes(kPlainImage));
  EXPECT_EQ(ReadViewerImage(viewers_, ViewerKind::kHyperText), Bytes(kHyperImage));
}

TEST_F(ViewerImagesTest, FiguresThatDoNotFitTheFileGiveNothing) {
  const uint32_t own = static_cast<uint32_t>(kOwnImage.size());
  const uint32_t total = static_cast<uint32_t>(kOwnImage.size() + kPlainImage.size() + kHyperImage.size() + 5);
  struct Case {
    const char* what;
    uint32_t start, length;
  };
  // The trailer case ends the PlainViewer at total - 5, which leaves the HyperTextViewer no bytes.
  // The last case adds up to 0x100000010 in 64 bits; a 32-bit sum would be 0x10 and look as if it
  // fitted.
  const Case cases[] = {
      {"unsealed", 0, 0},
      {"no length", own, 0},
      {"no start", 0, 18},
      {"PlainViewer runs into the trailer", own, total - own - 5},
      {"PlainViewer past the end", own, total},
      {"start past the end", total + 10, 4},
      {"figures that wrap around", 0xFFFFFFF0u, 0x20u},
  };
  for (const Case& c : cases) {
    const ViewerSource source{program_, c.start, c.length};
    EXPECT_FALSE(ReadViewerImage(source, ViewerKind::kPlain)) << c.what;
    EXPECT_FALSE(ReadViewerImage(source, ViewerKind::kHyperText)) << c.what;
  }
  // A program file that does not exist also gives an empty result, not an exception.
  EXPECT_FALSE(ReadViewerImage({dir_ + "/nowhere", own, 18}, ViewerKind::kPlain));
}

TEST(ViewerMissingMessage, NamesTheProgramWithoutItsDirectory) {
  EXPECT_EQ(ViewerMissingMessage("/usr/local/bin/scv"), "The viewer program is missing from scv.");
  EXPECT_EQ(ViewerMissingMessage("scv"), "The viewer program is missing from scv.");
}

}  // namespace
}  // namespace scv::compile
