// What a player meets during a run, line by line: a hash of each frame
// (pixels, palette, pointer) and each tone, to compare runs by.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace kobi::testing {

inline uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
  return hash;
}

inline std::string FrameLine(const Frame& frame) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  // The page eight pixels at a time: an attribute takes four bits.
  for (int i = 0; i < kPagePixels; i += 8) {
    uint32_t packed = 0;
    for (int j = 0; j < 8; ++j) packed = packed << 4 | (frame.pixels[i + j] & 15);
    hash = HashBytes(hash, &packed, sizeof packed);
  }
  hash = HashBytes(hash, frame.palette.data(), frame.palette.size());
  const PointerPicture& p = frame.pointer;
  if (p.shown) {
    const int where[] = {p.x, p.y, p.hot_x, p.hot_y};
    hash = HashBytes(hash, where, sizeof where);
    hash = HashBytes(hash, p.screen_mask.data(), sizeof p.screen_mask);
    hash = HashBytes(hash, p.pointer_mask.data(), sizeof p.pointer_mask);
  }
  char line[40];
  std::snprintf(line, sizeof line, "frame %016llx\n", static_cast<unsigned long long>(hash));
  return line;
}

inline std::string SoundLine(int hz, double seconds) {
  char line[64];
  std::snprintf(line, sizeof line, "tone %d %.6f\n", hz, seconds);
  return line;
}

// Passes everything on to `real`, writing each frame and tone into `log`.
// A run gone wrong (a script that waits for a click the game never sees)
// is closed after a million waits instead of hanging the test.
class LoggingPlatform : public Platform {
 public:
  static constexpr int kMostWaits = 1'000'000;
  LoggingPlatform(Platform& real, std::string& log) : real_(real), log_(log) {}
  double Clock() override { return real_.Clock(); }
  std::string TakeKeyText() override { return real_.TakeKeyText(); }
  bool HasMouse() override { return real_.HasMouse(); }
  MouseSample ReadMouse() override { return real_.ReadMouse(); }
  void ForgetButtonPresses() override { real_.ForgetButtonPresses(); }
  void MoveMouse(int x, int y) override { real_.MoveMouse(x, y); }
  bool QuitRequested() override { return waits_ > kMostWaits || real_.QuitRequested(); }
  void Present(const Frame& frame) override {
    log_ += FrameLine(frame);
    real_.Present(frame);
  }
  void WaitForInput(double deadline) override {
    ++waits_;
    real_.WaitForInput(deadline);
  }
  void QueueSound(int hz, double seconds) override {
    log_ += SoundLine(hz, seconds);
    real_.QueueSound(hz, seconds);
  }
  void ShowError(const std::string& title, const std::string& text) override { real_.ShowError(title, text); }
  void OnDisplayLost(std::function<int()> action) override { real_.OnDisplayLost(std::move(action)); }

 private:
  Platform& real_;
  std::string& log_;
  int waits_ = 0;
};

}  // namespace kobi::testing
