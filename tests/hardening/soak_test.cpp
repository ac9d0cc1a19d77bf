// Seeded random sessions of play, from the title to the exit: a player who
// presses whatever comes to hand, clicks and drags on and off the board
// with any buttons, waits, and closes the window at odd moments. After every
// action the running game's board must still add up, and every session must
// end through SaveAndExit with a settings file that reads back. Built with
// the address and undefined-behaviour sanitizers, the same run shows that
// nothing reaches outside the arrays, the stack or the pages.
//
// The environment sets the size of the run:
//   KOBI_SOAK_SESSIONS   how many sessions (120 unless told)
//   KOBI_SOAK_SECONDS    start no session after this many seconds (no bound unless told)
//   KOBI_SOAK_SEED       the seed of the first session; session n has seed + n
//   KOBI_SOAK_SEED_FILE  gets the seed of the session running, so that a
//                        sanitizer's report, which ends the process, can be replayed
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "devices/machine.h"
#include "display/display.h"
#include "display/sprites.h"
#include "menus/title.h"
#include "game/game.h"
#include "game/session.h"
#include "program/program.h"
#include "menus/menus.h"
#include "headless/headless_platform.h"
#include "settings/settings_file.h"
#include "tests/hardening/hardening_support.h"

namespace kobi {
namespace {

using namespace kobi::hardening;

// Scan codes and characters the screens act on.
constexpr int kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
constexpr int kEsc = 27, kTab = 9, kEnter = 13, kBackspace = 8, kSpace = 32;

enum class Phase { Title, Menu, Setup, Play, Lost, Won, CustomGame, LowScores, Colours, Saving, Count };

bool GameOnScreen(Phase phase) { return phase == Phase::Play || phase == Phase::Lost || phase == Phase::Won; }

// What the soak's own loop lets the player and the checks see of its session.
struct Watch {
  void Enter(Phase entered) {
    phase = entered;
    ++visits[static_cast<int>(entered)];
  }

