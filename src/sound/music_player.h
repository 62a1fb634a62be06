// Music for HyperText entries: the first line of a .MUS file, a string in a small notation of notes,
// pauses, octaves, tempo and style, played on the speaker. Playing is synchronous and no key stops it.
#pragma once

#include <array>
#include <string>

#include "platform/audio.h"
#include "platform/console.h"

namespace scv::sound {

using platform::Console;

// The semitone factors F[0] to F[12] (F[1] = 1, F[0] one semitone lower) and the octave bases B[1] to
// B[8] (B[1] the lowest C); slot 0 of the bases is unused.
struct PitchTables {
  std::array<double, 13> semitone;
  std::array<double, 9> octave;
};
PitchTables BuildPitchTables();
// The frequency of note index 0-11 (C 0 .. B 11) in octave 1-8: one semitone below the equal-tempered
// pitch of its name, so that a C of octave 4 sounds at 247 Hz.
int NoteFrequency(const PitchTables& tables, int index, int octave);

// Plays a music string of up to 255 characters; returns when the last note has sounded.
void PlayMusicString(platform::Speaker& speaker, const std::string& music);

// The text after "#P": the bare name with ".MUS" in the current directory, its first line played.
// "I cannot find the Music File " + name when there is none; a read failure raises IoError.
void PlayMusicFile(Console& con, platform::Speaker& speaker, const std::string& parameter);

}  // namespace scv::sound
