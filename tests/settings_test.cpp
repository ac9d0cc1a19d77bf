// "kobi4.dat" read, made sane and written back safely.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "devices/machine.h"
#include "display/display.h"
#include "game/session.h"
#include "headless/headless_platform.h"
#include "settings/settings_file.h"
#include "program/program.h"
#include "tests/support/game_directory.h"

// Files in a directory whose name holds "fsync-fails" cannot be flushed to
// disk, as on a failing disk or a lost network share; every flush is
// otherwise the system's own.
extern "C" int fsync(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  // A directory named "fsync-noted" gets a note in it each time it is synced.
  if (length > 0 && std::string_view(target, static_cast<size_t>(length)).ends_with("fsync-noted")) {
    const std::string note = std::string(target, static_cast<size_t>(length)) + "/synced";
    ::close(::open(note.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  if (length > 0 &&
      std::string_view(target, static_cast<size_t>(length)).find("fsync-fails") != std::string_view::npos) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace kobi {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A fresh directory for one test, removed afterwards whatever the test did
// to its permissions.
class TempDir {
 public:
  explicit TempDir(const std::string& label = "kobi settings") {
    std::string pattern = (fs::path(::testing::TempDir()) / (label + " XXXXXX")).string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

SettingsRecord Sample() {
  SettingsRecord s;
  s.LowScore = {57, -3, kNoScore};
  s.LowName = {"Ann", "Bob  ", "Smith, J."};
  s.Custom = {35, 20, 700};
  s.PaletteTable = {8, 55, 14, 1, 20, 36, 31, 5, 62, 46, 20, 0, 14, 4, 8, 63};
  s.SoundOn = 0;
  return s;
}

// Sample() as the game writes it.
constexpr const char* kSampleFile =
    " 57 \r\n-3 \r\n 9999 \r\n 35 \r\n 20 \r\n 700 \r\n"
    " 8 \r\n 55 \r\n 14 \r\n 1 \r\n 20 \r\n 36 \r\n 31 \r\n 5 \r\n"
    " 62 \r\n 46 \r\n 20 \r\n 0 \r\n 14 \r\n 4 \r\n 8 \r\n 63 \r\n"
    "Ann\r\nBob  \r\n\"Smith, J.\"\r\n 0 \r\n";

void ExpectSame(const SettingsRecord& got, const SettingsRecord& want) {
  EXPECT_EQ(got.LowScore, want.LowScore);
  EXPECT_EQ(got.LowName, want.LowName);
  EXPECT_EQ(got.Custom.width, want.Custom.width);
  EXPECT_EQ(got.Custom.height, want.Custom.height);
  EXPECT_EQ(got.Custom.cats, want.Custom.cats);
  EXPECT_EQ(got.PaletteTable, want.PaletteTable);
  EXPECT_EQ(got.SoundOn, want.SoundOn);
}

SettingsRecord SaveAndLoad(const SettingsRecord& record) {
  TempDir dir;
  const fs::path file = dir.path() / kSettingsFileName;
  EXPECT_EQ(SaveSettings(record, file), std::nullopt);
  SettingsRecord loaded;
  loaded.SoundOn = 77;  // the loader must set everything itself
  EXPECT_EQ(LoadSettings(loaded, file), std::nullopt);
  return loaded;
}

SettingsRecord LoadText(const std::string& text) {
  TempDir dir;
  const fs::path file = dir.path() / kSettingsFileName;
  WriteBytes(file, text);
  SettingsRecord loaded;
  EXPECT_EQ(LoadSettings(loaded, file), std::nullopt) << text;
  return loaded;
}

TEST(SettingsFileTest, WritesTheFileByteForByte) {
  TempDir dir;
  const fs::path file = dir.path() / kSettingsFileName;
  ASSERT_EQ(SaveSettings(Sample(), file), std::nullopt);
  EXPECT_EQ(ReadBytes(file), kSampleFile);

  SettingsRecord reset = Sample();
  reset.LowName = {" ", "", "Lee"};
  ASSERT_EQ(SaveSettings(reset, file), std::nullopt);
  const std::string tail = " 63 \r\n \r\n\r\nLee\r\n 0 \r\n";
  const std::string bytes = ReadBytes(file);
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST(SettingsFileTest, NumbersRoundTripAndTheFixedColoursWin) {
  SettingsRecord s = Sample();
  s.LowScore = {INT16_MIN, 0, INT16_MAX};
  s.Custom = {1, 1, INT16_MAX};
  s.PaletteTable = {63, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 40, 41, 42, 43, 44};
  SettingsRecord want = s;
  want.PaletteTable = {63, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 14, 4, 8, 63};
  ExpectSame(SaveAndLoad(s), want);
  // The file keeps the colours the player gave entries 11 to 15 on the
  // colours screen; only the start sets them aside.
  TempDir dir;
  ASSERT_EQ(SaveSettings(s, dir.path() / kSettingsFileName), std::nullopt);
  EXPECT_NE(ReadBytes(dir.path() / kSettingsFileName).find(" 9 \r\n 40 \r\n 41 \r\n 42 \r\n 43 \r\n 44 \r\n"),
            std::string::npos);
}

TEST(SettingsFileTest, NamesComeBackWholeAndShiftNothing) {
  struct Case {
    std::string name, read_back;
  };
  const Case cases[] = {
      {"", ""},
      {" ", ""},                   // reset by the low scores screen
      {"  Bo", "Bo"},              // leading blanks are the reader's to drop
      {"Ann   ", "Ann   "},        // trailing ones stay
      {"Smith, J.", "Smith, J."},  // entered in quotation marks
      {"  a, b  ", "  a, b  "},    // a quoted text keeps its blanks
      {",", ","},
      {"O\"Neil", "O\"Neil"},  // a quotation mark inside needs nothing
      {"\"Bo", "'Bo"},         // one in front cannot be kept
      {"a\"b,c", "a'b,c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name [" + c.name + "]");
    for (int slot = 0; slot < 3; ++slot) {
      SettingsRecord s = Sample();
      s.LowName[slot] = c.name;
      SettingsRecord want = s;
      want.LowName[slot] = c.read_back;
      ExpectSame(SaveAndLoad(s), want);
    }
  }
}

// The sample record, as the other ways of writing it that the reader takes.
TEST(SettingsFileTest, ReadsCommasMissingBlanksAndOtherLineEnds) {
  const std::string lines[] = {
      // Commas instead of line ends.
      "57,-3,9999,35,20,700,8,55,14,1,20,36,31,5,62,46,20,0,14,4,8,63,Ann,Bob  ,\"Smith, J.\",0",
      // No blanks around the digits, LF line ends, no line end at the end.
      "57\n-3\n9999\n35\n20\n700\n8\n55\n14\n1\n20\n36\n31\n5\n62\n46\n20\n0\n14\n4\n8\n63\n"
      "Ann\nBob  \n\"Smith, J.\"\n0",
      // Several numbers on a line, blanks before commas, a + sign.
      "  57  -3 , 9999\r\n35 20 +700\r\n8 55 14 1 20 36 31 5 62 46 20 0 14 4 8 63\r\n"
      "  Ann\r\nBob  ,\"Smith, J.\" \r\n0\r\n",
      // Lone carriage returns; something after a closing quotation mark.
      "57\r-3\r9999\r35\r20\r700\r8\r55\r14\r1\r20\r36\r31\r5\r62\r46\r20\r0\r14\r4\r8\r63\r"
      "Ann\rBob  \r\"Smith, J.\"!\r0\r",
      // A quotation mark left open ends with its line.
      "57\n-3\n9999\n35\n20\n700\n8\n55\n14\n1\n20\n36\n31\n5\n62\n46\n20\n0\n14\n4\n8\n63\n"
      "\"Ann\nBob  \n\"Smith, J.\"\n0\n",
  };
  for (const std::string& text : lines) {
    SCOPED_TRACE(text);
    ExpectSame(LoadText(text), Sample());
  }
}

TEST(SettingsFileTest, MissingOrShortFileStopsAndWritesNothing) {
  TempDir dir;
  const fs::path file = dir.path() / kSettingsFileName;
  SettingsRecord s;
  EXPECT_EQ(LoadSettings(s, file), "File not found");
  EXPECT_FALSE(fs::exists(file));

  std::string full;
  for (int line = 0; line < 22; ++line) full += " 1 \r\n";
  full += "A\r\nB\r\nC\r\n 1 \r\n";
  const std::string short_files[] = {
      "",
      full.substr(0, full.size() - 5),  // the last number is missing
      full.substr(0, full.find("B")),   // the file ends after the first name
      " 1 , 2 ",
  };
  for (const std::string& text : short_files) {
    SCOPED_TRACE(text);
    WriteBytes(file, text);
    EXPECT_EQ(LoadSettings(s, file), "Input past end of file");
    EXPECT_EQ(ReadBytes(file), text);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kSettingsFileName});
  }
  WriteBytes(file, full);
  EXPECT_EQ(LoadSettings(s, file), std::nullopt);
}

// The number value that line `line` (1 to 26, not a name) of the file holds.
int16_t& NumberOfLine(SettingsRecord& s, int line) {
  if (line <= 3) return s.LowScore[line - 1];
  if (line == 4) return s.Custom.width;
  if (line == 5) return s.Custom.height;
  if (line == 6) return s.Custom.cats;
  if (line <= 22) return s.PaletteTable[line - 7];
  return s.SoundOn;
}

TEST(SettingsFileTest, DamagedValuesAreMadeSane) {
  struct Case {
    int line;
    std::string text;
    int want;
  };
  const Case cases[] = {
      // Scores: anything that is not a 16-bit number means "no score".
      {1, "abc", kNoScore},
      {2, "70000", kNoScore},
      {3, "-40000", kNoScore},
      {1, "12x", kNoScore},
      {2, "", kNoScore},
      {3, "-", kNoScore},
      // The custom row is clamped into the board; no number at all gives
      // the custom game the game ships with.
      {4, "0", 1},
      {4, "36", 35},
      {4, "-5", 1},
      {4, "100000", 35},
      {4, "wide", 20},
      {5, "0", 1},
      {5, "21", 20},
      {5, "", 12},
      {6, "0", 1},
      {6, "-7", 1},
      {6, "5000", 5000},  // more cats than cells: the game copes
      {6, "99999", INT16_MAX},
      {6, "many", 40},
      // A colour outside 0..63 keeps the entry's start value.
      {10, "64", 3},
      {10, "-1", 3},
      {16, "blue", 9},
      {7, "1e2", 0},
      // The sound is off only when the file says 0.
      {26, "2", 1},
      {26, "-1", 1},
      {26, "off", 1},
  };
  std::vector<std::string> good;
  const std::string sample = kSampleFile;
  for (size_t at = 0, end; (end = sample.find("\r\n", at)) != std::string::npos; at = end + 2) {
    good.push_back(sample.substr(at, end - at));
  }
  ASSERT_EQ(good.size(), 26u);
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " [" + c.text + "]");
    std::vector<std::string> lines = good;
    lines[c.line - 1] = c.text;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    SettingsRecord want = Sample();
    NumberOfLine(want, c.line) = static_cast<int16_t>(c.want);
    ExpectSame(LoadText(text), want);
  }
}

TEST(SettingsFileTest, TheShippedFileIsCleanAndCanonical) {
  const fs::path shipped = fs::path(KOBI_DATA_DIR) / kSettingsFileName;
  SettingsRecord s;
  ASSERT_EQ(LoadSettings(s, shipped), std::nullopt);
  EXPECT_EQ(s.LowScore, (std::array<int16_t, 3>{kNoScore, kNoScore, kNoScore}));
  EXPECT_EQ(s.LowName, (std::array<std::string, 3>{}));
  EXPECT_EQ(s.SoundOn, 1);
  EXPECT_LE(s.Custom.cats, s.Custom.width * s.Custom.height / 4);
  // Written back, it is the same file: the bytes survived version control.
  TempDir dir;
  ASSERT_EQ(SaveSettings(s, dir.path() / kSettingsFileName), std::nullopt);
  EXPECT_EQ(ReadBytes(dir.path() / kSettingsFileName), ReadBytes(shipped));
}

// Saving over an older file whose directory refuses the new one.
class FailedSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.path() / kSettingsFileName;
    WriteBytes(file_, old_);
  }
  void ExpectOldFileKept(const std::optional<std::string>& reason, const std::string& cause) {
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(file_.string()), std::string::npos) << *reason;
    EXPECT_NE(reason->find(cause), std::string::npos) << *reason;
    EXPECT_EQ(ReadBytes(file_), old_);
    EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{kSettingsFileName});
  }

  TempDir dir_;
  fs::path file_;
  const std::string old_ = " 1 \r\n the old file \r\n";
};

