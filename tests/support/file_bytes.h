// A whole file's bytes, as the tests compare them.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kobi::testing {

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace kobi::testing
