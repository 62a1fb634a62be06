#include "sound/voice_player.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "dialogs/dialogs.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/little_endian.h"
#include "platform/process.h"
#include "platform/replacing_file.h"
#include "sound/sound_files.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::sound {
namespace {

using platform::Attr;

constexpr const char* kCalibrationFile = "sb.cal";
constexpr uint8_t kCautionFrame = Attr(platform::kWhite, platform::kRed);
constexpr uint8_t kCautionText = Attr(platform::kYellow, platform::kRed);

// The external voice driver (fsspeak.exe) is the authoring program's alone: the HyperTextViewer is built
// with SCV_VOICE_DRIVER=0 and passes the driver's kinds (.UNC, .ULA) by without a word, as it does any
// kind whose device the reader's system lacks. It plays the card's and the speaker's kinds as scv does.
#ifndef SCV_VOICE_DRIVER
#define SCV_VOICE_DRIVER 1
#endif
constexpr bool kWithDriver = SCV_VOICE_DRIVER;

// The whole bottom row, black on light grey, while a device is looked for or calibrated.
class CalibratingLine {
 public:
  explicit CalibratingLine(Console& con)
      : window_(con, {1, 25, 80, 25}, tui::Border::kNone, Attr(platform::kBlack, platform::kLightGray)) {
    tui::WriteCentered(con, 1, 80, 25, "Calibrating  Voice Driver....", Attr(platform::kBlack, platform::kLightGray));
    con.Present();
  }
  void Remove() { window_.Remove(); }

 private:
  tui::Window window_;
};

// A caution window: "CAUTION!!!" and its lines from column 13, until a key.
void Caution(Console& con, tui::Rect rect, std::initializer_list<std::pair<int, const char*>> lines) {
  tui::Window window(con, rect, tui::Border::kDouble, kCautionFrame);
  tui::WriteAt(con, 35, 8, "CAUTION!!!", kCautionText);
  for (const auto& [row, text] : lines) tui::WriteAt(con, 13, row, text, kCautionText);
  dialogs::WaitAnyKey(con);
  window.Remove();
}

void FarPointCaution(Console& con) {
  Caution(con, {10, 7, 70, 19},
          {{10, "The FarPoint Voice files will function in WINDOWS"},
           {11, "Enhanced Mode if the command TrapTimerPorts=False is "},
           {12, "added to the [386enh] section of the SYSTEM.INI file."},
           {14, "Otherwise, to use the Voice features please exit from "},
           {15, "WINDOWS and reload in Standard Mode using the command "},
           {16, "WIN /S  Alternatively the program can be run from DOS."},
           {18, "              Press any key to continue."}});
}

// A key or a mouse button waits (and stays in the buffer). Mouse movement is no key: it is dropped.
bool KeyWaiting(Console& con) {
  for (;;) {
    const std::optional<int> key = con.PeekKey();
    if (!key) return false;
    if (!platform::IsMouseMove(*key)) return true;
    con.ReadKey();
  }
}

// Keeps the card's two words in sb.cal. What cannot be written there is no reason to end the program:
// the names of what refused it come back, and the caller plays with the words it has.
std::optional<std::string> WriteCalibration(int irq, int port) {
  const std::string path = platform::ResolveName(kCalibrationFile);
  if (const auto problem = platform::CheckReplaceable(path)) {
    if (*problem == platform::ReplaceProblem::kDirectoryNotWritable) {
      // The folder as the author knows it: its own name, not the whole path.
      const std::string folder = platform::CurrentDirectory();
      return folder.substr(folder.find_last_of('/') + 1);
    }
    return std::string(kCalibrationFile);
  }
  uint8_t bytes[4];
  platform::PutU16(bytes, static_cast<uint16_t>(irq));
  platform::PutU16(bytes + 2, static_cast<uint16_t>(port));
  std::optional<platform::IoError> failure;
  platform::ReplacingFile out(path, 0644, failure);
  if (!failure) failure = out.file().TryWrite(bytes, sizeof bytes);
  if (!failure) failure = out.TryCommit();
  if (failure) return std::string(kCalibrationFile);
  return std::nullopt;
}

std::pair<int, int> ReadCalibration() {
  platform::File in(platform::ResolveName(kCalibrationFile), platform::File::Mode::kRead);
  uint8_t bytes[4];
  in.ReadExact(bytes, sizeof bytes);
  return {platform::GetU16(bytes), platform::GetU16(bytes + 2)};
}

// Starts the driver of the current directory itself, never through the interpreter, so that the name
// of a voice file is only ever a name. Its exit code; -1 when it is missing or would not start.
int RunDriver(Console& con, const std::vector<std::string>& args) {
  if (!kWithDriver) return -1;
  const std::string driver = FindFile("fsspeak", ".exe");
  if (driver.empty()) return -1;
  con.Present();
  return platform::RunDetachedProgram("./" + driver, args);
}

std::vector<std::string> PlayTail(bool first_driver, const std::string& path) {
  return {"/P", first_driver ? "fscal0.165" : "fscal1.165", path};
}

// The driver file for a bare name: .UNC when that driver works, else .ULA; no path when neither is there.
struct DriverFile {
  bool first_driver = false;
  std::string path;
};
DriverFile FindDriverFile(const VoiceDevices& devices, const std::string& bare) {
  if (!kWithDriver) return {};  // its flags are never set then; said here so that its paths stay out
  if (devices.first_driver) {
    if (std::string path = FindFile(bare, ".unc"); !path.empty()) return {true, path};
  }
  if (devices.second_driver) {
    if (std::string path = FindFile(bare, ".ula"); !path.empty()) return {false, path};
  }
  return {};
}

// The card's file for a bare name: .WAV before .VOC.
std::string FindCardFile(const std::string& bare) {
  std::string path = FindFile(bare, ".wav");
  return path.empty() ? FindFile(bare, ".voc") : path;
}

}  // namespace

