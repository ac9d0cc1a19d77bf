// The announcements for a player who cannot see the screen, heard through
// whole runs of the scripted player: each screen, each key, a won and a
// lost game, and the rule that moving on cuts short what is still said.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "headless/headless_platform.h"
#include "program/program.h"
#include "speech/spoken_run.h"
#include "tests/support/game_directory.h"
#include "tests/support/game_fixture.h"

namespace kobi {
namespace {

using testing::GameDirectory;

struct Said {
  std::string text;
  bool interrupt = false;
  double at = 0;
};

class RecordedSpeech : public SpeechOutput {
 public:
  explicit RecordedSpeech(Platform& clock) : clock_(clock) {}
  void Say(const std::string& text, bool interrupt) override { said.push_back({text, interrupt, clock_.Clock()}); }
  std::vector<Said> said;

 private:
  Platform& clock_;
};

// The scripted player, keeping a fingerprint of every frame it is shown.
class WatchedPlayer : public HeadlessPlatform {
 public:
  void Present(const Frame& frame) override {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (int i = 0; i < kPagePixels; ++i) mix(frame.pixels[i]);
    for (uint8_t colour : frame.palette) mix(colour);
    mix(frame.pointer.shown);
    mix(static_cast<uint8_t>(frame.pointer.x));
    mix(static_cast<uint8_t>(frame.pointer.y));
    frames.push_back(hash);
    HeadlessPlatform::Present(frame);
  }
  std::vector<uint64_t> frames;
};

// One whole run from the title to the exit, with or without speech.
struct SpokenSession {
  explicit SpokenSession(bool speaking = true) : speech(player), speaking_(speaking) {}

  int Play() {
    RunHooks hooks;
    hooks.starting = [this](Session& s) { session = &s; };
    SpokenRun spoken(player, speaking_ ? &speech : nullptr, hooks);
    return RunGame(spoken.platform(), dir.path(), hooks);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Said& s : speech.said) lines.push_back(s.text);
    return lines;
  }
  // The menu after the title.
  SpokenSession& ToMenu() {
    player.Key('x').Wait(0.5);
    return *this;
  }
  // Keys to the cell (x, y) from where the cursor is when the keys are due.
  void Steer(int x, int y) {
    const Board& b = session->board;
    for (int i = b.CursorX; i < x; ++i) player.Right();
    for (int i = b.CursorX; i > x; --i) player.Left();
    for (int j = b.CursorY; j < y; ++j) player.Down();
    for (int j = b.CursorY; j > y; --j) player.Up();
  }
  // Plays the running game as a player who knew where the cats are: the
  // first covered button without a cat, in reading order, then the next;
  // `then` adds what the player does once the game is won.
  void PlayToWin(std::function<void()> then) {
    player.Wait(0.5).Then([this, then] {
      const Board& b = session->board;
      if (WinTest(b)) return then();
      for (int y = 1; y <= b.BoardHeight; ++y)
        for (int x = 1; x <= b.BoardWidth; ++x)
          if (b.CellState[x][y] == Covered && b.CellContent[x][y] != CatCode) {
            Steer(x, y);
            player.Space();
            PlayToWin(then);
            return;
          }
    });
  }
  // Uncovers the first cat in reading order, then does `then`.
  void StepOnACat(std::function<void()> then) {
    player.Wait(0.5).Then([this, then] {
      const Board& b = session->board;
      for (int y = 1; y <= b.BoardHeight; ++y)
        for (int x = 1; x <= b.BoardWidth; ++x)
          if (b.CellContent[x][y] == CatCode) {
            Steer(x, y);
            player.Space();
            return then();
          }
    });
  }

  GameDirectory dir;
  WatchedPlayer player;
  RecordedSpeech speech;
  Session* session = nullptr;

 private:
  bool speaking_;
};

// What is heard from a mark on: the lines said after the script reaches it.
std::vector<std::string> HeardAfter(const SpokenSession& run, size_t mark) {
  std::vector<std::string> lines = run.Lines();
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(mark, lines.size())));
  return lines;
}

struct ScreenCase {
  const char* what;
  std::function<void(HeadlessPlatform&)> reach;  // from the start of the run
  std::function<void(HeadlessPlatform&)> keys;   // what is heard after these counts
  std::vector<std::string> heard;
};