  Phase phase = Phase::Title;
  const Session* session = nullptr;
  SettingsRecord saved;  // what SaveAndExit was given
  Board set_up;          // the board as StartGame left it
  std::array<long, static_cast<int>(Phase::Count)> visits{};
};

// One screen, as RunGame runs it; a game goes step by step as PlayGame
// takes it, so that the checks know when its board has been set up.
Next RunScreen(Session& s, Next screen, Watch& watch) {
  switch (screen) {
    case Next::Menu:
      watch.Enter(Phase::Menu);
      return MainMenu(s);
    case Next::Game:
      watch.Enter(Phase::Setup);
      StartGame(s);
      watch.set_up = s.board;
      watch.Enter(Phase::Play);
      switch (PlayLoop(s)) {
        case GameOutcome::Lost:
          watch.Enter(Phase::Lost);
          return LoseGame(s);
        case GameOutcome::Won:
          watch.Enter(Phase::Won);
          return WinGame(s);
        case GameOutcome::Abandoned:
          break;
      }
      return Next::Exit;
    case Next::CustomGame:
      watch.Enter(Phase::CustomGame);
      return EditCustomGame(s);
    case Next::LowScores:
      watch.Enter(Phase::LowScores);
      return ShowLowScores(s);
    case Next::Colours:
      watch.Enter(Phase::Colours);
      return EditColours(s);
    case Next::Exit:
      break;
  }
  return Next::Exit;
}

// The whole run as RunGame makes it, with the session in view.
int RunWatched(Platform& platform, const fs::path& dir, Watch& watch) {
  Display display;
  Machine machine(platform, display);
  Session session(machine, dir);
  watch.Enter(Phase::Title);
  if (auto status = StartUp(session)) return *status;
  watch.session = &session;
  try {
    for (Next next = Next::Menu; next != Next::Exit;) next = RunScreen(session, next, watch);
  } catch (const QuitRequest&) {
  }
  watch.Enter(Phase::Saving);
  watch.saved = session.settings;
  const int status = SaveAndExit(session);
  watch.session = nullptr;
  return status;
}

// What is wrong with the board of a game on the screen; "" when nothing is.
// Cells outside the board must stay as the set-up left them.
std::string BoardFault(const Board& b, const Board& set_up) {
  std::ostringstream fault;
  if (b.BoardWidth < 1 || b.BoardWidth > kMaxBoardWidth || b.BoardHeight < 1 ||
      b.BoardHeight > kMaxBoardHeight) {
    fault << "a board of " << b.BoardWidth << " x " << b.BoardHeight;
    return fault.str();
  }
  int flags = 0, right_flags = 0, open = 0, cats = 0;
  for (int x = 1; x <= b.BoardWidth; ++x)
    for (int y = 1; y <= b.BoardHeight; ++y) {
      const int state = b.CellState[x][y], content = b.CellContent[x][y];
      if (state != Covered && state != Flag && state != Query && state != Open) {
        fault << "cell (" << x << ", " << y << ") in state " << state;
        return fault.str();
      }
      const bool cat = content == CatCode;
      cats += cat;
      flags += state == Flag;
      right_flags += state == Flag && cat;
      open += state == Open;
      if (cat) continue;
      int around = 0;
      for (int i = std::max(1, x - 1); i <= std::min<int>(b.BoardWidth, x + 1); ++i)
        for (int j = std::max(1, y - 1); j <= std::min<int>(b.BoardHeight, y + 1); ++j)
          around += b.CellContent[i][j] == CatCode;
      if (content != around + 1) {
        fault << "cell (" << x << ", " << y << ") holds " << content << " with " << around << " cats around";
        return fault.str();
      }
    }
  for (int x = 0; x <= kMaxBoardWidth; ++x)
    for (int y = 0; y <= kMaxBoardHeight; ++y) {
      if (x >= 1 && x <= b.BoardWidth && y >= 1 && y <= b.BoardHeight) continue;
      if (b.CellState[x][y] != set_up.CellState[x][y] || b.CellContent[x][y] != set_up.CellContent[x][y]) {
        fault << "cell (" << x << ", " << y << ") outside the board changed";
        return fault.str();
      }
    }
  auto differ = [&](const char* name, int counter, int cells) {
    if (counter != cells) fault << name << " is " << counter << " but the cells say " << cells << "; ";
  };
  differ("MarkCount", b.MarkCount, flags);
  differ("CorrectMarkCount", b.CorrectMarkCount, right_flags);
  differ("UncoveredCount", b.UncoveredCount, open);
  differ("CatCount", b.CatCount, cats);
  if (b.CursorX < 1 || b.CursorX > b.BoardWidth || b.CursorY < 1 || b.CursorY > b.BoardHeight)
    fault << "the cursor is at (" << b.CursorX << ", " << b.CursorY << ")";
  return fault.str();
}

uint64_t Scramble(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

class Dice {
 public:
  explicit Dice(uint64_t seed) : engine_(Scramble(seed)) {}
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  double Real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }
  bool Chance(double p) { return Real(0, 1) < p; }
  template <class T>
  T Pick(std::initializer_list<T> choices) {
    return choices.begin()[Between(0, static_cast<int>(choices.size()) - 1)];
  }
  template <class T>
  const T& Pick(const std::vector<T>& choices) {
    return choices[Between(0, static_cast<int>(choices.size()) - 1)];
  }

 private:
  std::mt19937_64 engine_;
};

// Characters a player might put in a name: blanks, quotation marks and
// commas among them, and bytes beyond ASCII.
int NameCharacter(Dice& dice) {
  if (dice.Chance(0.3)) return dice.Pick({' ', '"', ',', '\'', '.', '-'});
  if (dice.Chance(0.1)) return dice.Between(128, 255);
  return dice.Pick({'a', 'e', 'K', 'o', 'b', 'I', 'Z', '7'});
}

std::string RandomName(Dice& dice) {
  std::string name;
  const int length = dice.Chance(0.2) ? 0 : dice.Between(1, 14);
  for (int i = 0; i < length; ++i) name.push_back(static_cast<char>(NameCharacter(dice)));
  return name;
}

// Everything about a session that its seed decides before it starts.
struct Plan {
  uint64_t seed = 0;
  HeadlessPlatform::Options options;
  std::optional<SettingsRecord> start;  // nothing: the shipped file
  int actions = 0;
  bool aims = false;          // plays towards a win when it can see the board
  bool quits_at_end = false;  // else waits until the player's patience closes the window
};

Plan MakePlan(uint64_t seed) {
  Dice dice(seed);
  Plan plan;
  plan.seed = seed;
  plan.options.has_mouse = dice.Chance(0.85);
  plan.options.start_clock = dice.Chance(0.1) ? dice.Real(86390, 86400) : dice.Real(0, 86400);
  plan.options.step = dice.Pick({0.002, 0.02, 0.05, 0.15, 0.6});
  if (dice.Chance(0.7)) {
    SettingsRecord s;
    for (int16_t& score : s.LowScore)
      score = static_cast<int16_t>(dice.Pick(
          {int{kNoScore}, dice.Between(0, 999), dice.Between(-20, -1), int{INT16_MAX}, int{INT16_MIN}}));
    for (std::string& name : s.LowName) name = RandomName(dice);
    s.Custom.width = static_cast<int16_t>(dice.Between(1, kMaxBoardWidth));
    s.Custom.height = static_cast<int16_t>(dice.Between(1, kMaxBoardHeight));
    s.Custom.cats = static_cast<int16_t>(
        dice.Chance(0.1) ? dice.Between(1, INT16_MAX) : dice.Between(1, s.Custom.width * s.Custom.height));
    for (int16_t& colour : s.PaletteTable) colour = static_cast<int16_t>(dice.Between(0, 63));
    s.SoundOn = static_cast<int16_t>(dice.Between(0, 1));
    plan.start = s;
  }
  const int kind = dice.Between(0, 99);
  plan.actions = kind < 25 ? dice.Between(0, 15) : kind < 85 ? dice.Between(16, 250) : dice.Between(251, 800);
  plan.aims = dice.Chance(0.5);
  plan.quits_at_end = dice.Chance(0.5);
  return plan;
}

struct Geometry {
  int width = 0;
  int height = 0;
};

// Writes the player's next action into the script once the one before it has
// been carried out, and after each runs `after_each`. A player with sight of
// the session aims at the running board and types names after a win; a
// blind one draws from the same mix everywhere.
class RandomPlayer {
 public:
  RandomPlayer(const Plan& plan, HeadlessPlatform& platform, const Watch* sight,
               std::function<void()> after_each)
      : plan_(plan),
        platform_(platform),
        sight_(sight),
        after_each_(std::move(after_each)),
        dice_(Scramble(plan.seed) + 1),
        left_(plan.actions) {
    const Difficulty custom = plan.start ? plan.start->Custom : Difficulty{20, 12, 40};
    for (const Difficulty& row : kFixedDifficulties) boards_.push_back({row.width, row.height});
    boards_.push_back({custom.width, custom.height});
  }