void VoicePlayer::PlayVoice(Console& con, const std::string& text) {
  if (!devices_.setup_done) VoiceSetup(con);
  if (text.find('/') != std::string::npos) {
    if (text.find("/R") != std::string::npos) {
      Repeat(con, text);
    } else if (text.find("/M") != std::string::npos) {
      PlayList(con, text);
    }
    return;
  }
  const std::string bare = BareName(text);
  if (devices_.card) {
    if (std::string path = FindCardFile(bare); !path.empty()) return PlayOnCard(con, path);
  }
  if (kWithDriver && devices_.first_driver && !FindFile(bare, ".unc").empty()) return PlayOnDriver(con, true, bare);
  if (kWithDriver && devices_.second_driver && !FindFile(bare, ".ula").empty()) return PlayOnDriver(con, false, bare);
  if (devices_.speaker && !FindFile(bare, ".voi").empty()) PlaySpeakerVoice(con, bare);
}

void VoicePlayer::VoiceSetup(Console& con) {
  devices_.setup_done = true;
  devices_.caution_shown = false;
  devices_.card = false;
  // Linux is never Windows in enhanced mode: of its cautions only the voice driver's own answer is left.
  if (AnyFileMatching("*.VOC") || AnyFileMatching("*.WAV")) SoundBlasterSetup(con);
  if (kWithDriver && (AnyFileMatching("*.ula") || AnyFileMatching("*.unc"))) FarPointCalibration(con);
  if (devices_.caution_shown) return;
  devices_.speaker = true;
}

void VoicePlayer::SoundBlasterSetup(Console& con) {
  CalibratingLine line(con);
  devices_.card = false;
  audio_.Initialise();
  const int irq = audio_.Detect();
  std::optional<std::string> refused;
  if (irq > 0) {
    devices_.card = true;
    found_ = {irq, audio_.BasePort()};
    refused = WriteCalibration(found_->first, found_->second);
    calibration_saved_ = !refused;
    audio_.Stop();
  }
  audio_.Shutdown();
  line.Remove();
  if (refused)
    dialogs::ErrorBox(con, "The calibration could not be saved in sb.cal: " + *refused + " is write-protected.");
}

void VoicePlayer::FarPointCalibration(Console& con) {
  if (FindFile("fsspeak", ".exe").empty()) {
    dialogs::ErrorBox(con, "The FSSPEAK.EXE Voice Driver is missing.");
    return;
  }
  CalibratingLine line(con);
  devices_.first_driver = devices_.second_driver = true;
  // Exit codes: 1 the driver works, 14 the processor is too slow, 15 Windows in enhanced mode; any
  // other code is a problem number.
  const auto slow = [](int code) { return code == 14; };
  const auto problem = [](int code) { return code != 1 && code != 14 && code != 15; };

  const int second = RunDriver(con, {"/S01", "16572", "fscal1.165"});
  if (second == 15) {
    FarPointCaution(con);
    line.Remove();
    ClearDevices();
    devices_.caution_shown = true;
    return;
  }
  if (slow(second) || problem(second)) devices_.second_driver = false;

  const int first = RunDriver(con, {"/S00", "16572", "fscal0.165"});
  line.Remove();
  if (slow(first) || problem(first)) devices_.first_driver = false;

  if (slow(first) && AnyFileMatching("*.unc")) dialogs::ErrorBox(con, "The CPU is too slow to run .UNC Voice Files");
  if (slow(second) && AnyFileMatching("*.ula")) dialogs::ErrorBox(con, "The CPU is too slow to run .ULA Voice Files");
  if (problem(first))
    dialogs::ErrorBox(con, "Problem number " + std::to_string(first) + " with the .UNC Voice Driver.");
  if (problem(second))
    dialogs::ErrorBox(con, "Problem number " + std::to_string(second) + " with the .ULA Voice Driver.");
}

