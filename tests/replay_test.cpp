// Recording and replaying sessions: the same frames, tones and settings
// again, the golden replays of tests/replays/, best times' replays, and
// files that cannot be played refused with a reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "files/regular_file.h"
#include "files/whole_file_writer.h"
#include "headless/headless_platform.h"
#include "replay/crash_recording.h"
#include "platform/screenshot_picture.h"
#include "replay/recorder.h"
#include "replay/replay_file.h"
#include "replay/verify.h"
#include "settings/settings_file.h"
#include "tests/support/game_directory.h"
#include "tests/support/replay_scenarios.h"

namespace kobi {
namespace {

namespace fs = std::filesystem;
using testing::GoldenScenarios;
using testing::RecordScenario;
using testing::ReplayText;

const fs::path kGolden = fs::path(KOBI_SOURCE_DIR) / "tests" / "replays";

using testing::ReadBytes;

// KOBI_WRITE_GOLDEN_REPLAYS=1 records the golden replays afresh (after a
// deliberate change of what the player sees).
TEST(GoldenReplayTest, RecordedAfreshOnlyWhenAsked) {
  if (std::getenv("KOBI_WRITE_GOLDEN_REPLAYS") == nullptr) GTEST_SKIP() << "not asked to record";
  for (const auto& scenario : GoldenScenarios()) {
    const auto run = RecordScenario(scenario);
    std::ofstream(kGolden / (scenario.name + ".kobirec"), std::ios::binary) << run.replay;
    std::ofstream(kGolden / (scenario.name + ".frames"), std::ios::binary) << run.log;
    std::ofstream(kGolden / (scenario.name + ".dat"), std::ios::binary) << run.settings_after;
    std::printf("%s: screens %s, %zu bytes\n", scenario.name.c_str(), run.screens.c_str(), run.replay.size());
    if (run.best_easy.empty()) continue;
    // The best time's replay too, which begins at the menu before its game.
    const auto best = ReplayText(run.best_easy);
    std::ofstream(kGolden / (scenario.name + "-best.kobirec"), std::ios::binary) << run.best_easy;
    std::ofstream(kGolden / (scenario.name + "-best.frames"), std::ios::binary) << best.log;
    std::ofstream(kGolden / (scenario.name + "-best.dat"), std::ios::binary) << best.settings_after;
  }
}

// Each golden replay shows every frame and sounds every tone it did when it
// was recorded, and leaves the same settings; so do the same sessions as
// the first format wrote them.
TEST(GoldenReplayTest, EachPlaysBackAsRecorded) {
  for (const fs::path& golden : {kGolden, kGolden / "format-1"}) {
    for (const auto& scenario : GoldenScenarios()) {
      SCOPED_TRACE((golden / scenario.name).string());
      const std::string replay = ReadBytes(golden / (scenario.name + ".kobirec"));
      ASSERT_FALSE(replay.empty());
      EXPECT_EQ(replay.find("\nformat 1\n") != std::string::npos, golden != kGolden);
      const auto run = ReplayText(replay);
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(run.log == ReadBytes(golden / (scenario.name + ".frames"))) << "frames or tones differ";
      EXPECT_EQ(run.settings_after, ReadBytes(golden / (scenario.name + ".dat")));
    }
  }
  // A best time's replay, which begins at a menu in the state kept there.
  const std::string best = ReadBytes(kGolden / "won-easy-best.kobirec");
  EXPECT_NE(best.find("\nstart menu\n"), std::string::npos);
  const auto run = ReplayText(best);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.log == ReadBytes(kGolden / "won-easy-best.frames")) << "frames or tones differ";
  EXPECT_EQ(run.settings_after, ReadBytes(kGolden / "won-easy-best.dat"));
}

// Together the golden sessions pass through every screen and every end of a game.
TEST(GoldenReplayTest, TheScenariosCoverEveryScreen) {
  std::string screens;
  for (const auto& scenario : GoldenScenarios()) {
    const auto run = RecordScenario(scenario);
    screens += run.screens;
    // Recording it again now plays as the checked-in recording does.
    EXPECT_TRUE(run.log == ReadBytes(kGolden / (scenario.name + ".frames"))) << scenario.name;
  }
  for (char screen : std::string("MGCLSX")) EXPECT_NE(screens.find(screen), std::string::npos) << screen;
}

// A recording replays to the same frames, tones and settings at every speed.
TEST(ReplayTest, EverySpeedGivesTheSameRun) {
  const auto recorded = RecordScenario(GoldenScenarios()[1]);
  ASSERT_EQ(recorded.status, 0);
  for (const ReplaySpeed speed :
       {ReplaySpeed{1, false}, ReplaySpeed{2, false}, ReplaySpeed{8, false}, ReplaySpeed{1, true}}) {
    SCOPED_TRACE(speed.max ? "max" : std::to_string(speed.times));
    const auto replayed = ReplayText(recorded.replay, speed);
    EXPECT_EQ(replayed.status, 0);
    EXPECT_TRUE(replayed.log == recorded.log);
    EXPECT_EQ(replayed.settings_after, recorded.settings_after);
  }
}

// During a replay the player's keys never reach the game: Space pauses the
// replay (its clock stands still meanwhile), Esc stops it, and the
// replay's settings stay in its own directory.
TEST(ReplayTest, SpacePausesEscStopsAndNoKeyReachesTheGame) {
  const auto recorded = RecordScenario(GoldenScenarios()[0]);
  Replay replay;
  ASSERT_EQ(ParseReplay(recorded.replay, replay), std::nullopt);
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "paused");
    HeadlessPlatform real;
    real.SetQuitWhenScriptEnds(false);
    double clock_in_pause = 0;
    ReplayPlatform* replaying = nullptr;
    // Typed keys the game would act on: Down and Enter on the menu, a name.
    real.Wait(1.0).Down().Type("Zed").Space().Then([&] { clock_in_pause = replaying->Clock(); });
    real.Wait(30).Then([&] { EXPECT_EQ(replaying->Clock(), clock_in_pause); }).Space();
    if (stop) real.Wait(2.0).Esc();
    std::string log, settings;
    ReplayPlatform::Options options;
    options.frame_seen = [&log](const Frame& frame) { log += testing::FrameLine(frame); };
    options.sound_heard = [&log](int hz, double seconds) { log += testing::SoundLine(hz, seconds); };
    // Where the screens cannot be unwound (the web page), the run ends here.
    int ends = 0;
    std::string log_at_end;
    options.at_end = [&] {
      ++ends;
      log_at_end = log;
    };
    ReplayPlatform player(real, replay, options);
    replaying = &player;
    testing::GameDirectory dir;
    RunHooks hooks;
    hooks.pictures = KOBI_PICTURE_DIR;
    EXPECT_EQ(RunGame(player, dir.path(), hooks), 0);
    EXPECT_EQ(player.Stopped(), stop);
    // Stopped, it is told once, with everything shown; a game that leaves
    // by itself (this one by Esc at the menu) needs no telling.
    EXPECT_EQ(ends, stop ? 1 : 0);
    if (stop) {
      EXPECT_TRUE(log_at_end == log) << "nothing is shown or sounded after the replay's end is told";
      EXPECT_LT(log.size(), recorded.log.size());
      EXPECT_EQ(recorded.log.compare(0, log.size(), log), 0);
    } else {
      EXPECT_TRUE(log == recorded.log);
      EXPECT_EQ(dir.Bytes("kobi4.dat"), recorded.settings_after);
      // The pause's 30 s are added to the recording's pace.
      EXPECT_GT(real.Clock() - 36000.0, player.Clock() - replay.header.start_ms / 1000.0 + 29);
    }
  }
}

