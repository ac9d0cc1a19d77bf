// A scratch directory holding the files the game ships with, for whole runs
// of the game.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

namespace kobi::testing {

class GameDirectory {
 public:
  GameDirectory() {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "kobi session XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::filesystem::copy_file(std::filesystem::path(KOBI_DATA_DIR) / "kobi4.dat", path_ / "kobi4.dat");
    for (const char* picture : {"cat7.kbi", "tail11.kbi", "tail22.kbi"})
      std::filesystem::copy_file(std::filesystem::path(KOBI_PICTURE_DIR) / picture, path_ / picture);
  }
  ~GameDirectory() { std::filesystem::remove_all(path_); }
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string Bytes(const char* name) const { return ReadBytes(path_ / name); }
  // The settings file's lines, each with its CR.
  std::vector<std::string> SettingsLines() const {
    std::ifstream in(path_ / "kobi4.dat", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kobi::testing
