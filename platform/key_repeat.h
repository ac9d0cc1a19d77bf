// A held direction repeated as a keyboard repeats a held key.
#pragma once

#include <string>
#include <utility>

namespace kobi {

// A held direction's key, repeated as a keyboard repeats a held key: once at
// the press, again after kDelay, then every kInterval until let go.
class KeyRepeat {
 public:
  static constexpr double kDelay = 0.4;
  static constexpr double kInterval = 0.1;

  void Press(std::string key_text, double now) {
    held_ = std::move(key_text);
    next_at_ = now + kDelay;
  }
  // Lets go of `key_text`, if it is the one held.
  void Release(const std::string& key_text) {
    if (key_text == held_) held_.clear();
  }
  void ReleaseAll() { held_.clear(); }
  // The repeats due by `now`.
  int Due(double now) {
    if (held_.empty()) return 0;
    int count = 0;
    while (next_at_ <= now && count < 10) {
      ++count;
      next_at_ += kInterval;
    }
    if (next_at_ <= now) next_at_ = now + kInterval;  // a long sleep repeats a few, not all
    return count;
  }
  const std::string& held() const { return held_; }
  // When the next repeat is due; -1 when nothing is held.
  double next_at() const { return held_.empty() ? -1 : next_at_; }

 private:
  std::string held_;
  double next_at_ = 0;
};

}  // namespace kobi