const char* const kMenu =
    "Let's Play KOBI!! What is your pleasure? Easy Game ( 8 x 8 ). Intermediate Game ( 16 x 16 ). Hard Game ( 32 x "
    "16 ). Customized Game. Show Low Scores. Change Colors. SOUND is ON. ESCape = QUIT. Use the UP/DOWN keys to "
    "select your choice. Press any other key when you are ready.";

TEST(SpeechTest, EachScreenAndKeyIsHeard) {
  auto menu = [](HeadlessPlatform& p) { p.Key('x').Wait(0.5); };
  auto down = [menu](int times) {
    return [menu, times](HeadlessPlatform& p) {
      menu(p);
      for (int i = 0; i < times; ++i) p.Down();
      p.Enter().Wait(0.5);
    };
  };
  const std::vector<ScreenCase> cases = {
      {"title", nullptr, [](HeadlessPlatform& p) { p.Wait(0.5); },
       {"KOBI. MOUSE is READY TO USE. Hit any key to continue."}},
      {"menu appears", [](HeadlessPlatform& p) { p.Wait(0.5); }, [](HeadlessPlatform& p) { p.Key('x').Wait(0.5); },
       {std::string(kMenu) + " Selected: Easy Game ( 8 x 8 )."}},
      {"menu items", menu, [](HeadlessPlatform& p) { p.Down().Up().Up().Key('H'); },
       {"Intermediate Game ( 16 x 16 )", "Easy Game ( 8 x 8 )", "ESCape = QUIT", "SOUND is ON"}},
      {"menu status and repeat", menu, [](HeadlessPlatform& p) { p.Down().Left().Down().Right(); },
       {"Intermediate Game ( 16 x 16 )", "Selected: Intermediate Game ( 16 x 16 ). SOUND is ON.",
        "Hard Game ( 32 x 16 )", "Hard Game ( 32 x 16 )"}},
      {"sound switch", menu, [](HeadlessPlatform& p) { p.Up().Up().Enter().Left(); },
       {"ESCape = QUIT", "SOUND is ON", "SOUND is OFF", "Selected: SOUND is OFF."}},
      {"custom game appears", menu, [](HeadlessPlatform& p) { p.Down().Down().Down().Enter().Wait(0.5); },
       {"Intermediate Game ( 16 x 16 )", "Hard Game ( 32 x 16 )", "Customized Game",
        "Use UP/DOWN to select parameter. Use LEFT/RIGHT to change value. 1 Width 20. 2 Height 12. "
                           "3 No. of Cats 40. Press any other key or click the mouse when you are ready. ESCape to "
                           "quit. Selected: 1 Width 20."}},
      {"colours appear", down(4), [](HeadlessPlatform& p) { p.Key('x').Wait(0.5).Down().Enter().Wait(0.5); },
       {std::string(kMenu) + " Selected: Show Low Scores.", "Change Colors",
        "Use UP/DOWN to select palette. Use LEFT/RIGHT to change color. 0 BACKGROUND. 1 BUTTON. 2 BUTTON BORDER "
        "Mouse is not available. 3 SYMBOL 1,4,7 for this menu. 4 SYMBOL 2,5,8. 5 SYMBOL ? X. 6 TEXT. 7 SYMBOL 3,6. "
        "8 CURSOR. 9 HILITE BUTTON. A HILITE BUTTON BORDER. B CHEESE BORDER. C CHEESE. D FLAG. E CAT FACE. Press any "
        "other key to quit this screen. ESCape to Quit. Selected: 6 TEXT. colour 31: red 2, green 3, blue 3."}},
      {"custom game", down(3), [](HeadlessPlatform& p) { p.Right().Down().Left().Up().Up(); },
       {"1 Width 21.", "2 Height 12.", "2 Height 11.", "1 Width 21.", "3 No. of Cats 40."}},
      {"colours", down(5), [](HeadlessPlatform& p) { p.Right().Down().Left(); },
       {"colour 32: red 1, green 0, blue 0", "7 SYMBOL 3,6. colour 5: red 2, green 0, blue 2.",
        "colour 4: red 2, green 0, blue 0"}},
      {"low scores", [](HeadlessPlatform& p) { p.Key('x').Wait(0.5).Down().Down().Down().Down(); },
       [](HeadlessPlatform& p) { p.Enter().Wait(0.5); },
       {"LOW SCORES. EASY GAME: time 9999, no name. MEDIUM GAME: time 9999, no name. HARD GAME: time 9999, no name. "
        "Press the R to reset scores. Press any other key to return to menu. ESCape to Quit."}},
      {"low scores by a click held down", menu,
       [](HeadlessPlatform& p) { p.MoveTo(300, 130).Press().Wait(0.5).Release().Wait(0.5); },
       {"LOW SCORES. EASY GAME: time 9999, no name. MEDIUM GAME: time 9999, no name. HARD GAME: time 9999, no name. "
        "Press the R to reset scores. Press any other key to return to menu. ESCape to Quit."}},
      {"a game begins", menu, [](HeadlessPlatform& p) { p.Enter().Wait(0.5); },
       {"8 by 8 board, 10 cats. CATS = 10 MARKED = 0 Time -1 ESCape to Quit. covered, row 1, column 1."}},
      {"marks and moves", down(0), [](HeadlessPlatform& p) { p.Left().Tab().Tab().Up().Tab().Tab().Tab(); },
       {"covered, row 1, column 8.", "flag, row 1, column 8.", "question mark, row 1, column 8.",
        "covered, row 8, column 8.", "flag, row 8, column 8.", "question mark, row 8, column 8.",
        "covered, row 8, column 8."}},
      {"game status and repeat", down(0), [](HeadlessPlatform& p) { p.Tab().Extended(59).Down().Extended(60); },
       {"flag, row 1, column 1.", "CATS = 10 MARKED = 1 Time 0 ESCape to Quit. flag, row 1, column 1.",
        "covered, row 2, column 1.", "covered, row 2, column 1."}},
      {"the clock, at most every 10 s", down(0), [](HeadlessPlatform& p) { p.Wait(25); },
       {"CATS = 10 MARKED = 0 Time 10 ESCape to Quit.", "CATS = 10 MARKED = 0 Time 20 ESCape to Quit."}},
  };
  for (const ScreenCase& c : cases) {
    SpokenSession run;
    size_t mark = 0;
    if (c.reach) {
      c.reach(run.player);
      run.player.Then([&] { mark = run.speech.said.size(); });
    }
    c.keys(run.player);
    run.player.Then([&] { EXPECT_EQ(HeardAfter(run, mark), c.heard) << c.what; });
    run.player.Esc().Wait(0.5).Esc();
    EXPECT_EQ(run.Play(), 0) << c.what;
  }
}

