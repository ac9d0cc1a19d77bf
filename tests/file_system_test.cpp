// The file system's questions and chores: directories made with their
// parents, a directory's regular files, and whether two names are one file,
// through links, ".." steps and names not made yet.
#include "files/file_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kobi {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The blanks in the name put a path with spaces under every test. mkdtemp overwrites the six
    // X's in place, so the pattern must be a writable string.
    std::string pattern = (fs::path(::testing::TempDir()) / "kobi file system XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // With an error code passed in, a failed removal is reported there instead of thrown. Links
    // are removed themselves, not what they point to.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next line runs.
  void Write(const fs::path& file) const { std::ofstream(root_ / file) << "bytes"; }

  fs::path root_;
};

TEST_F(FileSystemTest, MakesEachMissingDirectoryAndSaysWhatStandsInTheWay) {
  EXPECT_EQ(MakeDirectories(root_ / "a" / "b c" / "d"), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b c" / "d"));
  // There already, with a slash or two at the end.
  EXPECT_EQ(MakeDirectories((root_ / "a" / "b c").string() + "//"), 0);
  Write("file");
  EXPECT_EQ(MakeDirectories(root_ / "file"), ENOTDIR);
  // A regular file blocks the path as a middle step just as it does as the last one.
  EXPECT_EQ(MakeDirectories(root_ / "file" / "below"), ENOTDIR);
  EXPECT_EQ(MakeDirectories(""), ENOENT);
  // The working directory's own names.
  const fs::path here = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(MakeDirectories("relative/deeper"), 0);
  fs::current_path(here);
  EXPECT_TRUE(fs::is_directory(root_ / "relative" / "deeper"));
}

TEST_F(FileSystemTest, ListsTheRegularFilesThroughLinks) {
  Write("settings");
  Write("picture");
  fs::create_directory(root_ / "folder");
  fs::create_symlink(root_ / "picture", root_ / "link to a file");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  // The old entry must be gone afterwards: a listing replaces what the vector held.
  std::vector<std::string> names = {"what was there"};
  ASSERT_EQ(RegularFilesIn(root_, names), 0);
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link to a file", "picture", "settings"}));
  EXPECT_EQ(RegularFilesIn(root_ / "missing", names), ENOENT);
  EXPECT_EQ(RegularFilesIn(root_ / "settings", names), ENOTDIR);
}

TEST_F(FileSystemTest, TellsWhatANameIsAndWhereALinkLeads) {
  Write("file");
  fs::create_symlink("file", root_ / "link");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  EXPECT_EQ(KindOf(root_ / "file"), FileKind::Regular);
  EXPECT_EQ(KindOf(root_ / "link"), FileKind::Regular);
  EXPECT_EQ(KindOf(root_), FileKind::Directory);
  EXPECT_EQ(KindOf("/dev/null"), FileKind::Other);
  EXPECT_EQ(KindOf(root_ / "dangling"), FileKind::Missing);
  // KindOf follows the link and finds nothing, but the link itself still occupies the name.
  EXPECT_TRUE(NameTaken(root_ / "dangling"));
  EXPECT_FALSE(NameTaken(root_ / "nowhere"));
  EXPECT_FALSE(NameTaken(root_ / "file" / "below"));
  // The target comes back as stored, relative, not joined to the link's directory.
  EXPECT_EQ(LinkTarget(root_ / "link"), fs::path("file"));
  // A target longer than the first room the reading makes.
  const std::string long_target(1000, 'x');
  fs::create_symlink(long_target, root_ / "long");
  EXPECT_EQ(LinkTarget(root_ / "long"), fs::path(long_target));
  EXPECT_EQ(LinkTarget(root_ / "file"), std::nullopt);
}

TEST_F(FileSystemTest, KnowsTwoNamesOfOneFileEvenBeforeItIsMade) {
  Write("kobi4.dat");
  fs::create_directory(root_ / "sub");
  fs::create_symlink(root_ / "kobi4.dat", root_ / "link");
  fs::create_symlink(root_ / "sub", root_ / "sub link");
  const fs::path here = fs::current_path();
  fs::current_path(root_);
  struct Case {
    fs::path a, b;
    bool same;
  } cases[] = {
      {root_ / "kobi4.dat", root_ / "kobi4.dat", true},
      {root_ / "link", root_ / "kobi4.dat", true},
      {root_ / "sub" / ".." / "kobi4.dat", root_ / "kobi4.dat", true},
      {"kobi4.dat", root_ / "kobi4.dat", true},
      {root_ / "sub", root_ / "kobi4.dat", false},
      // Not there yet: the same name in the same directory, however reached.
      {root_ / "window.conf", root_ / "sub" / ".." / "window.conf", true},
      {root_ / "sub link" / "window.conf", root_ / "sub" / "window.conf", true},
      {root_ / "sub link" / ".." / "window.conf", root_ / "window.conf", true},
      {root_ / ".config" / "kobi" / "window.conf", ".config/kobi/./window.conf", true},
      {root_ / ".config" / "new" / ".." / "kobi" / "window.conf", root_ / ".config/kobi/window.conf", true},
      {root_ / "window.conf", root_ / "sub" / "window.conf", false},
      {root_ / "window.conf", root_ / "kobi4.dat", false},
      {root_ / ".config" / "kobi" / "window.conf", root_ / ".config" / "window.conf", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
    // Asked both ways round, since the answer must not depend on which name comes first.
    EXPECT_EQ(SameFile(c.b, c.a), c.same) << c.b << " and " << c.a;
  }
  fs::current_path(here);
}

}  // namespace
}  // namespace kobi
