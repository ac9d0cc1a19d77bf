// Small files read whole: every byte, whatever size the file says it has,
// and nothing beyond the limit.
#include "files/regular_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kobi {
namespace {

namespace fs = std::filesystem;

TEST(RegularFileTest, ReadsEveryByteUpToTheLimit) {
  std::string pattern = (fs::path(::testing::TempDir()) / "kobi read XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  struct Case {
    size_t size, limit;
    bool read;
  } cases[] = {{0, 16, true}, {1, 16, true}, {4095, 1 << 20, true}, {4096, 1 << 20, true},
               {56599, 1 << 20, true}, {17, 16, false}, {16, 16, true}};
  for (const Case& c : cases) {
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const fs::path file = dir / ("file " + std::to_string(c.size));
    std::ofstream(file, std::ios::binary) << bytes;
    std::string got = "what was there";
    const FileRead read = ReadRegularFile(file, c.limit, got);
    EXPECT_EQ(read.status == FileReadStatus::Ok, c.read) << c.size << ": " << read.reason;
    if (c.read) {
      EXPECT_EQ(got, bytes) << c.size;
    }
  }
  fs::remove_all(dir);
}

// The start of a file is read whatever its size: the first line of a
// recording of many hours, of a file shorter than asked for.
TEST(RegularFileTest, ReadsTheStartOfAFileOfAnySize) {
  std::string pattern = (fs::path(::testing::TempDir()) / "kobi start XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string line = "KOBI replay\n";
  struct Case {
    std::string bytes, start;
  } cases[] = {{line + std::string(100000, 'x'), line}, {line, line}, {"KOBI", "KOBI"}, {"", ""}};
  for (const Case& c : cases) {
    const fs::path file = dir / "file";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string got = "what was there";
    EXPECT_EQ(ReadRegularFileStart(file, line.size(), got).status, FileReadStatus::Ok) << c.bytes.size();
    EXPECT_EQ(got, c.start) << c.bytes.size();
  }
  std::string got;
  EXPECT_EQ(ReadRegularFileStart("/proc/self/status", 5, got).status, FileReadStatus::Ok);
  EXPECT_EQ(got, "Name:");
  fs::remove_all(dir);
}

// A file that says it is empty while it holds bytes (as /proc's do, and as
// one still being written may) is read to its end all the same.
TEST(RegularFileTest, ReadsPastTheSizeTheFileGave) {
  std::string got;
  ASSERT_EQ(ReadRegularFile("/proc/self/status", 1 << 20, got).status, FileReadStatus::Ok);
  EXPECT_NE(got.find("\nPid:"), std::string::npos) << got;
  EXPECT_EQ(ReadRegularFile("/proc/self/status", 8, got).status, FileReadStatus::Refused);
  // Byte for byte, and nothing after: the command line does not change.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(ReadRegularFile("/proc/self/cmdline", 1 << 20, got).status, FileReadStatus::Ok);
  EXPECT_EQ(got, cmdline);
}

}  // namespace
}  // namespace kobi