// A new best time leaves the replay of its game alone: it begins at the
// menu before the game in the state the run had there, is a few KB, and
// plays that game's frames and tones as the session did, up to the name.
TEST(ReplayTest, ABestTimeKeepsTheReplayOfItsGameAlone) {
  const auto recorded = RecordScenario(GoldenScenarios()[0]);
  ASSERT_FALSE(recorded.best_easy.empty());
  Replay best;
  ASSERT_EQ(ParseReplay(recorded.best_easy, best), std::nullopt);
  EXPECT_TRUE(best.header.state.has_value());
  EXPECT_GT(best.header.show_from, 0);
  EXPECT_EQ(best.header.boards, std::vector<std::string>{"8x8"});
  EXPECT_LT(recorded.best_easy.size(), 4096u);
  const auto replayed = ReplayText(recorded.best_easy, {1, false});
  EXPECT_EQ(replayed.status, 0);
  EXPECT_NE(replayed.settings_after.find("Ann"), std::string::npos);
  // The session's own frames and tones from that menu on, and no title.
  ASSERT_GT(replayed.log.size(), 1000u);
  const size_t at = recorded.log.find(replayed.log);
  EXPECT_NE(at, std::string::npos);
  EXPECT_GT(at, 0u);
  EXPECT_GT(replayed.presents_shown, 10);
}

