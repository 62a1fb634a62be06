// The sound devices of the tests: they play nothing and write down every call, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace scv::testkit {

// Calls come out as "Initialise", "Detect", "Configure 5 544", "Start a.wav", "Stop", "Shutdown"; the
// service steps are counted, not written down.
class RecordingAudioOutput final : public platform::AudioOutput {
 public:
  int detect_answer = 5;  // zero or less: no card
  int base_port = 544;
  int steps_per_file = 3;        // service steps until a started file ends
  std::set<std::string> refuse;  // paths that Start cannot decode
  // Runs after each service step, with the number of steps so far: a test puts a key in the script here.
  std::function<void(int steps)> on_service;
  // Runs after each call is written down: a test looks at the screen here.
  std::function<void(const std::string& call)> on_call;

  std::vector<std::string> calls;
  int services = 0;

  void Initialise() override { Record("Initialise"); }
  void Shutdown() override {
    Record("Shutdown");
    left_ = 0;
  }
  int Detect() override {
    Record("Detect");
    return detect_answer;
  }
  int BasePort() override { return base_port; }
  void Configure(int irq, int port) override {
    Record("Configure " + std::to_string(irq) + " " + std::to_string(port));
  }
  bool Start(const std::string& path) override {
    Record("Start " + path);
    left_ = refuse.count(path) ? 0 : steps_per_file;
    return left_ > 0;
  }
  bool Playing() override { return left_ > 0; }
  void Service() override {
    if (left_ > 0) --left_;
    ++services;
    if (on_service) on_service(services);
  }
  void Stop() override {
    Record("Stop");
    left_ = 0;
  }

  // The files started, in order.
  std::vector<std::string> Started() const {
    std::vector<std::string> started;
    for (const std::string& call : calls)
      if (call.rfind("Start ", 0) == 0) started.push_back(call.substr(6));
    return started;
  }

 private:
  void Record(const std::string& call) {
    calls.push_back(call);
    if (on_call) on_call(call);
  }

  int left_ = 0;
};

// Calls come out as "Sound 247", "Wait 437", "NoSound", "Bits 1000 16572" (bytes and rate), "Release".
class RecordingSpeaker final : public platform::Speaker {
 public:
  std::vector<std::string> calls;
  std::vector<uint8_t> bits;  // the bytes of the last PlayBits

  void Sound(int hz) override { calls.push_back("Sound " + std::to_string(hz)); }
  void NoSound() override { calls.push_back("NoSound"); }
  void Wait(int ms) override { calls.push_back("Wait " + std::to_string(ms)); }
  void PlayBits(std::span<const uint8_t> bytes, int rate) override {
    bits.assign(bytes.begin(), bytes.end());
    calls.push_back("Bits " + std::to_string(bytes.size()) + " " + std::to_string(rate));
  }
  void Release() override { calls.push_back("Release"); }
};

}  // namespace scv::testkit