TEST_F(FailedSaveTest, ReadOnlyDirectory) {
  fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const int probe = ::open((dir_.path() / "probe").c_str(), O_WRONLY | O_CREAT, 0600);
  if (probe >= 0) {
    ::close(probe);
    ::unlink((dir_.path() / "probe").c_str());
    GTEST_SKIP() << "permissions do not stop this user from writing";
  }
  ExpectOldFileKept(SaveSettings(Sample(), file_), "Permission denied");
}

TEST_F(FailedSaveTest, FullDisk) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit tiny = before;
  tiny.rlim_cur = 16;  // a few bytes fit, the rest does not
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const auto reason = SaveSettings(Sample(), file_);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  ExpectOldFileKept(reason, "too large");
}

TEST(SettingsFileTest, AFlushToDiskThatFailsKeepsTheOldFile) {
  TempDir dir;
  const fs::path disk = dir.path() / "fsync-fails";
  fs::create_directory(disk);
  const fs::path file = disk / kSettingsFileName;
  WriteBytes(file, " 1 \r\n the old file \r\n");
  const auto reason = SaveSettings(Sample(), file);
  ASSERT_TRUE(reason.has_value());
  EXPECT_EQ(*reason, "cannot write " + file.string() + ": Input/output error");
  EXPECT_EQ(ReadBytes(file), " 1 \r\n the old file \r\n");
  EXPECT_EQ(Entries(disk), std::set<std::string>{kSettingsFileName});
}