// The best time is in kobi4.dat as soon as its name is entered, before the
// game goes on, and its replay beside it already plays to that name.
TEST(ReplayTest, ABestTimeIsSavedTheMomentItHasItsName) {
  testing::GameDirectory dir;
  HeadlessPlatform player;
  Session* session = nullptr;
  std::string saved, replay;
  player.Key(' ').Wait(0.5).Enter().Wait(1.0);
  testing::ClickEveryCellWithoutACat(player, session, [&] {
    player.Wait(12.0).Type("Ann").Enter().Then([&] {
      saved = dir.Bytes("kobi4.dat");
      replay = dir.Bytes("best-easy.kobirec");
    });
    player.Wait(3.0).Esc();
  });
  RecordingPlatform recorder(player, "test", dir.Bytes("kobi4.dat"));
  RunHooks hooks;
  hooks.playing = [&session](Session* s) { session = s; };
  BestTimeReplays::Observe(recorder, dir.path(), hooks);
  ASSERT_EQ(RunGame(recorder, dir.path(), hooks), 0);
  ASSERT_NE(saved.find("Ann"), std::string::npos) << saved;
  EXPECT_EQ(saved, dir.Bytes("kobi4.dat"));
  const auto replayed = ReplayText(replay);
  EXPECT_EQ(replayed.settings_after, saved);
}

// A replay begins from the settings it recorded, whatever the player's
// file holds now, and the settings it ends with stay in its own directory.
TEST(ReplayTest, TheRecordedSettingsAreUsedAndNothingIsWrittenBack) {
  testing::GameDirectory dir;
  const std::string before = dir.Bytes("kobi4.dat");
  const auto recorded = RecordScenario(GoldenScenarios()[0]);
  const auto replayed = ReplayText(recorded.replay);
  EXPECT_EQ(replayed.settings_after, recorded.settings_after);
  EXPECT_EQ(dir.Bytes("kobi4.dat"), before);
}

// The clock the game is told: whole milliseconds, a reading at a deadline never below it.
TEST(ReplayTest, TheClockIsToldInWholeMillisecondsNeverEarly) {
  EXPECT_EQ(ClockToMilliseconds(36000.05), 36000050);
  EXPECT_EQ(ClockToMilliseconds(1.0 / 60), 17);
  EXPECT_EQ(ClockToMilliseconds(36000.0001), 36000001);
  EXPECT_EQ(ClockToMilliseconds(0), 0);
  // A deadline a hair above a whole millisecond, as a tune's end can be, is
  // reached only by the next one: a wait that ends there must say so, or the
  // game waits for it again and again.
  const double deadline = 67793.491 + 1e-11;
  ASSERT_GT(deadline, 67793.491);
  EXPECT_EQ(MillisecondsReaching(deadline), 67793492);
  HeadlessPlatform player;
  player.SetClock(67793.4);
  RecordingPlatform recording(player, "test", std::nullopt);
  recording.WaitForInput(deadline);
  EXPECT_GE(recording.Clock(), deadline);
  // A wake-up a moment late with nothing new is told its deadline; one
  // late by more is told the clock as it is.
  struct LateWaker : HeadlessPlatform {
    double late = 0;
    void WaitForInput(double deadline) override {
      HeadlessPlatform::WaitForInput(deadline);
      SetClock(Clock() + late);
    }
  } late;
  late.SetClock(36000);
  RecordingPlatform told(late, "test", std::nullopt);
  late.late = 0.002;
  told.WaitForInput(36000.1);
  EXPECT_EQ(ClockToMilliseconds(told.Clock()), 36000100);
  late.late = 0.5;
  told.WaitForInput(36000.2);
  EXPECT_EQ(ClockToMilliseconds(told.Clock()), ClockToMilliseconds(late.Clock()));
  EXPECT_GT(told.Clock(), 36000.69);
}

// The recording tells the game of a press it has not read and of a button
// held, as the real platform does, and a discard point forgets only a press
// already let go: so the waits that end at once for them replay the same.
TEST(ReplayTest, TheRecordingTellsOfWaitingButtonsAsThePlatformDoes) {
  HeadlessPlatform player;
  player.Press(1).Wait(0.2).Release();
  RecordingPlatform recording(player, "test", std::nullopt);
  recording.WaitForInput(player.Clock() + 0.1);
  EXPECT_TRUE(recording.WaitingButtons().pressed);
  EXPECT_TRUE(recording.WaitingButtons().held);
  recording.ForgetButtonPresses();
  EXPECT_TRUE(recording.WaitingButtons().pressed) << "a held button keeps its press";
  EXPECT_EQ(recording.ReadMouse().buttons, 1);
  EXPECT_FALSE(recording.WaitingButtons().pressed) << "read once";
  recording.WaitForInput(player.Clock() + 0.5);
  EXPECT_FALSE(recording.WaitingButtons().held);
}

