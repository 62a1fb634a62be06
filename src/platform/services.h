// What a program takes from the system besides the terminal: the clock, the memory figure, its own file,
// how a swapped child is started, and the settings and hooks that several screens share. Each program
// sets one up in its main and hands it to its Console, where every screen reaches it as con.services();
// tests script every field. No module keeps a setting of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/printer.h"

namespace scv::platform {

class Console;

// The three steps through which a swapped child program is started. On Linux a child has memory of its
// own, so there is nothing to move: an empty step reports success, and an empty `run` starts the child.
struct SwapHooks {
  std::function<bool(const std::string& swap_name)> prepare;
  std::function<int(const std::vector<std::string>& argv)> run;  // 0: started and ended
  std::function<void()> release;
};

// A HyperText entry's voice or music line: the hook receives the line's parameter. Empty: silence.
using SoundHook = std::function<void(Console&, const std::string& parameter)>;

struct Services {
  explicit Services(Clock& on_clock) : clock(on_clock) {}

  Clock& clock;
  // The running program's own file: checked, read for the documents and the viewer images, and the
  // directory the information program is looked for in.
  std::string own_path;
  // The largest block of memory the program could still take, in bytes.
  std::function<uint64_t()> largest_free_block;
  SwapHooks swap_hooks;
  // Whether the file picker may change directory: every file-name dialog sets it, and the pickers opened
  // later from the forms' F1 keys go on with what the last one left.
  bool picker_may_change_directory = true;
  SoundHook play_voice;
  SoundHook play_music;
  // Where every print command goes: the viewer's print keys and the editor's block print. Owned by the
  // program's main (a CupsPrinter); unless a program sets one, there is no printer, and it is never ready.
  Printer* printer = &NoPrinter();
  // The sound devices, owned by the program's main: the authoring program and the HyperTextViewer have
  // them. Absent: the sound hooks stay empty.
  AudioOutput* audio = nullptr;
  Speaker* speaker = nullptr;
  // The keyboard's lock keys as the PC's shift-state byte: Caps Lock bit 6, Num Lock bit 5, Scroll Lock
  // bit 4. Empty, or 0 where the terminal cannot tell: no lock is shown as on.
  std::function<uint8_t()> lock_keys;
};

// The running system's services on `clock`: the own file (see OwnPath), the live memory probe, the
// standard swap steps, the lock keys. The devices (the CUPS printer, the sound) are the program's main's to own
// and set.
// own_path: the program's real file (kReal: links resolved, for a program that finds files beside it)
// or the name it was started by (kAsStarted: for one that only opens and names itself, and starts the
// sooner for the lookup it saves).
enum class OwnPath { kReal, kAsStarted };
Services SystemServices(Clock& clock, OwnPath own = OwnPath::kReal);

}  // namespace scv::platform