void VoicePlayer::PlaySpeakerVoice(Console& con, const std::string& bare) {
  if (!devices_.setup_done) VoiceSetup(con);
  if (!devices_.speaker) return;
  const std::string name = bare + ".VOI";
  if (!dialogs::CheckFileName(con, name)) return;
  const std::string path = FindFile(bare, ".VOI");
  if (path.empty()) {
    dialogs::ErrorBox(con, "I cannot find the voice file " + name);
    return;
  }
  std::vector<uint8_t> bytes(kSpeakerVoiceBytes);
  {
    platform::File in(path, platform::File::Mode::kRead);
    bytes.resize(in.Read(bytes.data(), bytes.size()));
  }
  con.Present();
  speaker_.PlayBits(bytes, kSpeakerVoiceRate);
}

void VoicePlayer::PlayOnCard(Console& con, const std::string& path) {
  if (!devices_.card || !OpenCard()) return;
  PlayUntilKey(con, path);
  CloseCard();
}

void VoicePlayer::PlayOnDriver(Console& con, bool first_driver, const std::string& bare) {
  if (first_driver ? !devices_.first_driver : !devices_.second_driver) return;
  const char* extension = first_driver ? ".unc" : ".ula";
  const std::string path = FindFile(bare, extension);
  if (path.empty()) {
    dialogs::ErrorBox(con, "I cannot find the voice file " + bare + extension);
    return;
  }
  RunDriver(con, PlayTail(first_driver, path));
}

void VoicePlayer::Repeat(Console& con, const std::string& text) {
  const std::string bare = BareName(core::VoiceNames(text).front());
  if (devices_.card) {
    if (const std::string path = FindCardFile(bare); !path.empty()) {
      if (OpenCard()) {
        // Each time the file ends it starts again; a file that will not start ends the repeat.
        while (PlayUntilKey(con, path) == Played::kToTheEnd) {
        }
        CloseCard();
        con.FlushKeys();
      }
      return;
    }
  }
  const DriverFile file = FindDriverFile(devices_, bare);
  if (file.path.empty()) return;
  const std::vector<std::string> tail = PlayTail(file.first_driver, file.path);
  // The key that ends the repeat stays in the buffer; a driver that will not start ends it too.
  while (RunDriver(con, tail) >= 0 && !KeyWaiting(con)) {
  }
}

void VoicePlayer::PlayList(Console& con, const std::string& text) {
  const std::vector<std::string> names = core::VoiceNames(text);
  if (devices_.card) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      if (std::string path = FindCardFile(BareName(name)); !path.empty()) paths.push_back(path);
    }
    if (!paths.empty()) {
      if (OpenCard()) {
        for (const std::string& path : paths) {
          if (PlayUntilKey(con, path) == Played::kStoppedByKey) break;
        }
        CloseCard();
        con.FlushKeys();
      }
      return;
    }
  }
  for (const std::string& name : names) {
    const DriverFile file = FindDriverFile(devices_, BareName(name));
    if (!file.path.empty()) RunDriver(con, PlayTail(file.first_driver, file.path));
  }
}

bool VoicePlayer::OpenCard() {
  audio_.Initialise();
  const auto [irq, port] = calibration_saved_ || !found_ ? ReadCalibration() : *found_;
  audio_.Configure(irq, port);
  if (audio_.Detect() > 0) return true;
  audio_.Shutdown();
  return false;
}

void VoicePlayer::CloseCard() {
  audio_.Stop();
  audio_.Shutdown();
}

VoicePlayer::Played VoicePlayer::PlayUntilKey(Console& con, const std::string& path) {
  con.Present();
  if (!audio_.Start(path)) return Played::kNotAtAll;
  while (audio_.Playing()) {
    if (KeyWaiting(con)) return Played::kStoppedByKey;
    audio_.Service();
  }
  return Played::kToTheEnd;
}

void VoicePlayer::ClearDevices() {
  devices_.speaker = devices_.first_driver = devices_.second_driver = devices_.card = false;
}

}  // namespace scv::sound