  void Start() { Next(); }
  long actions() const { return actions_; }

 private:
  void Next() {
    if (left_ <= 0) {
      if (plan_.quits_at_end) Quit();
      return;
    }
    --left_;
    Act();
    platform_.Then([this] {
      after_each_();
      Next();
    });
  }

  Phase Seen() const { return sight_ ? sight_->phase : Phase::Title; }
  const Board* SeenBoard() const {
    return sight_ && sight_->session && GameOnScreen(sight_->phase) ? &sight_->session->board : nullptr;
  }

  void Act() {
    if (plan_.aims && Seen() == Phase::Play && dice_.Chance(0.7) && Aim()) return;
    if (sight_ && Seen() == Phase::Won && dice_.Chance(0.7)) return TypeForName();
    if (sight_ && Seen() == Phase::Menu && dice_.Chance(0.3)) return ChooseMenuItem();
    const int roll = dice_.Between(0, 999);
    if (roll < 4) {
      Quit();
      left_ = 0;
    } else if (roll < 10) {
      Key(kEsc);
    } else if (roll < 600) {
      RandomKey();
    } else if (roll < 650) {
      for (int n = dice_.Between(2, 8); n > 0; --n) RandomKey();
    } else if (roll < 730) {
      MoveToRandomPoint();
    } else if (roll < 850) {
      MoveToRandomPoint();
      Press(RandomButtons());
      Release();
    } else if (roll < 900) {
      Press(RandomButtons());
      for (int n = dice_.Between(1, 6); n > 0; --n) MoveToRandomPoint();
      Release();
    } else if (roll < 930) {
      Press(RandomButtons());
    } else if (roll < 950) {
      Release();
    } else {
      const int kind = dice_.Between(0, 99);
      Wait(kind < 70 ? dice_.Real(0, 1.5) : kind < 95 ? dice_.Real(1.5, 8) : dice_.Real(8, 65));
    }
  }