TEST(SettingsFileTest, TheRenameIsFlushedToDiskToo) {
  TempDir dir;
  const fs::path directory = dir.path() / "fsync-noted";
  fs::create_directory(directory);
  ASSERT_EQ(SaveSettings(Sample(), directory / kSettingsFileName), std::nullopt);
  EXPECT_EQ(Entries(directory), (std::set<std::string>{kSettingsFileName, "synced"}));
}

TEST(SettingsFileTest, SaveIntoAPathThatIsNoDirectoryFails) {
  TempDir dir;
  WriteBytes(dir.path() / "plain file", "x");
  const fs::path file = dir.path() / "plain file" / kSettingsFileName;
  const auto reason = SaveSettings(Sample(), file);
  ASSERT_TRUE(reason.has_value());
  EXPECT_EQ(*reason, "cannot write " + file.string() + ": Not a directory");
}

TEST(SettingsFileTest, ATemporaryFileLeftByAKilledSaveIsHarmless) {
  TempDir dir;
  const fs::path file = dir.path() / kSettingsFileName;
  ASSERT_EQ(SaveSettings(Sample(), file), std::nullopt);
  // What a save killed before its rename leaves: the old file and a
  // temporary one, under the name this process would try first.
  const std::string stale = ".kobi4.dat." + std::to_string(::getpid()) + ".tmp";
  WriteBytes(dir.path() / stale, " 1 \r\n");
  fs::permissions(dir.path() / stale, fs::perms::none);
  const std::set<std::string> before = Entries(dir.path());
  ASSERT_EQ(before, (std::set<std::string>{kSettingsFileName, stale}));

  SettingsRecord loaded;
  ASSERT_EQ(LoadSettings(loaded, file), std::nullopt);
  ExpectSame(loaded, Sample());

  SettingsRecord changed = Sample();
  changed.LowScore[0] = 12;
  ASSERT_EQ(SaveSettings(changed, file), std::nullopt);
  ASSERT_EQ(LoadSettings(loaded, file), std::nullopt);
  EXPECT_EQ(loaded.LowScore[0], 12);
  EXPECT_EQ(Entries(dir.path()), before);
}