// A replay that runs out in the middle of a game, played faster than the
// display, tells of its end with its last picture shown: where the run ends
// there (the web page), nothing is shown after it.
TEST(ReplayTest, TheEndIsToldWithTheLastPictureShown) {
  const auto recorded = RecordScenario(GoldenScenarios()[1]);
  Replay replay;
  ASSERT_EQ(ParseReplay(recorded.replay, replay), std::nullopt);
  replay.event_count /= 2;
  for (const ReplaySpeed speed : {ReplaySpeed{1, true}, ReplaySpeed{8, false}}) {
    SCOPED_TRACE(speed.max ? "max" : "8");
    HeadlessPlatform real;
    real.SetQuitWhenScriptEnds(false);
    ReplayPlatform::Options options;
    options.speed = speed;
    int presents_at_end = -1;
    options.at_end = [&] { presents_at_end = real.presents(); };
    ReplayPlatform player(real, replay, options);
    testing::GameDirectory dir;
    RunHooks hooks;
    hooks.pictures = KOBI_PICTURE_DIR;
    RunGame(player, dir.path(), hooks);
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(presents_at_end, real.presents());
  }
}

// The file says when it was recorded, in local time, as a screenshot's name does.
TEST(ReplayTest, TheDateIsTheLocalTimeOfTheRecordingAsScreenshotsSayIt) {
  HeadlessPlatform player;
  const std::time_t before = std::time(nullptr);
  RecordingPlatform recording(player, "test", std::nullopt);
  const std::time_t after = std::time(nullptr);
  const std::string head = recording.CrashHead().text;
  const size_t at = head.find("\ndate ");
  ASSERT_NE(at, std::string::npos) << head;
  std::tm read{};
  const char* end = strptime(head.c_str() + at + 6, "%Y-%m-%d %H:%M:%S", &read);
  ASSERT_NE(end, nullptr) << head;
  EXPECT_EQ(*end, '\n');
  read.tm_isdst = -1;
  const std::time_t recorded = std::mktime(&read);
  EXPECT_GE(recorded, before);
  EXPECT_LE(recorded, after);

  std::tm shot{};
  shot.tm_year = 2027 - 1900;
  shot.tm_mon = 0;
  shot.tm_mday = 4;
  shot.tm_hour = 7;
  shot.tm_min = 8;
  shot.tm_sec = 9;
  EXPECT_EQ(ScreenshotName(shot, 1), "kobi-20270104-070809.png");
  EXPECT_EQ(ScreenshotName(shot, 3), "kobi-20270104-070809-3.png");
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Cut short after any line, the file is refused.
TEST(BadReplayTest, EveryTruncationIsRefused) {
  const std::string replay = ReadBytes(kGolden / "lost-medium.kobirec");
  ASSERT_FALSE(replay.empty());
  Replay parsed;
  ASSERT_EQ(ParseReplay(replay, parsed), std::nullopt);
  int cuts = 0;
  for (size_t at = 0; (at = replay.find('\n', at)) != std::string::npos && at + 1 < replay.size();
       ++at, ++cuts) {
    auto wrong = ParseReplay(std::string_view(replay).substr(0, at + 1), parsed);
    ASSERT_TRUE(wrong.has_value()) << "cut after byte " << at;
    // Cut in the middle of a line, too.
    EXPECT_TRUE(ParseReplay(std::string_view(replay).substr(0, at), parsed).has_value());
  }
  EXPECT_GT(cuts, 20);
}

TEST(BadReplayTest, DamageIsRefusedWithWhatIsWrong) {
  const std::string good = ReadBytes(kGolden / "lost-medium.kobirec");
  const std::string best = RecordScenario(GoldenScenarios()[0]).best_easy;
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {
      {"garbage\n\x01\x02", "not a KOBI replay"},
      {"", "not a KOBI replay"},
      {Replace(good, "behaviour 1\n", "behaviour 2\n"), "plays differently"},
      {Replace(good, "behaviour 1\n", "behaviour 0\n"), "plays differently"},
      {Replace(good, "format 2\n", "format 9\n"), "replay format 9"},
      {Replace(good, "format 2\n", "format 0\n"), "replay format 0"},
      {Replace(good, "start title\n", "start game\n"), "neither \"title\" nor \"menu\""},
      {Replace(good, "settings 143\n", "settings 140\n"), "not as long as said"},
      {Replace(good, "mouse 1\n", "mouse yes\n"), "line 7: the mouse"},
      // Each board as the recorder notes it: a blank is none, and no board is
      // larger than the game's.
      {Replace(good, "\nboards 16x16\n", "\nboards  \n"), "line 6: a board is not WIDTHxHEIGHT"},
      {Replace(good, "\nboards 16x16\n", "\nboards 16x16 \n"), "line 6: a board is not WIDTHxHEIGHT"},
      {Replace(good, "\nboards 16x16\n", "\nboards 36x16\n"), "line 6: a board is not WIDTHxHEIGHT"},
      {Replace(good, "\nboards 16x16\n", "\nboards 16x\n"), "line 6: a board is not WIDTHxHEIGHT"},
      {Replace(good, "\nend\n", "\n17\nend\n"), "more lines than"},
      {Replace(good, "\nend\n", "\nend\nend\n"), "more after the end"},
      {Replace(good, " m", " x"), "this event is damaged"},
      {Replace(good, "clock ", "clock -"), "the clock is not a time"},
      {Replace(good, "\nlines ", "\nlines 99999999999"), "the number of lines"},
      {Replace(good, "\nlines 19\n", "\nlines 6000000\n"), "fewer lines than"},
      {Replace(good, "\n|", "\n#"), "settings is damaged"},
      // The file's own text reaches the terminal with no byte it would act on.
      {Replace(good, "behaviour 1\nversion test\n", "behaviour 2\nversion \\x1b]2;owned\\x07\n"),
       "recorded by KOBI \\x1b]2;owned\\x07, whose"},
      // A pointer's move: a letter for the time, a character each way.
      {Replace(good, "\n1050 k1b\nend\n", "\nRO\nend\n"), "line 57: this event is damaged"},
      {Replace(good, "\n1050 k1b\nend\n", "\nR~O\nend\n"), "line 57: this event is damaged"},
      // A run of the same event.
      {Replace(good, "\n1050 k1b\nend\n", "\n.*1\nend\n"), "line 57: this event is damaged"},
      {Replace(good, "\n1050 k1b\nend\n", "\n.*x\nend\n"), "line 57: this event is damaged"},
      {Replace(good, "\n1050 k1b\nend\n", "\n.*99999999999\nend\n"), "line 57: this event is damaged"},
      {Replace(good, "\n1050 k1b\nend\n", "\n.*20000000\nend\n"), "line 57: more events than any"},
      {Replace(good, "\n1050 k1b\nend\n", "\n. k20\nend\n"), "line 57: this event is damaged"},
      // The state a best time's replay begins in.
      {Replace(best, "\nchoice 1\n", "\nchoice 9\n"), "the state's choice"},
      {Replace(best, "\nchoice 1\n", "\nchoice 0\n"), "the state's choice"},
      {Replace(best, "\nsound 1\n", "\n"), "\"sound\" expected"},
      {Replace(best, "\npacing ", "\npacing nan "), "the state's pacing"},
      // A clock is the sixteen hexadecimal digits of its bits, finite, or
      // endless only where a wait may be.
      {Replace(best, "\npacing 40e1940116872b02 ", "\npacing 36000.034 "), "the state's pacing"},
      {Replace(best, "\npacing 40e1940116872b02 ", "\npacing 40e1940116872b0 "), "the state's pacing"},
      {Replace(best, "\npacing 40e1940116872b02 ", "\npacing 7ff0000000000000 "), "the state's pacing"},
      {Replace(best, "\npacing 40e1940116872b02 40e1940222222223 ", "\npacing 40e1940116872b02 7ff8000000000000 "),
       "the state's pacing"},
      {Replace(best, "\nspeaker 0000000000000000 ", "\nspeaker 42d0000000000000 "), "the state's speaker"},
      {Replace(best, "\nkeys\n", "\nkeys k4\n"), "the state's keys"},
      {Replace(best, "\nrandom ", "\nrandom x"), "the state's random"},
      {Replace(best, "\nrandom ", "\nrandom\nx"), "the state's random"},
  };
  for (const auto& c : cases) {
    Replay parsed;
    const auto wrong = ParseReplay(c.text, parsed);
    ASSERT_TRUE(wrong.has_value()) << c.says;
    EXPECT_NE(wrong->find(c.says), std::string::npos) << *wrong;
    EXPECT_EQ(wrong->find_first_of("\x1b\x07"), std::string::npos) << *wrong;
  }
}

TEST(BadReplayTest, FilesThatAreNoReplayAreRefusedByName) {
  testing::GameDirectory dir;
  const fs::path fifo = dir.path() / "pipe.kobirec";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = dir.path() / "huge.kobirec";
  {
    std::ofstream out(huge);
    out << kReplayFirstLine << "\n";
  }
  fs::resize_file(huge, kLargestReplayFile + 1);
  const fs::path cats = dir.path() / "cat7.kbi";
  struct Case {
    fs::path file;
    std::string says;
  } cases[] = {{fifo, "not a regular file"},
               {huge, "larger than"},
               {dir.path() / "missing.kobirec", "no such file"},
               {dir.path(), "directory"},
               {cats, "not a KOBI replay"}};
  for (const auto& c : cases) {
    Replay parsed;
    const auto wrong = ReadReplayFile(c.file, parsed);
    ASSERT_TRUE(wrong.has_value()) << c.file;
    EXPECT_EQ(wrong->rfind(ShownPath(c.file).string() + ": ", 0), 0u) << *wrong;
    EXPECT_NE(wrong->find(c.says), std::string::npos) << *wrong;
  }
}

// Crash replays are named by the local time of the crash; more in one
// second are numbered, and every name stays a plain file name.
TEST(CrashReplayTest, NamesStayPlainAndDistinct) {
  char name[64];
  CrashReplayName(1799046489, 3600, 0, name);
  EXPECT_STREQ(name, "kobi-crash-20270104-080809.kobirec");
  std::set<std::string> names;
  for (int attempt = 0; attempt < 100; ++attempt) {
    CrashReplayName(1799046489, -5 * 3600, attempt, name);
    const std::string text = name;
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._-"),
              std::string::npos) << text;
    names.insert(text);
  }
  EXPECT_EQ(names.size(), 100u);
  EXPECT_TRUE(names.count("kobi-crash-20270104-020809-10.kobirec"));
}