  // Every key the screens act on, and some they do not.
  void RandomKey() {
    const int kind = dice_.Between(0, 99);
    if (kind < 20) return Extended(dice_.Pick({kScanUp, kScanDown, kScanLeft, kScanRight}));
    if (kind < 26) return Key(dice_.Pick({'H', 'P', 'K', 'M'}));  // the arrows' codes as letters
    if (kind < 36) return Key(kTab);
    if (kind < 48) return Key(kSpace);
    if (kind < 53) return Key(kEnter);
    if (kind < 58) return Key(dice_.Pick({'r', 'R'}));
    if (kind < 70) return Key(dice_.Pick({'a', 'q', 'x', 'Z', 'y', 'n', '1', '8', '0'}));
    if (kind < 74) return Extended(dice_.Pick({59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134}));
    if (kind < 77)
      return Extended(dice_.Chance(0.5) ? dice_.Pick({71, 73, 79, 81, 82, 83, 1, 0}) : dice_.Between(0, 255));
    if (kind < 81) return Key(kBackspace);
    if (kind < 87) return Key(dice_.Pick({'"', ',', ' '}));
    if (kind < 93) {
      const int code = dice_.Between(1, 255);
      return Key(code == kEsc ? kSpace : code);
    }
    if (kind < 95) return Key(0);  // a lone zero byte
    return Key(kSpace);
  }

  // Up or Down to an item (the quit item less often), then a key that starts it.
  void ChooseMenuItem() {
    const int target = dice_.Pick({1, 2, 3, 4, 4, 5, 5, 6, 6, 7, 8});
    const int downs = (target - sight_->session->MenuChoice + 8) % 8;
    if (dice_.Chance(0.5)) {
      for (int n = 0; n < downs; ++n) Extended(kScanDown);
    } else {
      for (int n = 0; n < (8 - downs) % 8; ++n) Extended(kScanUp);
    }
    Key(dice_.Pick({kSpace, kEnter, int{'x'}}));
  }

  void TypeForName() {
    const int kind = dice_.Between(0, 99);
    if (kind < 15) return Key(kEnter);
    if (kind < 23) return Key(kBackspace);
    Key(NameCharacter(dice_));
  }

  int RandomButtons() {
    const int kind = dice_.Between(0, 9);
    return kind < 5 ? 1 : kind < 8 ? 2 : dice_.Between(1, 7);
  }

  // On a board (the running one, or one of the difficulty table's), on the
  // menu's items, on the low scores' R, or anywhere, off the screen too.
  void MoveToRandomPoint() {
    const int kind = dice_.Between(0, 99);
    if (kind < 55) {
      Geometry size;
      if (const Board* board = SeenBoard()) {
        size = {board->BoardWidth, board->BoardHeight};
      } else {
        size = dice_.Pick(boards_);
      }
      Board board;
      board.SetSize(std::clamp(size.width, 1, kMaxBoardWidth), std::clamp(size.height, 1, kMaxBoardHeight));
      const PixelPoint at =
          board.CellToPixel(dice_.Between(0, board.BoardWidth + 1), dice_.Between(0, board.BoardHeight + 1));
      return MoveTo(at.x + dice_.Between(-1, 16), at.y + dice_.Between(-1, 16));
    }
    if (kind < 70) return MoveTo(dice_.Between(214, 466), dice_.Between(64, 186));
    if (kind < 75) return MoveTo(dice_.Between(164, 196), dice_.Between(159, 191));
    MoveTo(dice_.Between(-30, kScreenWidth + 30), dice_.Between(-30, kScreenHeight + 30));
  }

  // A step towards a win: a cell without a cat that is still covered is
  // uncovered, or one that carries a mark has it cycled on.
  bool Aim() {
    const Board& b = *SeenBoard();
    std::vector<CellPoint> covered, marked;
    for (int x = 1; x <= b.BoardWidth; ++x)
      for (int y = 1; y <= b.BoardHeight; ++y) {
        if (b.CellContent[x][y] == CatCode) continue;
        if (b.CellState[x][y] == Covered) covered.push_back({x, y});
        if (b.CellState[x][y] == Flag || b.CellState[x][y] == Query) marked.push_back({x, y});
      }
    if (covered.empty() && marked.empty()) return false;
    const bool unmark = covered.empty() || (!marked.empty() && dice_.Chance(0.3));
    const CellPoint target = unmark ? dice_.Pick(marked) : dice_.Pick(covered);
    if (plan_.options.has_mouse && dice_.Chance(0.6)) {
      const PixelPoint at = b.CellToPixel(target.x, target.y);
      MoveTo(at.x + dice_.Between(0, 15), at.y + dice_.Between(0, 15));
      Press(unmark ? 2 : 1);
      Release();
      return true;
    }
    for (int dx = target.x - b.CursorX; dx != 0; dx += dx > 0 ? -1 : 1)
      Extended(dx > 0 ? kScanRight : kScanLeft);
    for (int dy = target.y - b.CursorY; dy != 0; dy += dy > 0 ? -1 : 1)
      Extended(dy > 0 ? kScanDown : kScanUp);
    Key(unmark ? kTab : kSpace);
    return true;
  }

