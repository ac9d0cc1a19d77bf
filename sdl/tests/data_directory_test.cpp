// The installed game's data directory: found from where the game lies, made,
// and given the shipped files the player lacks without touching theirs.
#include "sdl/data_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "settings/settings.h"
#include "tests/support/file_bytes.h"

namespace kobi {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;

// The temporary stream is flushed and closed when the statement ends, so the bytes are on disk
// before the next line runs. An existing file is emptied first, and the parent directory must
// already exist.
void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Gives bare names of one level only. A set, because directory_iterator promises no order. Links
// are listed by their own name even when they point nowhere, which the symlink test relies on.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class DataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string. The
    // spaces in this name and in "home dir" put a space in every path that the tests hand over.
    std::string pattern = (fs::path(::testing::TempDir()) / "kobi data dir XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    home_ = root_ / "home dir";
    // Home exists but is empty, so a `.local` found in it later can only come from the call under
    // test or from the test itself.
    fs::create_directories(home_);
  }
  void TearDown() override {
    // Both calls report through the error code rather than throw, so a failed clean-up does not
    // turn into a test failure. The permissions are added to root_ itself, not to what lies below
    // it.
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  // The shipped files as the install step lays them out under `prefix`.
  static fs::path Ship(const fs::path& prefix, const std::string& shipped) {
    fs::create_directories(prefix / shipped);
    WriteBytes(prefix / shipped / kSettingsFileName, "shipped settings");
    WriteBytes(prefix / shipped / "cat7.kbi", "picture");
    return prefix / shipped;
  }

  // home_ lies inside root_, so removing root_ clears both.
  fs::path root_, home_;
};

TEST_F(DataDirectoryTest, TheShippedFilesAreFoundOnlyFromTheirOwnTree) {
  const fs::path usr = root_ / "usr";
  Ship(usr, "share/games/kobi");
  Ship(root_ / "my prefix", "share/kobi");
  // The first member is the program's directory under the prefix, the second the shipped files'
  // directory. With `plain`, P/bin/kobi leads to P and from there to P/share/kobi.
  const InstallLayout plain{"bin", "share/kobi"}, debian{"games", "share/games/kobi"};
  struct Case {
    // No program file is ever created, so the answer has to come from the path and from the
    // directories that Ship made. An empty `shipped` means that nothing may be found.
    fs::path program;
    InstallLayout layout;
    std::optional<fs::path> shipped;
  } cases[] = {
      {root_ / "my prefix" / "bin" / "kobi", plain, root_ / "my prefix" / "share/kobi"},
      {usr / "games" / "kobi", debian, usr / "share/games/kobi"},
      // A build directory beside the tree is not its BINDIR.
      {root_ / "my prefix" / "build" / "kobi", plain, std::nullopt},
      {usr / "bin" / "kobi", debian, std::nullopt},
      // A tree without its settings file holds no shipped files.
      {root_ / "elsewhere" / "bin" / "kobi", plain, std::nullopt},
      // The program's path as written, and shipped files the build put elsewhere.
      {root_ / "my prefix" / "bin" / "." / "kobi", plain, root_ / "my prefix" / "share/kobi"},
      {root_ / "my prefix" / "bin" / ".." / "bin" / "kobi", plain, root_ / "my prefix" / "share/kobi"},
      {root_ / "elsewhere" / "bin" / "kobi", {"bin", (usr / "share/games/kobi").string()}, usr / "share/games/kobi"},
      {root_ / "my prefix" / "bin" / "kobi", {"/bin", "share/kobi"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShippedFilesOf(c.program, c.layout), c.shipped) << c.program;
  }
}

TEST_F(DataDirectoryTest, ANewDataDirectoryGetsTheShippedFiles) {
  const fs::path shipped = Ship(root_ / "prefix", "share/kobi");
  // The arguments are the shipped directory, the --data-dir value if given, XDG_DATA_HOME and
  // HOME. A null pointer stands for an unset variable, so this case falls through to HOME.
  const PreparedDataDirectory prepared = PrepareDataDirectory(shipped, std::nullopt, nullptr, home_.c_str());
  ASSERT_FALSE(prepared.failure) << *prepared.failure;
  const fs::path data = home_ / ".local" / "share" / "kobi";
  EXPECT_EQ(prepared.directory, data);
  // Comparing the whole set also shows that copying leaves no temporary file behind.
  EXPECT_EQ(Entries(data), (std::set<std::string>{kSettingsFileName, "cat7.kbi"}));
  EXPECT_EQ(ReadBytes(data / kSettingsFileName), "shipped settings");
  EXPECT_EQ(ReadBytes(data / "cat7.kbi"), "picture");
}

TEST_F(DataDirectoryTest, ThePlayersFilesAreKeptAndOnlyMissingOnesAdded) {
  const fs::path shipped = Ship(root_ / "prefix", "share/kobi");
  const fs::path data = root_ / "mine";
  fs::create_directories(data);
  // Both settings texts are 16 bytes long, so only their contents can show which one is there
  // afterwards.
  WriteBytes(data / kSettingsFileName, "the player's own");
  // A link the player put in a file's place stays a link.
  fs::create_symlink(root_ / "nowhere", data / "cat7.kbi");
  const PreparedDataDirectory prepared = PrepareDataDirectory(shipped, data.string(), nullptr, home_.c_str());
  ASSERT_FALSE(prepared.failure) << *prepared.failure;
  EXPECT_EQ(prepared.directory, data);
  EXPECT_EQ(ReadBytes(data / kSettingsFileName), "the player's own");
  EXPECT_TRUE(fs::is_symlink(data / "cat7.kbi"));
  EXPECT_EQ(Entries(data), (std::set<std::string>{kSettingsFileName, "cat7.kbi"}));
  EXPECT_FALSE(fs::exists(home_ / ".local")) << "the default was prepared beside --data-dir";
}

TEST_F(DataDirectoryTest, OnlyAnAbsoluteXdgDataHomeIsHonoured) {
  const fs::path shipped = Ship(root_ / "prefix", "share/kobi");
  const fs::path xdg = root_ / "xdg data";
  // This check and the two after it must come before the relative case, which creates `.local` in
  // the same home.
  EXPECT_EQ(PrepareDataDirectory(shipped, std::nullopt, xdg.c_str(), home_.c_str()).directory, xdg / "kobi");
  EXPECT_TRUE(fs::exists(xdg / "kobi" / kSettingsFileName));
  EXPECT_FALSE(fs::exists(home_ / ".local"));
  // A relative value is passed over as if the variable were unset, so the data goes under HOME.
  EXPECT_EQ(PrepareDataDirectory(shipped, std::nullopt, "relative data", home_.c_str()).directory,
            home_ / ".local" / "share" / "kobi");
}

TEST_F(DataDirectoryTest, WhatStandsInTheWayIsSaid) {
  const fs::path shipped = Ship(root_ / "prefix", "share/kobi");
  EXPECT_EQ(PrepareDataDirectory(shipped, std::nullopt, nullptr, nullptr).failure,
            "neither XDG_DATA_HOME nor HOME says where your data goes");
  // A plain file where a directory is needed stops the creation for every user, root included.
  WriteBytes(home_ / ".local", "a file in the way");
  EXPECT_EQ(PrepareDataDirectory(shipped, std::nullopt, nullptr, home_.c_str()).failure,
            "cannot create or write the data directory " + (home_ / ".local/share/kobi").string());
  // A data directory the player may not write in.
  const fs::path locked = root_ / "locked";
  fs::create_directories(locked);
  // This replaces the mode, leaving read and search but no write: the directory can be listed, yet
  // nothing can be created in it. Root is exempt from such checks, hence the condition below.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {
    EXPECT_EQ(PrepareDataDirectory(shipped, locked.string(), nullptr, home_.c_str()).failure,
              "cannot create or write the data directory " + locked.string());
  }
  // A shipped file that cannot be read (here one far larger than any the
  // game ships) is not copied as an empty one.
  const fs::path data = root_ / "data";
  // 2u << 20 is 2097152, so the file is one byte over 2 MiB.
  WriteBytes(shipped / "cat7.kbi", std::string((2u << 20) + 1, 'x'));
  EXPECT_EQ(PrepareDataDirectory(shipped, data.string(), nullptr, home_.c_str()).failure,
            "cannot copy " + (shipped / "cat7.kbi").string() + " to " + data.string());
  EXPECT_FALSE(fs::exists(data / "cat7.kbi"));
}

}  // namespace
}  // namespace kobi