// The cell (x, y) of the first cat in reading order.
CellPoint FirstCat(const Board& b) {
  for (int y = 1; y <= b.BoardHeight; ++y)
    for (int x = 1; x <= b.BoardWidth; ++x)
      if (b.CellContent[x][y] == CatCode) return {x, y};
  return {};
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether `lines` holds `wanted` in this order, other lines between them.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& line : wanted) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

TEST(SpeechTest, AnEasyGameWonByEarThenTheNameAndTheLowScores) {
  SpokenSession run;
  run.ToMenu();
  run.player.Enter();
  run.PlayToWin([&] {
    // Typed after the win tune: a line refused, then a letter, a mistake
    // taken back, the status.
    run.player.Wait(10).Type("x,y").Enter();
    run.player.Type("Anx").Key(8).Type("n").Extended(59).Enter().Wait(1).Key('x').Wait(0.5);
    run.player.Down().Down().Down().Down().Enter().Wait(0.5).Key('q').Wait(0.5).Esc();
  });
  ASSERT_EQ(run.Play(), 0);
  const int score = run.session->settings.LowScore[0];
  const std::vector<std::string> lines = run.Lines();
  EXPECT_TRUE(InOrder(lines, {"8 by 8 board, 10 cats. CATS = 10 MARKED = 0 Time -1 ESCape to Quit. covered, row 1, "
                              "column 1.",
                              "Won in " + std::to_string(score) + " seconds.",
                              "Congratulations!! You are the low scorer. What is your name, please?", "x.",
                              "comma.", "y.", "Redo from start. What is your name, please?", "A.", "n.",
                              "x.", "deleted x.", "n.", "What is your name, please? Ann"}));
  EXPECT_TRUE(Contains(lines, "LOW SCORES. EASY GAME: time " + std::to_string(score) +
                                  ", name Ann. MEDIUM GAME: time 9999, no name. HARD GAME: time 9999, no name. "
                                  "Press the R to reset scores. Press any other key to return to menu. ESCape to "
                                  "Quit."));
  // The winner's message and the way on, as the window shows them.
  const auto after_name = std::find(lines.begin(), lines.end(), "What is your name, please? Ann");
  ASSERT_NE(after_name, lines.end());
  ASSERT_NE(after_name + 1, lines.end());
  EXPECT_NE(after_name[1].find("Press any key to continue."), std::string::npos) << after_name[1];
  // Each uncovering that opened more than its own button says how many.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(" buttons opened.") != std::string::npos; }));
}