  void Key(int code) { Count(), platform_.Key(code); }
  void Extended(int code) { Count(), platform_.Extended(code); }
  void MoveTo(int x, int y) { Count(), platform_.MoveTo(x, y); }
  void Press(int buttons) { Count(), platform_.Press(buttons); }
  void Release() { Count(), platform_.Release(); }
  void Wait(double seconds) { Count(), platform_.Wait(seconds); }
  void Quit() { Count(), platform_.Quit(); }
  void Count() { ++actions_; }

  const Plan& plan_;
  HeadlessPlatform& platform_;
  const Watch* sight_;
  std::function<void()> after_each_;
  Dice dice_;
  int left_;
  long actions_ = 0;
  std::vector<Geometry> boards_;
};

struct Totals {
  long Visits(Phase phase) const { return visits[static_cast<int>(phase)]; }

  long sessions = 0;
  long through_run_game = 0;
  long actions = 0;
  long board_checks = 0;
  long saves = 0;
  std::array<long, static_cast<int>(Phase::Count)> visits{};  // by the soak's own loop
};

struct Result {
  int status = -1;
  std::vector<std::string> errors;
  std::string file_after;
  bool saved = false;  // a new settings file was put in place
  int presents = 0;
  size_t sounds = 0;
  long actions = 0;
};

// How a name the game saved may come back: whole, without its leading
// blanks, or (a quoted one) with its quotation marks turned to apostrophes.
bool NameCameBack(const std::string& saved, const std::string& loaded) {
  if (loaded == saved) return true;
  const size_t first = saved.find_first_not_of(' ');
  if (loaded == (first == std::string::npos ? "" : saved.substr(first))) return true;
  std::string quoted = saved;
  std::replace(quoted.begin(), quoted.end(), '"', '\'');
  return loaded == quoted;
}

void ExpectReadBack(const SettingsRecord& saved, const fs::path& file) {
  SettingsRecord loaded;
  ASSERT_EQ(LoadSettings(loaded, file), std::nullopt) << ReadBytes(file);
  EXPECT_EQ(loaded.LowScore, saved.LowScore);
  EXPECT_EQ(loaded.Custom.width, saved.Custom.width);
  EXPECT_EQ(loaded.Custom.height, saved.Custom.height);
  EXPECT_EQ(loaded.Custom.cats, saved.Custom.cats);
  for (int entry = 0; entry <= 10; ++entry)
    EXPECT_EQ(loaded.PaletteTable[entry], saved.PaletteTable[entry]) << entry;
  EXPECT_EQ(loaded.SoundOn, saved.SoundOn);
  for (int n = 0; n < 3; ++n)
    EXPECT_TRUE(NameCameBack(saved.LowName[n], loaded.LowName[n]))
        << "saved \"" << saved.LowName[n] << "\", read \"" << loaded.LowName[n] << "\"";
}

// Runs one session in `dir`, through RunGame or the soak's own loop, with a
// player who sees the session or plays blind.
Result RunSession(const Plan& plan, const fs::path& dir, bool through_run_game, bool sighted,
                  Totals& totals) {
  const fs::path file = dir / kSettingsFileName;
  if (plan.start) {
    EXPECT_EQ(SaveSettings(*plan.start, file), std::nullopt);
  } else {
    WriteBytes(file, ShippedSettingsBytes());
  }
  const std::string before = ReadBytes(file);
  const ino_t before_identity = FileIdentity(file);

  HeadlessPlatform platform(plan.options);
  Watch watch;
  std::string fault;
  RandomPlayer* player_seen = nullptr;
  auto check = [&] {
    if (!fault.empty() || watch.session == nullptr || !GameOnScreen(watch.phase)) return;
    ++totals.board_checks;
    fault = BoardFault(watch.session->board, watch.set_up);
    if (!fault.empty()) fault += " (after action " + std::to_string(player_seen->actions()) + ")";
  };
  RandomPlayer player(plan, platform, sighted ? &watch : nullptr, check);
  player_seen = &player;
  player.Start();

  Result result;
  result.status = through_run_game ? RunGame(platform, dir) : RunWatched(platform, dir, watch);
  result.errors = platform.errors();
  result.file_after = ReadBytes(file);
  // A best time saves at once too, and the save at the end may reuse the
  // freed inode: its bytes tell then.
  result.saved = FileIdentity(file) != before_identity || result.file_after != before;
  result.presents = platform.presents();
  result.sounds = platform.sounds().size();
  result.actions = player.actions();

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  EXPECT_EQ(fault, "");
  if (result.saved) {
    if (through_run_game) {
      SettingsRecord loaded;
      EXPECT_EQ(LoadSettings(loaded, file), std::nullopt) << result.file_after;
    } else {
      EXPECT_EQ(watch.phase, Phase::Saving);
      ExpectReadBack(watch.saved, file);
    }
  } else {
    // Only a window closed on the title leaves without saving: the
    // settings were never read.
    EXPECT_EQ(result.file_after, before);
    if (!through_run_game) {
      EXPECT_EQ(watch.phase, Phase::Title);
    }
  }

  ++totals.sessions;
  totals.through_run_game += through_run_game;
  totals.actions += result.actions;
  for (size_t phase = 0; phase < watch.visits.size(); ++phase) totals.visits[phase] += watch.visits[phase];
  totals.saves += result.saved;
  return result;
}

TEST(Soak, RandomSessionsKeepTheBoardSoundAndEndWithAReadableSettingsFile) {
  const long sessions = EnvNumber("KOBI_SOAK_SESSIONS", 120);
  const long seconds = EnvNumber("KOBI_SOAK_SECONDS", 0);
  const auto first_seed = static_cast<uint64_t>(EnvNumber("KOBI_SOAK_SEED", 1));
  const char* seed_file = std::getenv("KOBI_SOAK_SEED_FILE");

  ScratchDir dir("kobi-soak");
  CopyGameFiles(dir.path());
  Totals totals;
  const auto started = std::chrono::steady_clock::now();
  uint64_t last_seed = first_seed;
  for (long n = 0; n < sessions; ++n) {
    if (seconds > 0 && std::chrono::steady_clock::now() - started > std::chrono::seconds(seconds)) break;
    const uint64_t seed = last_seed = first_seed + static_cast<uint64_t>(n);
    if (seed_file != nullptr) WriteBytes(seed_file, std::to_string(seed) + "\n");
    SCOPED_TRACE("seed " + std::to_string(seed) +
                 " (replay it alone with KOBI_SOAK_SEED=" + std::to_string(seed) + " KOBI_SOAK_SESSIONS=1)");
    const Plan plan = MakePlan(seed);
    if (seed % 4 == 0) {
      // The same blind player through the soak's loop and through RunGame:
      // the two must behave alike, so the loop the checks watch is the game's.
      const Result own = RunSession(plan, dir.path(), false, false, totals);
      const Result real = RunSession(plan, dir.path(), true, false, totals);
      EXPECT_EQ(own.status, real.status);
      EXPECT_EQ(own.errors, real.errors);
      EXPECT_EQ(own.saved, real.saved);
      EXPECT_EQ(own.file_after, real.file_after);
      EXPECT_EQ(own.presents, real.presents);
      EXPECT_EQ(own.sounds, real.sounds);
      EXPECT_EQ(own.actions, real.actions);
    } else {
      RunSession(plan, dir.path(), false, true, totals);
    }
    if (::testing::Test::HasFailure()) break;
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "soak: %ld sessions (%ld through RunGame), %ld actions, %ld board checks, %ld saves, seeds %llu to "
      "%llu, "
      "%.1f s\n",
      totals.sessions, totals.through_run_game, totals.actions, totals.board_checks, totals.saves,
      static_cast<unsigned long long>(first_seed), static_cast<unsigned long long>(last_seed), took);
  std::printf(
      "soak: the own loop's sessions saw %ld menus, %ld games (%ld won, %ld lost), %ld custom game, "
      "%ld low scores and %ld colours screens\n",
      totals.Visits(Phase::Menu), totals.Visits(Phase::Play), totals.Visits(Phase::Won),
      totals.Visits(Phase::Lost), totals.Visits(Phase::CustomGame), totals.Visits(Phase::LowScores),
      totals.Visits(Phase::Colours));
  EXPECT_GT(totals.sessions, 0);
}

}  // namespace
}  // namespace kobi
