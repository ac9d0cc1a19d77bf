// The pending-key buffer every platform keeps between a key's arrival and
// the game taking it with TakeKeyText.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace kobi {

class KeyQueue {
 public:
  // Beyond this many keys waiting, a new key is lost, as with a full
  // keyboard buffer.
  static constexpr std::size_t kMostPendingKeys = 256;

  void Push(std::string key_text) {
    if (keys_.size() < kMostPendingKeys) keys_.push_back(std::move(key_text));
  }

  // The oldest key waiting, "" when none is.
  std::string Take() {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  void Clear() { keys_.clear(); }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  // The keys waiting, oldest first (a replay keeps them with a run's state).
  const std::deque<std::string>& waiting() const { return keys_; }

 private:
  std::deque<std::string> keys_;
};

}  // namespace kobi
