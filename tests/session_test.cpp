// Whole runs of the game, from the title to the exit, on the scripted player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program/program.h"
#include "headless/headless_platform.h"
#include "tests/support/game_directory.h"

namespace kobi {
namespace {

namespace fs = std::filesystem;

using testing::GameDirectory;

TEST(SessionTest, EveryScreenInTurnAndTheSettingsAfterwards) {
  GameDirectory dir;
  HeadlessPlatform player;
  player.Key('x');                                       // the title
  player.Wait(0.5).Down().Down().Down().Down().Enter();  // low scores
  player.Type("q");                                      // back to the menu, frame on item 5
  player.Down().Enter();                                 // colours, role 6 selected
  player.Right().Right().Enter();                        // text colour + 2, back
  player.Up().Up().Enter();                              // custom game
  player.Right().Down().Left().Key('g');                 // width + 1, height - 1, play
  player.Wait(0.5).Esc();                                // abandon the game: saved and out
  ASSERT_EQ(RunGame(player, dir.path()), 0);
  EXPECT_TRUE(player.errors().empty());

  const std::vector<std::string> lines = dir.SettingsLines();
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[3], " 21 \r");  // the shipped 20 x 12 custom game, changed
  EXPECT_EQ(lines[4], " 11 \r");
  EXPECT_EQ(lines[12], " 33 \r");  // text colour 31 + 2
  EXPECT_EQ(lines[25], " 1 \r");
}

TEST(SessionTest, AClickThatEndsTheTitleStartsTheEasyGameWhileHeld) {
  GameDirectory dir;
  HeadlessPlatform player;
  player.Press(1);  // ends the title; still down when the menu polls
  player.Release().Wait(0.5);
  player.Then([&] {
    // The status line's "C" of "CATS" (row 1, column 22) is on show in the text colour.
    int inked = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 168; x < 176; ++x) inked += PixelAt(player.last_frame().pixels, x, y) == 6;
    EXPECT_GT(inked, 4);
  });
  player.Up().Up().Esc();  // Up, Up move the cursor; Esc leaves
  ASSERT_EQ(RunGame(player, dir.path()), 0);
  EXPECT_EQ(dir.SettingsLines()[25], " 1 \r");  // the keys went to the game, not to the menu
}

TEST(SessionTest, ClosingTheWindowDuringAGameSavesAsEscDoes) {
  GameDirectory dir;
  HeadlessPlatform player;
  player.Key(' ').Wait(0.5).Up().Up().Enter();    // item 7: sound off
  player.Down().Down().Enter().Wait(1.0).Quit();  // an easy game, then the close button
  ASSERT_EQ(RunGame(player, dir.path()), 0);
  EXPECT_EQ(dir.SettingsLines()[25], " 0 \r");
}

TEST(SessionTest, MissingFilesStopBeforeTheMenuAndWriteNothing) {
  for (const char* missing : {"cat7.kbi", "kobi4.dat"}) {
    GameDirectory dir;
    fs::remove(dir.path() / missing);
    HeadlessPlatform player;
    player.Key(' ').Wait(1.0).Esc();
    EXPECT_NE(RunGame(player, dir.path()), 0);
    ASSERT_EQ(player.errors().size(), 1u);
    EXPECT_EQ(player.errors()[0], std::string("KOBI: ") + missing + ": File not found");
    EXPECT_FALSE(fs::exists(dir.path() / "kobi4.dat") && std::string(missing) == "kobi4.dat");
  }
}

TEST(SessionTest, ClosingTheWindowOnTheTitleWritesNothing) {
  GameDirectory dir;
  const auto before = fs::last_write_time(dir.path() / "kobi4.dat");
  HeadlessPlatform player;
  player.Quit();
  EXPECT_EQ(RunGame(player, dir.path()), 0);
  EXPECT_EQ(fs::last_write_time(dir.path() / "kobi4.dat"), before);
}

}  // namespace
}  // namespace kobi
