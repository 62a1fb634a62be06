/*
 * Brings the terminal up to date before waiting for keys, sleeping or handing it over. One key can
 * be held back: KeyPressed stores it, the next read takes it first, and FlushKeys discards it.
 */
#include "platform/console.h"

namespace scv::platform {

int Console::ReadKey() {
  if (peeked_) {
    int key = *peeked_;
    peeked_.reset();
    return key;
  }
  Present();
  for (;;) {
    if (auto key = terminal_.ReadKey(-1)) return *key;
  }
}

std::optional<int> Console::ReadKeyFor(int ms) {
  if (peeked_) {
    auto key = peeked_;
    peeked_.reset();
    return key;
  }
  Present();
  return terminal_.ReadKey(ms < 0 ? 0 : ms);
}

bool Console::KeyPressed() {
  // A held key stays put, so repeated calls never consume a second one.
  if (!peeked_) peeked_ = ReadKeyFor(0);
  return peeked_.has_value();
}

void Console::FlushKeys() {
  peeked_.reset();
  terminal_.FlushInput();
}

void Console::Delay(int ms) {
  Present();
  clock().SleepMs(ms);
}

void Console::Suspend() {
  Present();
  terminal_.Suspend();
}

void Console::Resume() {
  if (keep_child_screens_)
    terminal_.ResumeKeys();
  else
    terminal_.Resume();
  Present();
}

}  // namespace scv::platform