TEST(SettingsFileTest, SaveKeepsTheFilesPermissionsAndLinks) {
  TempDir dir;
  const fs::path real = dir.path() / "elsewhere.dat";
  const fs::path link = dir.path() / kSettingsFileName;
  WriteBytes(real, "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real.filename(), link);
  ASSERT_EQ(SaveSettings(Sample(), link), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  SettingsRecord loaded;
  ASSERT_EQ(LoadSettings(loaded, link), std::nullopt);
  ExpectSame(loaded, Sample());
}

TEST(SaveAndExitTest, ExitStatusTellsWhetherTheSaveWorked) {
  TempDir dir;
  HeadlessPlatform platform;
  Display display;
  Machine machine(platform, display);

  Session saved(machine, dir.path());
  saved.settings = Sample();
  EXPECT_EQ(SaveAndExit(saved), 0);
  EXPECT_TRUE(platform.errors().empty());
  SettingsRecord loaded;
  ASSERT_EQ(LoadSettings(loaded, dir.path() / kSettingsFileName), std::nullopt);
  ExpectSame(loaded, Sample());

  WriteBytes(dir.path() / "not a directory", "");
  Session failing(machine, dir.path() / "not a directory");
  EXPECT_EQ(SaveAndExit(failing), 1);
  ASSERT_EQ(platform.errors().size(), 1u);
  const std::string& error = platform.errors()[0];
  EXPECT_EQ(error.rfind("KOBI: Your scores and settings could not be saved: cannot write ", 0), 0u) << error;
  EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace kobi
