// scvc's command line, run for real in a scratch directory holding two documents, a FILELIST of them,
// a work file and a program file with two viewer images: every command line ends with a status of 0, 1
// or 2, and nothing it writes carries a control character other than the line end.
// Input: the arguments, separated by the byte 0. A "/" in them becomes "_", so that no name leaves the
// scratch directory.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "compile/viewer_images.h"
#include "core/exe_layout.h"
#include "fuzz_support.h"

namespace {

using namespace scv;

constexpr size_t kMaxArgs = 12;

// A program file as scv's and scvc's are: its own image, the PlainViewer, the HyperTextViewer, and the
// integrity trailer over them.
compile::ViewerSource WriteProgram(fuzz::ScratchDir& dir) {
  const std::string own(64, 'S'), plain = "PLAIN-VIEWER", hyper = "HYPERTEXT-VIEWER";
  std::string program = own + plain + hyper;
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(program.data()), static_cast<uInt>(program.size())));
  const auto trailer = core::MakeTrailer(crc);
  program.append(trailer.begin(), trailer.end());
  dir.Write("prog", program);
  return {dir.path() + "/prog", static_cast<uint32_t>(own.size()), static_cast<uint32_t>(plain.size())};
}

void WriteFixtures(fuzz::ScratchDir& dir) {
  dir.Write("a.txt", "A first |document|.\r\nIts second line.\r\n");
  dir.Write("b.txt", "Another one, \xe2\x94\x80 in UTF-8.\n");
  dir.Write("list.lst", "/MFirst /Fa.txt /Y 14 1 0 7\r\n/MSecond /Fb.txt /N\r\n");
  dir.Write("w.hys", "DOCUMENT\r\n A text shown in a box.\r\n\r\n#SOUND\r\n #Ptune\r\n\r\n");
}

// What a terminal must never receive raw from a file: C0 controls but the line end, DEL, and C1 (as
// bytes, and as UTF-8).
void MustBeClean(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1_in_utf8 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((c < 0x20 && c != '\n') || c == 0x7F || c1_in_utf8) fuzz::Broken("a control character written raw");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir& dir = fuzz::ScratchDir::Get();
  dir.Clear();
  WriteFixtures(dir);
  const compile::ViewerSource viewers = WriteProgram(dir);

  std::vector<std::string> args = fuzz::SplitAtNul(data, size, kMaxArgs);
  for (std::string& a : args) std::replace(a.begin(), a.end(), '/', '_');
  const cli::Streams streams{MustBeClean, MustBeClean, false, {}};
  const int status = cli::RunScvc(args, streams, viewers);
  if (status < 0 || status > 2) fuzz::Broken("an exit status outside 0 to 2");
  return 0;
}
