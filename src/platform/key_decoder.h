// Turns the bytes a terminal sends for keys and the mouse into the key codes of keys.h. Pure: bytes and
// "nothing more came in time" go in, key codes come out; the caller owns the clock and the reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scv::platform {

class KeyDecoder {
 public:
  // How long a lone Esc (or the start of a sequence) waits for the rest before it counts as typed,
  // unless $ESCDELAY says otherwise: long enough for the bytes of a key over a slow link.
  static constexpr int kDefaultEscDelayMs = 100;
  // A pointer that jumps gives at most this many movement codes per direction, so that a fast sweep
  // across the screen does not flood a menu with steps.
  static constexpr int kMaxMovesPerAxis = 8;

  void Feed(std::string_view bytes);
  void Feed(const uint8_t* bytes, size_t n) { Feed(std::string_view(reinterpret_cast<const char*>(bytes), n)); }

  // The next decoded key, oldest first.
  std::optional<int> Next();
  bool HasKey() const { return key_count_ > 0; }
  // A sequence has begun and waits for its remaining bytes; call Timeout when none came in time.
  bool Waiting() const { return !pending_.empty(); }
  // Decides the waiting bytes as they stand: a lone Esc is the Esc key, Esc and one character is Alt
  // and that character; anything else unfinished is dropped.
  void Timeout();
  // Drops the decoded keys and any unfinished sequence (a paste begun ends with them).
  void Clear();
  // The pointer's last position is no longer known (the terminal was handed away); the next motion
  // report only sets it.
  void ForgetPointer() { pointer_known_ = false; }
  // Where the 80 x 25 screen sits on the terminal (0-based offsets): mouse reports are taken relative to
  // it, and a pointer outside it counts as on its nearest edge.
  void SetScreenOrigin(int left, int top) {
    origin_col_ = left;
    origin_row_ = top;
    pointer_known_ = false;
  }

 private:
  enum class Parse { kDone, kIncomplete };
  Parse ParseOne();  // decodes from the head of pending_, consuming what it used
  Parse ParseEscape();
  Parse ParseCsi();
  Parse ParseUtf8(unsigned char lead);
  void Consume(size_t n) { pending_.erase(0, n); }
  // Keeps a decoded key; past kMaxKeys waiting ones (a flood of typed-ahead input) further keys go.
  void Emit(int key) {
    if (key_count_ < kMaxKeys) keys_[(key_first_ + key_count_++) % kMaxKeys] = key;
  }
  int LastKey() const { return keys_[(key_first_ + key_count_ - 1) % kMaxKeys]; }
  void CsiKey(std::string_view params, char final_byte);
  void Ss3Key(std::string_view params, char final_byte);
  void Mouse(int button, int col, int row, bool press);
  void Escape(char next);  // Esc followed by a byte that starts no sequence

  std::string pending_;
  // More than one terminal read can bring: 512 bytes of keys, or of mouse reports that move by many cells.
  static constexpr size_t kMaxKeys = 2048;
  int keys_[kMaxKeys];
  size_t key_first_ = 0, key_count_ = 0;
  bool pointer_known_ = false;
  bool in_paste_ = false;  // between the bracketed paste's begin and end
  int origin_col_ = 0;
  int origin_row_ = 0;
  int pointer_col_ = 0;
  int pointer_row_ = 0;
};

}  // namespace scv::platform
