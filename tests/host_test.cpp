// The game as a guest on a desktop that misbehaves: input the game was not
// looking for, files that are not what they seem, a second copy, a display
// that goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/regular_file.h"
#include "program/program.h"
#include "settings/directory_lock.h"
#include "settings/settings_file.h"
#include "tests/support/game_directory.h"
#include "tests/support/game_fixture.h"

namespace kobi {
namespace {

namespace fs = std::filesystem;

// Drives the game with a scripted HeadlessPlatform player and checks what reaches the screen, the
// error list and the disk. The ClickTest cases prepare a session and call PlayLoop, LoseGame or
// WinGame directly, while the HostTest cases mostly run RunGame on a temporary GameDirectory and
// compare its exit status, messages and file bytes. Player calls queue steps that are played back
// once the game runs, so a script is written before the call that consumes it, and checks inside
// Then see the state at that moment.
class ClickTest : public testing::GameTest {
 protected:
  // Options has to be static: it is called to build the argument for the base class, before any
  // part of this object exists.
  ClickTest() : GameTest(Options()) {}
  static HeadlessPlatform::Options Options() {
    HeadlessPlatform::Options options;
    options.step = 0.02;
    return options;
  }
};

TEST_F(ClickTest, AClickDuringTheLossTuneIsForgottenAndTheMessageStays) {
  StartWith(4, {"*..", "...", "..*"});
  session.settings.SoundOn = 1;
  player.Space();  // the cat under the cursor
  ASSERT_EQ(PlayLoop(session), GameOutcome::Lost);
  // PlayLoop has already returned, so this click is delivered inside LoseGame.
  player.Click(300, 300);  // while the four-second tune plays
  bool waited = false;
  // Five seconds outlast the four-second tune, so the callback runs while LoseGame is waiting for
  // a key. If the early click had counted, LoseGame would return before this step and waited would
  // stay false.
  player.Wait(5).Then([&] {
    waited = true;
    EXPECT_EQ(Row(22).substr(21), " Press any key to continue");
  });
  // This click comes after the tune and is the one that ends the wait.
  player.Click(300, 300);
  EXPECT_EQ(LoseGame(session), Next::Menu);
  EXPECT_TRUE(waited) << "the click made during the tune ended the wait";
}

TEST_F(ClickTest, AClickDuringTheUncoveringClickIsForgottenButAHeldButtonCounts) {
  StartWith(4, {"*...", "....", "...*"});
  session.settings.SoundOn = 1;
  // Cells are given as column, row. (3, 3) touches only the cat at (4, 3), and (1, 2) only the one
  // at (1, 1), so uncovering either shows a 1 and opens no larger area.
  const PixelPoint far = CellCentre(3, 3);
  // Down, then Space on (1, 2): a 1, with its click sound; the mouse is
  // pressed and let go on (3, 3), a 1 too, while the sound plays.
  player.Down().Space().MoveTo(far.x, far.y).Press().Release();
  // The one-second pause leaves the loop time to act on a leftover click, so a cell still covered
  // here shows that the click was dropped and not merely late.
  player.Wait(1).Then([&] { EXPECT_TRUE(CellShows(3, 3, session.sprites.ButtonSprite)); });
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
  EXPECT_TRUE(CellShows(1, 2, session.sprites.DigitSprite[1]));
  EXPECT_TRUE(CellShows(3, 3, session.sprites.ButtonSprite));

  // Held through the sound, the button still uncovers.
  player.Down().Space().MoveTo(far.x, far.y).Press().Wait(1).Release().Wait(1).Esc();
  // A fresh board covers (3, 3) again; the script queued above is not played until the PlayLoop
  // below.
  StartWith(4, {"*...", "....", "...*"});
  session.settings.SoundOn = 1;
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
  EXPECT_FALSE(CellShows(3, 3, session.sprites.ButtonSprite));
}

TEST_F(ClickTest, ExtendedKeysTypeNothingIntoAName) {
  session.MenuChoice = 1;
  // Sets the start 30 seconds back, so the win is timed as a 30-second game.
  session.board.StartTime = static_cast<int32_t>(player.Clock()) - 30;
  player.Type("Ki");
  // These codes all fall in the printable ASCII range, so a scan code mistaken for a character
  // would show up between "Ki" and "m".
  for (int scan_code : {75, 77, 71, 79, 83, 59, 68, 72, 80}) player.Extended(scan_code);
  player.Type("m");
  player.Then([&] { EXPECT_EQ(Row(20).substr(21), " What is your name, please? Kim_"); });
  player.Enter().Type("x");
  EXPECT_EQ(WinGame(session), Next::Menu);
  // MenuChoice counts from 1 and LowName from 0, so choice 1 stores its name at index 0.
  EXPECT_EQ(session.settings.LowName[0], "Kim");
}

using testing::GameDirectory;

enum class Stand { Fifo, Device, Huge, Directory };

// The reason holds the whole message after the "KOBI: " prefix, file name included.
struct StandInCase {
  const char* file;
  Stand stand;
  const char* reason;
};

// Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero has no end. A
// game that simply opened and read these would hang here instead of failing an expectation.
TEST(HostTest, AFileThatIsNoRegularFileOrFarTooLargeIsRefusedWithoutWaiting) {
  const std::vector<StandInCase> cases = {
      {"kobi4.dat", Stand::Fifo, "kobi4.dat: cannot be read (it is not a regular file)"},
      {"kobi4.dat", Stand::Device, "kobi4.dat: cannot be read (it is not a regular file)"},
      {"kobi4.dat", Stand::Huge,
       "kobi4.dat: cannot be read (it is larger than 256 KB, far more than it can hold)"},
      {"kobi4.dat", Stand::Directory, "kobi4.dat: cannot be read (it is a directory)"},
      {"cat7.kbi", Stand::Fifo, "cat7.kbi: cannot be read (it is not a regular file)"},
      {"tail11.kbi", Stand::Device, "tail11.kbi: cannot be read (it is not a regular file)"},
      {"tail22.kbi", Stand::Huge,
       "tail22.kbi: cannot be read (it is larger than 128 KB, far more than it can hold)"},
  };
  for (const StandInCase& c : cases) {
    GameDirectory dir;
    const fs::path file = dir.path() / c.file;
    // The shipped file must go first, since mkfifo and a new symlink both fail on a name that
    // exists.
    fs::remove(file);
    switch (c.stand) {
      case Stand::Fifo:
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        break;
      case Stand::Device:
        fs::create_symlink("/dev/zero", file);
        break;
      case Stand::Huge:
        std::ofstream(file).close();
        // Extending the file allocates little or no disk space, yet its reported size is far above
        // both the 256 KB and the 128 KB limit.
        fs::resize_file(file, 1ull << 30);  // a sparse gigabyte
        break;
      case Stand::Directory:
        fs::create_directory(file);
        break;
    }
    const bool stand_in_settings = std::string(c.file) == "kobi4.dat";
    const std::string settings_before = stand_in_settings ? "" : dir.Bytes("kobi4.dat");
    HeadlessPlatform player;
    player.Key('x');
    EXPECT_EQ(RunGame(player, dir.path()), 1) << c.reason;
    ASSERT_EQ(player.errors().size(), 1u) << c.reason;
    EXPECT_EQ(player.errors()[0], std::string("KOBI: ") + c.reason);
    if (!stand_in_settings) {
      EXPECT_EQ(dir.Bytes("kobi4.dat"), settings_before) << c.reason;
    }
    // Nothing was written over the stand-in.
    EXPECT_EQ(fs::is_fifo(fs::symlink_status(file)), c.stand == Stand::Fifo) << c.reason;
    // Looks at the link itself, so it fails if the link was replaced by an ordinary file.
    EXPECT_EQ(fs::is_symlink(file), c.stand == Stand::Device) << c.reason;
    if (c.stand == Stand::Huge) {
      EXPECT_EQ(fs::file_size(file), 1ull << 30) << c.reason;
    }
  }
}

// A settings file of exactly the largest size the game reads (the shipped one
// padded with blanks) plays; one byte more is refused before the menu.
TEST(HostTest, ASettingsFileOfTheLargestSizeIsReadAndOneByteMoreIsNot) {
  // 262,144 bytes are accepted and 262,145 refused.
  constexpr size_t kLargest = 256 * 1024;
  for (const size_t size : {kLargest, kLargest + 1}) {
    SCOPED_TRACE(size);
    GameDirectory dir;
    std::string bytes = dir.Bytes("kobi4.dat");
    // Guarantees that the resize below pads the file and never cuts it.
    ASSERT_LT(bytes.size(), kLargest);
    bytes.resize(size, ' ');
    std::ofstream(dir.path() / "kobi4.dat", std::ios::binary | std::ios::trunc) << bytes;
    HeadlessPlatform player;
    player.Key('x').Esc();
    const int status = RunGame(player, dir.path());
    if (size == kLargest) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(player.errors(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(status, 1);
      ASSERT_EQ(player.errors().size(), 1u);
      EXPECT_EQ(player.errors()[0],
                "KOBI: kobi4.dat: cannot be read (it is larger than 256 KB, far more than it can hold)");
    }
  }
}

TEST(HostTest, ASecondCopyOnTheSameDirectoryEndsWithoutTouchingTheFile) {
  GameDirectory dir;
  const std::string before = dir.Bytes("kobi4.dat");
  {
    DirectoryLock first;
    // The lock is taken through the path ending in "." while RunGame gets the plain one, so both
    // spellings must lead to the same lock. It must also conflict within one process, as both
    // holders live in this test.
    ASSERT_EQ(DirectoryLock::Take(dir.path() / ".", first), std::nullopt);
    HeadlessPlatform second;
    second.Key('x').Wait(0.5).Esc();
    EXPECT_EQ(RunGame(second, dir.path()), 1);
    ASSERT_EQ(second.errors().size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the beginning of the message
    // and leaves the rest open.
    EXPECT_EQ(second.errors()[0].rfind("KOBI: KOBI is already running in " + dir.path().string() + ".", 0),
              0u)
        << second.errors()[0];
    EXPECT_EQ(second.presents(), 0) << "the second copy showed its title";
    EXPECT_EQ(dir.Bytes("kobi4.dat"), before);
  }
  // The first copy has ended: the directory is free again.
  HeadlessPlatform next;
  next.Key('x').Wait(0.5).Esc();
  EXPECT_EQ(RunGame(next, dir.path()), 0);
  EXPECT_TRUE(next.errors().empty());
}

TEST(HostTest, ALostDisplaySavesOnceTheSettingsAreReadAndNeverBefore) {
  GameDirectory dir;
  // Stamps the file with a marker time; any later write moves it, which is checked after the run.
  fs::last_write_time(dir.path() / "kobi4.dat", fs::file_time_type{});
  std::string shipped = dir.Bytes("kobi4.dat");
  // The sound switch flipped in the menu must reach the file.
  const size_t sound = shipped.rfind(" 1 \r\n");
  // The sound switch is the last value in the file: the final five bytes are " 1 \r\n".
  ASSERT_EQ(sound, shipped.size() - 5);
  HeadlessPlatform player;
  int on_title = -1, on_menu = -1;
  std::string file_after_title, file_on_menu;
  // Queued before any key, so it fires while the title is still up and the settings are unread.
  player.Then([&] {
    // The action returns the exit code instead of ending the process, so the script goes on and
    // the same run can lose its display a second time.
    on_title = player.display_lost_action()();
    file_after_title = dir.Bytes("kobi4.dat");
  });
  player.Key('x').Wait(0.5);
  // Six steps down reach the sound entry, and Enter flips it from 1 to 0.
  for (int i = 0; i < 6; ++i) player.Down();
  player.Enter().Wait(0.5).Then([&] {
    on_menu = player.display_lost_action()();
    file_on_menu = dir.Bytes("kobi4.dat");
  });
  player.Esc();
  EXPECT_EQ(RunGame(player, dir.path()), 0);
  EXPECT_EQ(on_title, kExitDisplayLost);
  EXPECT_EQ(file_after_title, shipped);
  EXPECT_EQ(fs::last_write_time(dir.path() / "kobi4.dat") == fs::file_time_type{}, false);
  EXPECT_EQ(on_menu, kExitDisplayLost);
  EXPECT_EQ(file_on_menu.substr(file_on_menu.size() - 5), " 0 \r\n") << "the sound switch was not saved";
  ASSERT_EQ(player.errors().size(), 2u);
  EXPECT_EQ(player.errors()[0],
            "KOBI: The display was lost before the settings were read; nothing was written.");
  EXPECT_EQ(player.errors()[1], "KOBI: The display was lost; your scores and settings were saved.");
}

TEST(HostTest, NamesTooLongForTheirRowAreCutAndFailuresNameTheFileCleanly) {
  GameDirectory dir;
  std::string text = dir.Bytes("kobi4.dat");
  std::vector<std::string> lines;
  // The split relies on every line, the last included, ending in "\r\n".
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 26u);
  lines[22] = std::string(200, 'N');
  lines[23] = std::string(52, 'M');
  std::ofstream out(dir.path() / "kobi4.dat", std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
  // Closing flushes the text to disk before LoadSettings reads it.
  out.close();
  SettingsRecord settings;
  ASSERT_EQ(LoadSettings(settings, dir.path() / "kobi4.dat"), std::nullopt);
  EXPECT_EQ(settings.LowName[0], std::string(52, 'N'));
  EXPECT_EQ(settings.LowName[1], std::string(52, 'M'));

  // The directory "gone" does not exist, so the save must fail; the "." step must not appear in
  // the message.
  const fs::path missing = dir.path() / "gone" / "." / "kobi4.dat";
  auto reason = SaveSettings(settings, missing);
  ASSERT_TRUE(reason);
  EXPECT_EQ(*reason,
            "cannot write " + (dir.path() / "gone" / "kobi4.dat").string() + ": No such file or directory");
}

// A message names a file as the player finds it: from the working
// directory, without "." or ".." steps, repeated or trailing slashes.
TEST(HostTest, AFileInAMessageIsNamedAbsoluteAndWithoutStepsOrSlashesToSpare) {
  char directory[4096];
  ASSERT_NE(::getcwd(directory, sizeof directory), nullptr);
  const std::string here = directory;
  const std::string above = here.substr(0, std::max<size_t>(here.rfind('/'), 1));
  // The edges: climbing above the root stays at the root, as with three ".." steps from /home/lea,
  // and an empty path stays empty instead of becoming the working directory.
  const struct {
    std::string path, shown;
  } cases[] = {
      {"kobi4.dat", here + "/kobi4.dat"},
      {"./data/./kobi4.dat", here + "/data/kobi4.dat"},
      {"data//shots/../kobi4.dat", here + "/data/kobi4.dat"},
      {"data/shots/", here + "/data/shots"},
      {"../kobi4.dat", above + "/kobi4.dat"},
      {"/home//lea/./.kobi/", "/home/lea/.kobi"},
      {"/home/lea/../../../kobi4.dat", "/kobi4.dat"},
      {"/..", "/"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownPath(c.path).string(), c.shown) << "path '" << c.path << "'";
  // AbsolutePath only puts the working directory in front of a relative path; unlike ShownPath it
  // leaves ".." steps alone.
  EXPECT_EQ(AbsolutePath("shots/a.png").string(), here + "/shots/a.png");
  EXPECT_EQ(AbsolutePath("/tmp/../x").string(), "/tmp/../x");  // the same file, even through a link
}

}  // namespace
}  // namespace kobi
