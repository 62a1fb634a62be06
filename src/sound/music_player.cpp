#include "sound/music_player.h"

#include <cmath>

#include "core/text_lines.h"
#include "dialogs/dialogs.h"
#include "platform/ascii.h"
#include "sound/sound_files.h"

namespace scv::sound {
namespace {

constexpr double kSemitone = 1.059463094;
constexpr double kLowestC = 32.70319566;
constexpr size_t kMaxMusic = 255;

bool IsLengthChar(char c) {
  return (c >= '1' && c <= '9') || c == '*' || c == '@';
}

// The note index of a letter: its place in "C D EF G A B".
int NoteIndex(char letter) {
  static constexpr const char* kScale = "C D EF G A B";
  for (int i = 0; kScale[i]; ++i)
    if (kScale[i] == letter) return i;
  return 0;
}

// One string being played: the position runs over 1-based places, and any place past the end reads as
// a character that ends the piece.
class Piece {
 public:
  Piece(platform::Speaker& speaker, const std::string& music)
      : speaker_(speaker), tables_(BuildPitchTables()), text_((music + "~~").substr(0, kMaxMusic)) {
    Recompute();
  }

  void Play() {
    const int last = static_cast<int>(text_.size());
    for (;;) {
      const char c = platform::AsciiUpper(At(pos_));
      if (pos_ <= last) text_[static_cast<size_t>(pos_ - 1)] = c;
      switch (c) {
        case '~': return;
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G': Note(c); break;
        case 'O': Octave(); break;
        case 'P': {
          ++pos_;
          const double multiplier = Length();
          speaker_.Wait(static_cast<int>(quarter_ * multiplier));
          break;
        }
        case 'T': Tempo(); break;
        case 'S': Style(); break;
        default: return;  // a blank, a digit out of place, a sign: the rest is not played
      }
      if (pos_ >= last - 1) return;
    }
  }

 private:
  char At(int pos) const {
    return pos >= 1 && pos <= static_cast<int>(text_.size()) ? text_[static_cast<size_t>(pos - 1)] : '\0';
  }

  void Recompute() { quarter_ = 60000.0 / tempo_ * style_; }

  // A run of "1"-"9", "*" and "@": a digit sets the multiplier, "*" adds a half, "@" a quarter. None: 1.
  double Length() {
    if (!IsLengthChar(At(pos_))) return 1;
    double multiplier = 0;
    for (char c = At(pos_); IsLengthChar(c); c = At(++pos_)) {
      if (c == '*') {
        multiplier += 0.5;
      } else if (c == '@') {
        multiplier += 0.25;
      } else {
        multiplier = c - '0';
      }
    }
    return multiplier;
  }

  void Note(char letter) {
    ++pos_;
    char accidental = At(pos_);
    if (accidental == '+' || accidental == '-') {
      ++pos_;
    } else {
      accidental = 0;
    }
    const double multiplier = Length();
    int index = NoteIndex(letter);
    if (accidental == '+' && letter != 'E' && letter != 'B') ++index;
    if (accidental == '-' && letter != 'F' && letter != 'C') --index;
    const int sounding = static_cast<int>(quarter_ * multiplier);
    const int silence = static_cast<int>(quarter_ * multiplier * (1 - style_) / style_);
    speaker_.Sound(NoteFrequency(tables_, index, octave_));
    speaker_.Wait(sounding);
    speaker_.NoSound();
    speaker_.Wait(silence);
  }

  void Octave() {
    const char c = At(++pos_);
    if (c == '+') {
      if (octave_ < 8) ++octave_;
    } else if (c == '-') {
      if (octave_ > 1) --octave_;
    } else if (c >= '1' && c <= '8') {
      octave_ = c - '0';
    } else {
      return;  // the character is read as the next element
    }
    ++pos_;
  }

  // Three digits, or two; a "T" without two digits is passed over.
  void Tempo() {
    const auto digit = [&](int offset) { return dialogs::IsDigit(At(pos_ + offset)); };
    const auto value = [&](int offset) { return At(pos_ + offset) - '0'; };
    if (digit(1) && digit(2) && digit(3)) {
      const int tempo = value(1) * 100 + value(2) * 10 + value(3);
      // A tempo of 000 would make a quarter last for ever; it takes the two-digit form's floor.
      tempo_ = tempo > 255 ? 255 : tempo == 0 ? 32 : tempo;
      pos_ += 4;
    } else if (digit(1) && digit(2)) {
      const int tempo = value(1) * 10 + value(2);
      tempo_ = tempo < 32 ? 32 : tempo;
      pos_ += 3;
    } else {
      ++pos_;
    }
    Recompute();
  }

  void Style() {
    const char c = platform::AsciiUpper(At(++pos_));
    if (c == 'N') {
      style_ = 0.875;
      ++pos_;
    } else if (c == 'S') {
      style_ = 0.75;
      ++pos_;
    }
    Recompute();
  }

  platform::Speaker& speaker_;
  const PitchTables tables_;
  std::string text_;
  int pos_ = 1;
  int octave_ = 4;
  double tempo_ = 120;
  double style_ = 0.875;
  double quarter_ = 0;  // milliseconds a quarter note sounds
};

}  // namespace

PitchTables BuildPitchTables() {
  PitchTables tables{};
  tables.semitone[1] = 1;
  for (size_t i = 2; i <= 12; ++i) tables.semitone[i] = tables.semitone[i - 1] * kSemitone;
  tables.semitone[0] = 1 / kSemitone;
  tables.octave[1] = kLowestC;
  for (size_t i = 2; i <= 8; ++i) tables.octave[i] = tables.octave[i - 1] * 2;
  return tables;
}

int NoteFrequency(const PitchTables& tables, int index, int octave) {
  // Every pitch is positive, so adding a half and cutting rounds it as lround would, without the maths
  // library that the HyperTextViewer would then need.
  return static_cast<int>(tables.semitone[static_cast<size_t>(index)] * tables.octave[static_cast<size_t>(octave)] +
                          0.5);
}

void PlayMusicString(platform::Speaker& speaker, const std::string& music) {
  Piece(speaker, music.substr(0, kMaxMusic)).Play();
  speaker.Release();
}

void PlayMusicFile(Console& con, platform::Speaker& speaker, const std::string& parameter) {
  const std::string bare = BareName(parameter);
  const std::string path = FindFile(bare, ".MUS");
  if (path.empty()) {
    dialogs::ErrorBox(con, "I cannot find the Music File " + bare + ".MUS");
    return;
  }
  std::string first_line;
  core::TextLineReader(path).Next(first_line, kMaxMusic);
  // The screen stays as it is while the tune plays.
  con.Present();
  // No key stops a tune, but the break key must: a piece at the slowest tempo can sound for many minutes.
  class Breakable final : public platform::Speaker {
   public:
    Breakable(Console& con, platform::Speaker& to) : con_(con), to_(to) {}
    void Sound(int hz) override { to_.Sound(hz); }
    void NoSound() override { to_.NoSound(); }
    void Wait(int ms) override {
      con_.CheckBreak();
      to_.Wait(ms);
    }
    void PlayBits(std::span<const uint8_t> bytes, int rate) override { to_.PlayBits(bytes, rate); }
    void Release() override { to_.Release(); }

   private:
    Console& con_;
    platform::Speaker& to_;
  } breakable(con, speaker);
  PlayMusicString(breakable, first_line);
}

}  // namespace scv::sound
