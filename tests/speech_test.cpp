// The announcements for a player who cannot see the screen, heard through
// whole runs of the scripted player: each screen, each key, a won and a
// lost game, and the rule that moving on cuts short what is still said.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
    for (int i = 0; i < kPageBytes; ++i) mix(frame.pixels[i]);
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
    // The session lives only as long as the run: what the checks read after
    // it is kept as it was at the exit.
    hooks.screen_observers.push_back([this](Session& s, Next next) {
      if (next != Next::Exit) return;
      board_at_exit = s.board;
      settings_at_exit = s.settings;
    });
    SpokenRun spoken(player, speaking_ ? &speech : nullptr, hooks);
    const int status = RunGame(spoken.platform(), dir.path(), hooks);
    session = nullptr;
    return status;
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
  // `before_last` runs just before the key that wins.
  void PlayToWin(std::function<void()> then, std::function<void()> before_last = nullptr) {
    player.Wait(0.5).Then([this, then, before_last] {
      const Board& b = session->board;
      if (WinTest(b)) return then();
      const int left = b.BoardWidth * b.BoardHeight - b.CatCount - b.UncoveredCount;
      for (int y = 1; y <= b.BoardHeight; ++y)
        for (int x = 1; x <= b.BoardWidth; ++x)
          if (b.CellState[x][y] == Covered && b.CellContent[x][y] != CatCode) {
            Steer(x, y);
            if (left == 1 && before_last) player.Then(before_last);
            player.Space();
            PlayToWin(then, before_last);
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
  Session* session = nullptr;  // while the run lasts
  Board board_at_exit;
  SettingsRecord settings_at_exit;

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

// The main menu read as a list, one row a line.
std::string MenuList(const char* sound = "ON") {
  return std::string("Let's Play KOBI!!\nWhat is your pleasure?\nEasy Game ( 8 x 8 ).\nIntermediate Game ( 16 x 16 ).\n"
                     "Hard Game ( 32 x 16 ).\nCustomized Game.\nShow Low Scores.\nChange Colors.\nSOUND is ") +
         sound + ".\nESCape = QUIT.\nUse the UP/DOWN keys to select your choice.\nPress any other key when you are ready.";
}

const char* const kLowScores =
    "LOW SCORES.\nEASY GAME: time 9999, no name.\nMEDIUM GAME: time 9999, no name.\nHARD GAME: time 9999, no name.\n"
    "Press the R to reset scores.\nPress any other key to return to menu.\nESCape to Quit.";

// Each screen with the keys that matter there: what appears is said with
// its selection and place first, then the whole screen as a list (the menu
// the first time only); a move says the new selection alone; nothing is
// said unasked.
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
       {"Easy Game ( 8 x 8 ), 1 of 8.\n" + MenuList()}},
      {"menu items", menu, [](HeadlessPlatform& p) { p.Down().Up().Up().Key('H'); },
       {"Intermediate Game ( 16 x 16 ), 2 of 8.", "Easy Game ( 8 x 8 ), 1 of 8.", "ESCape = QUIT, 8 of 8.",
        "SOUND is ON, 7 of 8."}},
      {"menu whole screen and repeat", menu, [](HeadlessPlatform& p) { p.Down().Left().Down().Right(); },
       {"Intermediate Game ( 16 x 16 ), 2 of 8.", "Intermediate Game ( 16 x 16 ), 2 of 8.\n" + MenuList(),
        "Hard Game ( 32 x 16 ), 3 of 8.", "Hard Game ( 32 x 16 ), 3 of 8."}},
      {"sound switch", menu, [](HeadlessPlatform& p) { p.Up().Up().Enter().Left(); },
       {"ESCape = QUIT, 8 of 8.", "SOUND is ON, 7 of 8.", "SOUND is OFF, 7 of 8.",
        "SOUND is OFF, 7 of 8.\n" + MenuList("OFF")}},
      {"custom game appears", menu, [](HeadlessPlatform& p) { p.Down().Down().Down().Enter().Wait(0.5); },
       {"Intermediate Game ( 16 x 16 ), 2 of 8.", "Hard Game ( 32 x 16 ), 3 of 8.", "Customized Game, 4 of 8.",
        "1 Width 20, 1 of 3.\n"
        "Use UP/DOWN to select parameter.\nUse LEFT/RIGHT to change value.\n1 Width 20.\n2 Height 12.\n"
        "3 No. of Cats 40.\nPress any other key or click the mouse when you are ready.\nESCape to quit."}},
      {"colours appear", down(4), [](HeadlessPlatform& p) { p.Key('x').Wait(0.5).Down().Enter().Wait(0.5); },
       {"Show Low Scores, 5 of 8.", "Change Colors, 6 of 8.",
        "6 TEXT, colour 31: red 2, green 3, blue 3, 7 of 15.\n"
        "Use UP/DOWN to select palette.\nUse LEFT/RIGHT to change color.\n"
        "0 BACKGROUND, colour 8: red 0, green 0, blue 1.\n1 BUTTON, colour 55: red 3, green 3, blue 2.\n"
        "2 BUTTON BORDER, colour 56: red 1, green 1, blue 1.\n3 SYMBOL 1,4,7, colour 1: red 0, green 0, blue 2.\n"
        "4 SYMBOL 2,5,8, colour 20: red 2, green 1, blue 0.\n5 SYMBOL ? X, colour 36: red 3, green 0, blue 0.\n"
        "6 TEXT, colour 31: red 2, green 3, blue 3.\n7 SYMBOL 3,6, colour 5: red 2, green 0, blue 2.\n"
        "8 CURSOR, colour 62: red 3, green 3, blue 1.\n9 HILITE BUTTON, colour 46: red 3, green 2, blue 1.\n"
        "A HILITE BUTTON BORDER, colour 20: red 2, green 1, blue 0.\nB CHEESE BORDER, colour 0: red 0, green 0, "
        "blue 0.\nC CHEESE, colour 14: red 2, green 2, blue 1.\nD FLAG, colour 4: red 2, green 0, blue 0.\n"
        "E CAT FACE, colour 8: red 0, green 0, blue 1.\nMouse is not available for this menu.\n"
        "Press any other key to quit this screen.\nESCape to Quit."}},
      {"custom game", down(3), [](HeadlessPlatform& p) { p.Right().Down().Left().Up().Up(); },
       {"1 Width 21.", "2 Height 12, 2 of 3.", "2 Height 11.", "1 Width 21, 1 of 3.", "3 No. of Cats 40, 3 of 3."}},
      {"colours", down(5), [](HeadlessPlatform& p) { p.Right().Down().Left(); },
       {"colour 32: red 1, green 0, blue 0.", "7 SYMBOL 3,6, colour 5: red 2, green 0, blue 2, 8 of 15.",
        "colour 4: red 2, green 0, blue 0."}},
      {"low scores", [](HeadlessPlatform& p) { p.Key('x').Wait(0.5).Down().Down().Down().Down(); },
       [](HeadlessPlatform& p) { p.Enter().Wait(0.5); }, {kLowScores}},
      {"low scores by a click held down", menu,
       [](HeadlessPlatform& p) { p.MoveTo(300, 130).Press().Wait(0.5).Release().Wait(0.5); }, {kLowScores}},
      {"a game begins", menu, [](HeadlessPlatform& p) { p.Enter().Wait(0.5); },
       {"8 by 8 board, 10 cats. covered, row 1, column 1."}},
      {"marks and moves", down(0), [](HeadlessPlatform& p) { p.Left().Tab().Tab().Up().Tab().Tab().Tab(); },
       {"covered, row 1, column 8.", "flag, row 1, column 8.", "question mark, row 1, column 8.",
        "covered, row 8, column 8.", "flag, row 8, column 8.", "question mark, row 8, column 8.",
        "covered, row 8, column 8."}},
      {"game status, time and repeat", down(0),
       [](HeadlessPlatform& p) { p.Tab().Wait(2).Extended(59).Down().Extended(60).Extended(61); },
       {"flag, row 1, column 1.", "10 cats, 1 marked, 9 left, time 2. flag, row 1, column 1.",
        "covered, row 2, column 1.", "Time 2.", "Time 2."}},
      {"nothing while the player thinks", down(0), [](HeadlessPlatform& p) { p.Wait(25); }, {}},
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
  const int score = run.settings_at_exit.LowScore[0];
  const std::vector<std::string> lines = run.Lines();
  EXPECT_TRUE(InOrder(lines, {"8 by 8 board, 10 cats. covered, row 1, column 1.",
                              "Won in " + std::to_string(score) + " seconds.",
                              "Congratulations!! You are the low scorer. What is your name, please?", "x.",
                              "comma.", "y.", "Redo from start. What is your name, please?", "A.", "n.",
                              "x.", "deleted x.", "n.", "What is your name, please? Ann"}));
  EXPECT_TRUE(Contains(lines, "LOW SCORES.\nEASY GAME: time " + std::to_string(score) +
                                  ", name Ann.\nMEDIUM GAME: time 9999, no name.\nHARD GAME: time 9999, no name.\n"
                                  "Press the R to reset scores.\nPress any other key to return to menu.\nESCape to "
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

// How the ends are heard: each said while its tune plays, at once after
// the key that ends the game, and the time a win gives said right.
struct EndCase {
  const char* what;
  std::function<void(SpokenSession&, std::function<void()>)> play;  // up to the last key, which `last` precedes
  std::function<std::string(const Board&)> heard;                    // the end's line, from the board after
};

TEST(SpeechTest, TheEndsAreSaidAtOnceWhileTheirTunesPlay) {
  // The last cat but one flagged, or every safe button but one uncovered:
  // the last key then ends the game.
  auto flag_all_but_one = [](SpokenSession& run, std::function<void()> last) {
    run.player.Wait(1.5).Then([&run, last] {
      const Board& b = run.session->board;
      std::vector<CellPoint> cats;
      for (int y = 1; y <= b.BoardHeight; ++y)
        for (int x = 1; x <= b.BoardWidth; ++x)
          if (b.CellContent[x][y] == CatCode) cats.push_back({x, y});
      for (size_t i = 0; i < cats.size(); ++i) {
        // Steering reads the cursor when the keys are due: go from the last cat.
        const CellPoint from = i == 0 ? CellPoint{b.CursorX, b.CursorY} : cats[i - 1];
        for (int x = from.x; x < cats[i].x; ++x) run.player.Right();
        for (int x = from.x; x > cats[i].x; --x) run.player.Left();
        for (int y = from.y; y < cats[i].y; ++y) run.player.Down();
        for (int y = from.y; y > cats[i].y; --y) run.player.Up();
        if (i + 1 == cats.size()) run.player.Then(last);
        run.player.Tab();
      }
    });
  };
  auto uncover_all = [](SpokenSession& run, std::function<void()> last) { run.PlayToWin([] {}, last); };
  auto step_on_a_cat = [](SpokenSession& run, std::function<void()> last) {
    run.player.Wait(1.5).Then([&run, last] {
      const CellPoint cat = FirstCat(run.session->board);
      run.Steer(cat.x, cat.y);
      run.player.Then(last).Space();
    });
  };
  auto won = [](const Board& b) { return "Won in " + std::to_string(b.StartTime) + " seconds."; };
  auto lost = [](const Board& b) {
    const CellPoint cat{b.CursorX, b.CursorY};
    return "Lost: a cat at row " + std::to_string(cat.y) + ", column " + std::to_string(cat.x) + ".";
  };
  const std::vector<EndCase> cases = {
      {"won by the last flag", flag_all_but_one, won},
      {"won by the last button uncovered", uncover_all, won},
      {"lost", step_on_a_cat, lost},
  };
  for (const EndCase& c : cases) {
    SpokenSession run;
    run.ToMenu();
    run.player.Enter();
    double last_key_at = -1;
    size_t said_before = 0;
    c.play(run, [&] {
      last_key_at = run.player.Clock();
      said_before = run.speech.said.size();
      run.player.Wait(15).Esc().Wait(1).Esc();  // after the last key, queued already
    });
    EXPECT_EQ(run.Play(), 0) << c.what;
    ASSERT_GE(last_key_at, 0) << c.what;
    ASSERT_GT(run.speech.said.size(), said_before) << c.what;
    const std::string heard = c.heard(run.board_at_exit);
    const auto end = std::find_if(run.speech.said.begin() + static_cast<long>(said_before), run.speech.said.end(),
                                  [&](const Said& s) { return s.text == heard; });
    ASSERT_NE(end, run.speech.said.end()) << c.what << ": " << heard;
    // At once: the uncovering's click (three ticks, 0.17 s) may come first;
    // the tunes last seconds.
    EXPECT_LT(end->at - last_key_at, 0.3) << c.what;
  }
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
      {"menu", kWholeScreenKeyInMenu},  {"menu", kRepeatKeyInMenu},      {"game", kStatusKeyInGame},
      {"game", kTimeKeyInGame},         {"game", kRepeatKeyInGame},      {"name entry", kStatusKeyInGame},
      {"name entry", kTimeKeyInGame},   {"name entry", kRepeatKeyInGame},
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

// A reader that has fallen behind (here a pipe that is full) never holds up
// the announcements: they wait on the text output's own thread, and one that
// interrupts drops those not yet written, as a voice cuts them short.
TEST(SpeechTest, TextForAReaderThatFallsBehindKeepsTheNewestAnnouncement) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  ::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  std::string heard;
  {
    TextSpeech text(pipe_ends[1]);
    text.Say(std::string(20000, 'x'), false);  // more than the pipe holds: the writer waits
    text.Say("stale", false);
    text.Say("fresh", true);
    char buffer[4096];
    while (heard.find("fresh\n") == std::string::npos) {
      const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
      ASSERT_GT(got, 0);
      heard.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(pipe_ends[1]);
  ::close(pipe_ends[0]);
  EXPECT_EQ(heard.find("stale"), std::string::npos);
  EXPECT_EQ(heard.substr(heard.size() - 6), "fresh\n");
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
  player.Then([&] { announcer.Settle(); });
  player.Space().Then([&] {
    announcer.KeyTaken(" ");
    announcer.Settle();
  });
  player.Right().Then([&] {
    announcer.KeyTaken(std::string("\0M", 2));
    announcer.Settle();
  });
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
  ASSERT_EQ(speech.said.size(), 3u);
  EXPECT_EQ(speech.said[1].text, "cheese, row 1, column 1. 4 buttons opened. Cheese: five seconds off the clock.");
  EXPECT_EQ(speech.said[2].text, "2, row 1, column 2.");
}

}  // namespace
}  // namespace kobi