// A replay goes into place whole, readable by the player alone, with no
// temporary file left beside it.
TEST(WholeFileWriterTest, AReplayIsWrittenWholeAndPrivate) {
  testing::GameDirectory dir;
  const fs::path file = dir.path() / "best-easy.kobirec";
  ASSERT_EQ(WriteWholeFile(file, "one").status, FileWriteStatus::Ok);
  ASSERT_EQ(WriteWholeFile(file, "two").status, FileWriteStatus::Ok);
  EXPECT_EQ(dir.Bytes("best-easy.kobirec"), "two");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  int left = 0;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    left += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(left, 0);
  const FileWrite refused = WriteWholeFile(dir.path() / "missing" / "x.kobirec", "x");
  ASSERT_EQ(refused.status, FileWriteStatus::Failed);
  EXPECT_NE(refused.reason.find("x.kobirec"), std::string::npos);
}

}  // namespace
}  // namespace kobi

namespace kobi {
namespace {

ReplayVerdict Verified(const std::string& text) {
  Replay replay;
  if (auto wrong = ParseReplay(text, replay)) return {false, "refused: " + *wrong};
  return VerifyReplay(replay, KOBI_PICTURE_DIR);
}

// The keys after the first click made to come a millisecond after what
// went before: the same game, typed faster than any hand.
std::string Hastened(const std::string& text) {
  std::istringstream lines(text);
  std::string out, line;
  bool clicked = false;
  while (std::getline(lines, line)) {
    clicked = clicked || line.find(",1") != std::string::npos;
    const size_t digits = line.find_first_not_of("0123456789");
    if (clicked && digits > 0 && digits != std::string::npos && line.compare(digits, 2, " k") == 0)
      line = "1" + line.substr(digits);
    out += line + "\n";
  }
  return out;
}

// What --verify says of a replay: a won game with its time, name and date,
// a lost one, none; and the inputs, by which a forged file shows.
TEST(VerifyTest, SaysWhatTheReplayHolds) {
  const auto won = RecordScenario(GoldenScenarios()[0]);
  const ReplayVerdict best = Verified(won.best_easy);
  EXPECT_TRUE(best.won) << best.line;
  const std::string date = won.best_easy.substr(won.best_easy.find("\ndate ") + 6, 10);
  EXPECT_EQ(best.line.rfind("won Easy Game in ", 0), 0u) << best.line;
  EXPECT_NE(best.line.find(" s, name Ann, " + date + "; "), std::string::npos) << best.line;
  EXPECT_NE(best.line.find(" keys, shortest gap between two 50 ms"), std::string::npos) << best.line;
  // The whole session says the same of its game.
  EXPECT_EQ(Verified(won.replay).line.substr(0, 40), best.line.substr(0, 40));

  const ReplayVerdict lost = Verified(ReadBytes(kGolden / "lost-medium.kobirec"));
  EXPECT_FALSE(lost.won);
  EXPECT_EQ(lost.line.rfind("lost Intermediate Game after ", 0), 0u) << lost.line;
  const ReplayVerdict custom = Verified(ReadBytes(kGolden / "custom-flood.kobirec"));
  EXPECT_TRUE(custom.won);
  EXPECT_EQ(custom.line.rfind("won Customized Game in 1 s, 20", 0), 0u) << custom.line;
  const testing::Scenario left{"left", [](HeadlessPlatform& player, Session*&) {
                                 player.Key(' ').Wait(0.5).Enter().Wait(2.0).Esc();
                               }};
  const ReplayVerdict abandoned = Verified(RecordScenario(left).replay);
  EXPECT_FALSE(abandoned.won);
  EXPECT_EQ(abandoned.line.rfind("abandoned Easy Game after 1 s, ", 0), 0u) << abandoned.line;
  const ReplayVerdict none = Verified(ReadBytes(kGolden / "scores-reset-colours.kobirec"));
  EXPECT_FALSE(none.won);
  EXPECT_EQ(none.line.rfind("no game, ", 0), 0u) << none.line;

  // Times edited: it still plays to a win on the same board, faster, and
  // the shortest gap tells what was done.
  const ReplayVerdict forged = Verified(Hastened(won.best_easy));
  EXPECT_TRUE(forged.won) << forged.line;
  EXPECT_NE(forged.line, best.line);
  EXPECT_NE(forged.line.find("shortest gap between two 1 ms"), std::string::npos) << forged.line;
}

}  // namespace
}  // namespace kobi

