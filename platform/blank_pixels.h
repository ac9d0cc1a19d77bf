// Pixels that start blank, in memory the system gives zeroed: only the
// parts ever drawn on become resident, and most of a screen is background.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace kobi {

class BlankPixels {
 public:
  explicit BlankPixels(size_t size) : size_(size), bytes_(static_cast<uint8_t*>(std::calloc(size, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }
  BlankPixels(const BlankPixels& other) : BlankPixels(other.size_) {
    std::memcpy(bytes_.get(), other.bytes_.get(), size_);
  }
  BlankPixels& operator=(const BlankPixels& other) {
    if (this != &other) {
      BlankPixels copy(other);
      std::swap(size_, copy.size_);
      std::swap(bytes_, copy.bytes_);
    }
    return *this;
  }

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }

  // Whether these bytes are all blank. Reading memory never written costs
  // nothing: it is not made the program's.
  static bool Blank(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (bytes[i] != 0) return false;
    return true;
  }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  size_t size_;
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace kobi