TEST(SpeechTest, ALostGameSaysWhereTheCatWas) {
  SpokenSession run;
  CellPoint cat;
  run.ToMenu();
  run.player.Enter().Wait(0.5).Then([&] { cat = FirstCat(run.session->board); });
  run.StepOnACat([&] {
    run.player.Wait(10).Then([&] {
      const std::vector<std::string> lines = run.Lines();
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[lines.size() - 2],
                "Lost: a cat at row " + std::to_string(cat.y) + ", column " + std::to_string(cat.x) + ".");
      // The loser's message, then the way on, as the window shows them.
      EXPECT_EQ(lines.back().rfind("Press any key to continue."), lines.back().size() - 26) << lines.back();
    });
    run.player.Esc();
  });
  ASSERT_EQ(run.Play(), 0);
}

TEST(SpeechTest, ASavingThatFailsIsSaidAsTheWindowSaysIt) {
  SpokenSession run;
  std::filesystem::remove(run.dir.path() / "kobi4.dat");
  run.player.Key('x').Wait(0.5);
  EXPECT_EQ(run.Play(), 1);
  ASSERT_FALSE(run.Lines().empty());
  EXPECT_EQ(run.Lines().back(), "kobi4.dat: File not found");
  EXPECT_EQ(run.player.errors().back(), "KOBI: kobi4.dat: File not found");
}

// A listener hears an announcement whole only when nothing cuts it short
// before its end; one that waits its turn starts when the one before ends.
std::vector<std::string> HeardWhole(const std::vector<Said>& said, double seconds_per_character) {
  std::vector<std::string> heard;
  double busy_until = 0;
  std::vector<std::pair<double, std::string>> playing;  // end, text
  for (const Said& s : said) {
    if (s.interrupt) {
      std::erase_if(playing, [&](const auto& p) { return p.first > s.at; });
      busy_until = s.at;
    }
    const double start = std::max(s.at, busy_until);
    busy_until = start + seconds_per_character * static_cast<double>(s.text.size());
    playing.push_back({busy_until, s.text});
  }
  for (const auto& p : playing) heard.push_back(p.second);
  return heard;
}

TEST(SpeechTest, MovingOnCutsShortWhatIsStillSaid) {
  SpokenSession run;
  size_t mark = 0;
  run.ToMenu();
  run.player.Enter().Wait(2).Then([&] { mark = run.speech.said.size(); });
  // Seven moves along the top row, one every 50 ms: each cell's name takes
  // longer than that to say.
  for (int i = 0; i < 7; ++i) run.player.Right();
  run.player.Wait(3).Esc();
  ASSERT_EQ(run.Play(), 0);
  std::vector<Said> moves(run.speech.said.begin() + static_cast<long>(mark), run.speech.said.end());
  ASSERT_EQ(moves.size(), 7u);
  for (const Said& s : moves) EXPECT_TRUE(s.interrupt) << s.text;
  EXPECT_EQ(HeardWhole(moves, 0.06), std::vector<std::string>{"covered, row 1, column 8."});
}

// The game's frames and sounds through a whole won game.
struct Watched {
  std::vector<uint64_t> frames;
  std::vector<HeadlessPlatform::Sound> sounds;
  std::string settings;
};

Watched WinAGame(bool speaking) {
  SpokenSession run(speaking);
  run.ToMenu();
  run.player.Enter();
  run.PlayToWin([&] { run.player.Wait(10).Type("Ann").Enter().Wait(1).Key('x').Wait(0.5).Esc(); });
  EXPECT_EQ(run.Play(), 0);
  EXPECT_EQ(run.speech.said.empty(), !speaking);
  return {run.player.frames, run.player.sounds(), run.dir.Bytes("kobi4.dat")};
}