namespace kobi {
namespace {

// A day of play on the headless player's clock, a game every ten minutes
// with the pointer moving to every click and the menu left alone between:
// the recording in memory holds the last menu's replay and no more, as
// much at the day's end as after its first hour.
TEST(RecordingMemoryTest, ADayOfPlayStaysFlat) {
  testing::GameDirectory dir;
  HeadlessPlatform player;
  Session* session = nullptr;
  constexpr double kDay = 24 * 3600;
  const double end = player.Clock() + kDay;
  // The custom game made 8 x 8 with ten cats, then played again and again.
  testing::ChooseACustomEightByEight(player);
  auto one_game = std::make_shared<std::function<void()>>();
  *one_game = [&player, &session, end, one_game] {
    player.Key('g').Wait(1.0);
    testing::ClickEveryCellWithoutACat(player, session, [&player, end, one_game] {
      player.Wait(3.0).Key('x').Wait(600).Enter().Wait(1.0);
      if (player.Clock() < end) {
        (*one_game)();
      } else {
        player.Esc();
        *one_game = nullptr;  // the loop of references ends here
      }
    }, /*approach_steps=*/6);
  };
  (*one_game)();
  RecordingPlatform recorder(player, "test", dir.Bytes("kobi4.dat"));
  RunHooks hooks;
  hooks.playing = [&session](Session* s) { session = s; };
  BestTimeReplays::Observe(recorder, dir.path(), hooks);
  size_t most_first_hour = 0, most_later = 0;
  int games = 0;
  const double start = player.Clock();
  hooks.screen_observers.push_back([&](Session&, Next next) {
    if (next != Next::Game) return;
    ++games;
    size_t& most = player.Clock() - start < 3600 ? most_first_hour : most_later;
    most = std::max(most, recorder.BytesHeld());
  });
  EXPECT_EQ(RunGame(recorder, dir.path(), hooks), 0);
  EXPECT_GT(games, 50);
  EXPECT_GT(recorder.EventCount(), 100'000);
  EXPECT_GT(most_first_hour, 0u);
  EXPECT_EQ(most_later, most_first_hour);
}

}  // namespace
}  // namespace kobi

namespace kobi {
namespace {

// The recording is compact: an hour with the pointer never still stays
// under a megabyte, the title left alone for an hour under 100 KB.
TEST(RecordingSizeTest, AnHourIsSmall) {
  HeadlessPlatform::Options sixty_a_second;
  sixty_a_second.step = 1.0 / 60;
  const std::string moving = testing::RecordSession(testing::PlayAnHourMovingAlways, sixty_a_second);
  EXPECT_LT(moving.size(), 1'000'000u);
  EXPECT_GT(moving.size(), 100'000u) << "not an hour of play";
  EXPECT_LT(testing::RecordSession(testing::LeaveTheTitleAloneAnHour, {}).size(), 100'000u);
  // And the reader takes it, an event for every wait.
  Replay replay;
  ASSERT_EQ(ParseReplay(moving, replay), std::nullopt);
  EXPECT_GT(replay.event_count, 200'000);
}

}  // namespace
}  // namespace kobi

namespace kobi {
namespace {

// Each golden session cut at every menu: the replay that begins at a menu,
// in the state kept there, shows and sounds what the session did from that
// menu to the next screen's start (and then the frame the session showed
// next), and ends with the same settings.
TEST(ReplayTest, AReplayFromAnyMenuPlaysAsTheSessionDid) {
  int checked = 0;
  std::vector<testing::Scenario> scenarios = GoldenScenarios();
  // The menu reached while the loss's last tone still sounds, a game begun
  // and uncovered at once: the speaker is still busy at the menu.
  scenarios.push_back({"quick-after-a-loss", [](HeadlessPlatform& player, Session*& session) {
                         player.Key(' ').Wait(0.5).Down().Enter().Wait(1.0);
                         testing::ClickCell(
                             player, session, [](int content) { return content == CatCode; },
                             [&player] {
                               player.Wait(3.9);
                               for (int i = 0; i < 8; ++i) player.Key('x');
                               player.Space().Wait(6.0).Esc();
                             });
                       }});
  // A game ended by a click still held as the menu begins, which takes the
  // press for a click on the item under the pointer.
  scenarios.push_back({"held-into-the-menu", [](HeadlessPlatform& player, Session*& session) {
                         player.Key(' ').Wait(0.5).Enter().Wait(1.0);
                         testing::ClickCell(
                             player, session, [](int content) { return content == CatCode; },
                             [&player] { player.Wait(6.0).Press().Wait(0.3).Release().Wait(1.0).Esc(); });
                       }});
  for (const auto& scenario : scenarios) {
    testing::GameDirectory dir;
    HeadlessPlatform player;
    Session* session = nullptr;
    scenario.script(player, session);
    RecordingPlatform recorder(player, "test", dir.Bytes("kobi4.dat"), /*whole_session=*/true);
    std::string log;
    testing::LoggingPlatform logged(recorder, log);
    RunHooks hooks;
    hooks.playing = [&session](Session* s) { session = s; };
    struct Cut {
      std::string replay, settings;
      size_t from = 0, to = 0;
    };
    std::vector<Cut> cuts;
    size_t state_at = std::string::npos;
    // Before the state is kept anew: the replay from the last one to here.
    hooks.screen_observers.push_back([&](Session& s, Next) {
      if (state_at == std::string::npos) return;
      SaveSettings(s.settings, dir.path() / "cut.dat");
      cuts.push_back({recorder.FileTextFromState(0), dir.Bytes("cut.dat"), state_at, log.size()});
    });
    BestTimeReplays::Observe(recorder, dir.path(), hooks);
    hooks.screen_observers.push_back([&](Session&, Next next) {
      if (next == Next::Menu) state_at = log.size();
    });
    ASSERT_EQ(RunGame(logged, dir.path(), hooks), 0);
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(scenario.name + " from a menu: " + cut.replay);
      ASSERT_NE(cut.replay.find("\nstart menu\n"), std::string::npos);
      const auto replayed = ReplayText(cut.replay);
      EXPECT_EQ(replayed.status, 0);
      EXPECT_GE(replayed.log.size(), cut.to - cut.from);
      EXPECT_LE(replayed.log.size(), cut.to - cut.from + std::string("frame 0123456789abcdef\n").size());
      EXPECT_EQ(log.compare(cut.from, replayed.log.size(), replayed.log), 0) << "frames or tones differ";
      EXPECT_EQ(replayed.settings_after, cut.settings);
      ++checked;
    }
  }
  EXPECT_GE(checked, 6);
}

}  // namespace
}  // namespace kobi
