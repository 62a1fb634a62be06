/*
 * Writes a small source tree into a scratch directory, runs CheckLayers on it and compares the
 * findings, put together as "path:line: message", with the full expected list. An include that is
 * allowed is tested by its absence from that list. The comparison is exact, so an extra finding, a
 * missing one, another wording or another order fails the test, and a change to the tree has to be
 * matched in the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_rules.h"
#include "testkit/files.h"

namespace scv::tools {
namespace {

struct File {
  const char* path;
  const char* text;
};

// A tiny tree holding one of each kind of include: the wrong ones and, between them, the right ones.
const std::vector<File> kTree = {
    {"platform/cells.h", "#pragma once\n"},
    {"tui/draw.h", "#include \"platform/cells.h\"\n#include \"core/codec.h\"\n"},
    {"core/codec.h", "#include <vector>\n#include \"platform/cells.h\"\n"},
    {"core/codec.cpp", "#include \"core/codec.h\"\n#include \"codec_detail.h\"\n#include \"compile/x.h\"\n"},
    {"dialogs/box.cpp", "#include \"tui/draw.h\"\n  #  include \"runner/run.h\"\n"},
    {"viewer/main.cpp", "#include \"dialogs/box.h\"\n#include \"hypertext/entry.h\"\n#include \"shell/menu.h\"\n"},
    {"hyperutil/utility.cpp", "#include \"compile/x.h\"\n#include \"viewer/main.h\"\n"},
    {"compile/x.cpp", "#include \"testkit/screen.h\"\n#include \"harness/pty.h\"\n"},
    {"compile/x_test.cpp", "#include \"testkit/screen.h\"\n"},
    {"testkit/screen.h", "#include \"shell/menu.h\"\n"},
    {"slides/slide.cpp", "#include \"slides/show.h\"\n#include \"platform/cells.h\"\n"},
    {"shell/slides.cpp", "#include \"slides/show.h\"\n"},
    {"extras/thing.cpp", "#include \"platform/cells.h\"\n"},
};

TEST(LayerCheck, FindsEveryIncludeUpOrAcrossTheLayers) {
  testkit::ScratchDir dir;
  for (const File& f : kTree) {
    // Made before the file is written. create_directories accepts a folder that is already there,
    // as it is for the second file in core.
    std::filesystem::create_directories(dir.path() / std::filesystem::path(f.path).parent_path());
    dir.Write(f.path, f.text);
  }
  std::vector<std::string> found;
  for (const LayerViolation& v : CheckLayers(dir.path()))
    found.push_back(v.file + ":" + std::to_string(v.line) + ": " + v.message);
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "compile/x.cpp:1: \"testkit/screen.h\": only tests include testkit",
                "compile/x.cpp:2: \"harness/pty.h\": harness is no folder of the layers",
                "core/codec.cpp:3: \"compile/x.h\": core may not include compile, which lies above it",
                "dialogs/box.cpp:2: \"runner/run.h\": dialogs may not include runner, which lies beside it",
                "extras/thing.cpp:0: extras is no folder of the layers",
                "hyperutil/utility.cpp:2: \"viewer/main.h\": hyperutil may not include viewer, which lies above it",
                "shell/slides.cpp:1: \"slides/show.h\": slides stands alone: no other folder includes it",
                "slides/slide.cpp:2: \"platform/cells.h\": slides stands alone and includes no other folder",
                "tui/draw.h:2: \"core/codec.h\": tui may not include core, which lies beside it",
                "viewer/main.cpp:3: \"shell/menu.h\": viewer may not include shell, which lies beside it",
            }));
}

}  // namespace
}  // namespace scv::tools