TEST(SpeechTest, WithSpeechTheGameShowsAndSoundsTheSame) {
  const Watched quiet = WinAGame(false), spoken = WinAGame(true);
  EXPECT_GT(quiet.frames.size(), 50u);
  EXPECT_EQ(quiet.frames, spoken.frames);
  ASSERT_EQ(quiet.sounds.size(), spoken.sounds.size());
  for (size_t i = 0; i < quiet.sounds.size(); ++i) {
    EXPECT_EQ(quiet.sounds[i].start, spoken.sounds[i].start) << i;
    EXPECT_EQ(quiet.sounds[i].hz, spoken.sounds[i].hz) << i;
    EXPECT_EQ(quiet.sounds[i].seconds, spoken.sounds[i].seconds) << i;
  }
  EXPECT_EQ(quiet.settings, spoken.settings);
}

// The frames as the player sees them: a frame presented again unchanged
// (the game redraws its cursor in place on a key it does nothing with) is
// no change.
std::vector<uint64_t> Seen(std::vector<uint64_t> frames) {
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

struct IgnoredCase {
  const char* where;
  int key;
};

// The keys the announcer answers mean nothing to the game where they are
// used: the same run with the key pressed and with a pause in its place
// shows the same pictures, plays the same sounds and saves the same file.
TEST(SpeechTest, TheAnnouncersKeysAreIgnoredByTheGameWhereTheyAreUsed) {
  const std::vector<IgnoredCase> cases = {
      {"menu", kStatusKeyInMenu}, {"menu", kRepeatKeyInMenu},       {"game", kStatusKeyInGame},
      {"game", kRepeatKeyInGame}, {"name entry", kStatusKeyInGame}, {"name entry", kRepeatKeyInGame},
  };
  for (const IgnoredCase& c : cases) {
    Watched seen[2];
    for (int pressed = 0; pressed < 2; ++pressed) {
      SpokenSession run(false);
      bool done = false;
      const std::string where = c.where;
      auto key_or_pause = [&run, &c, pressed] {
        if (pressed)
          run.player.Extended(c.key);
        else
          run.player.Wait(0.05);
      };
      run.ToMenu();
      if (where == "menu") {
        run.player.Down();
        key_or_pause();
        run.player.Down().Up().Wait(1).Then([&done] { done = true; }).Esc();
      } else if (where == "game") {
        run.player.Enter().Wait(0.5).Right().Tab();
        key_or_pause();
        run.player.Down().Tab().Wait(1).Then([&done] { done = true; }).Esc();
      } else {
        run.player.Enter();
        run.PlayToWin([&] {
          run.player.Wait(10).Type("A");
          key_or_pause();
          run.player.Type("b").Wait(1).Then([&done] { done = true; }).Enter().Wait(1).Esc();
        });
      }
      EXPECT_EQ(run.Play(), 0);
      EXPECT_TRUE(done) << c.where;
      seen[pressed] = {Seen(run.player.frames), run.player.sounds(), run.dir.Bytes("kobi4.dat")};
    }
    EXPECT_GT(seen[0].frames.size(), 3u);
    EXPECT_EQ(seen[0].frames, seen[1].frames) << c.where << " key " << c.key;
    EXPECT_EQ(seen[0].sounds.size(), seen[1].sounds.size()) << c.where;
    EXPECT_EQ(seen[0].settings, seen[1].settings) << c.where;
  }
}

class SpeechInGameTest : public testing::GameTest {};

// The cheese is read off the screen, as the player would see it.
TEST_F(SpeechInGameTest, CheeseByHandIsSaidWithItsBonus) {
  RecordedSpeech speech(player);
  Announcer announcer(speech);
  StartWith(1, {"..*.....", "..*.....", "***.....", "........", "........", "........", "........", "........"});
  uint64_t seed = 0;
  for (Random r; r.Seed(seed), r.Next() > 0.05;) ++seed;
  session.random.Seed(seed);
  announcer.ScreenBegins(session, Next::Game);
  player.Then([&] { announcer.Settle(player.Clock()); });
  player.Space().Then([&] {
    announcer.KeyTaken(" ");
    announcer.Settle(player.Clock());
  });
  player.Right().Then([&] {
    announcer.KeyTaken(std::string("\0M", 2));
    announcer.Settle(player.Clock());
  });
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
  ASSERT_EQ(speech.said.size(), 3u);
  EXPECT_EQ(speech.said[1].text, "cheese, row 1, column 1. 4 buttons opened. Cheese: five seconds off the clock.");
  EXPECT_EQ(speech.said[2].text, "2, row 1, column 2.");
}

}  // namespace
}  // namespace kobi
