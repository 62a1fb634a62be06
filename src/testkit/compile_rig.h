// What the compiler tests share: a scratch directory to work in, a fake scv file carrying two small
// viewer images, and a console over a scripted terminal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "compile/viewer_images.h"
#include "core/hypertext_database.h"
#include "platform/console.h"
#include "testkit/files.h"
#include "testkit/program_files.h"
#include "testkit/screen.h"

namespace scv::testkit {

// A compiled HyperText database of `size` bytes without entries: its header, filler where the texts
// would stand, and the empty index at the end. One shorter than a header is the signature and filler.
inline std::string HyperTextFile(size_t size) {
  std::string bytes("\x03H\x04P", 4);
  if (size >= static_cast<size_t>(core::kHyperTextHeaderSize)) {
    core::HyperTextHeader header;
    header.index_offset = static_cast<int32_t>(size);
    const auto head = core::EncodeHyperTextHeader(header);
    bytes.assign(head.begin(), head.end());
  }
  bytes.resize(size, 'x');
  return bytes;
}

class CompileTest : public ::testing::Test {
 protected:
  // The fake scv: its own image, the two viewers, and its integrity trailer.
  const std::string kOwnImage = std::string(100, 'S');
  const std::string kPlainImage = "PLAIN-VIEWER-IMAGE";
  const std::string kHyperImage = "HYPERTEXT-VIEWER-IMAGE-LONGER";

  void SetUp() override {
    std::vector<uint8_t> program = Bytes(kOwnImage + kPlainImage + kHyperImage);
    AppendTrailer(program);
    WriteFile(program_, program);
    viewers_ = {program_, static_cast<uint32_t>(kOwnImage.size()), static_cast<uint32_t>(kPlainImage.size())};
  }

  // Every screen the program showed while it waited for a key.
  bool EverShown(const std::string& text) const { return testkit::EverShown(term_, text); }
  // What the working directory holds.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir root_;                                // holds the fake program and the working directory
  std::string dir_ = root_.MakeDirectory("work");  // the current directory during the test
  InDirectory in_dir_{dir_};
  std::string program_ = root_.Path("scv");
  compile::ViewerSource viewers_;
  ScriptedClock clock_;
  platform::Services services_ = ScriptedServices(clock_);
  ScriptedTerminal term_{clock_};
  platform::Console con_{term_, services_};
};

}  // namespace scv::testkit
