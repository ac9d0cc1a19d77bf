// Verifying a replay: the game played on a platform with no window, no
// sound and no input but the replay's, watched at the end of every game.
#include "replay/verify.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "game/game.h"
#include "replay/session_replays.h"

namespace kobi {

namespace {

// A machine with nothing attached: the replay tells the game everything.
class NoWindow : public Platform {
 public:
  // Seconds from the steady clock, which never runs backwards when the system time is changed.
  double Clock() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  std::string TakeKeyText() override { return {}; }
  bool HasMouse() override { return false; }
  MouseSample ReadMouse() override { return {}; }
  void ForgetButtonPresses() override {}
  ButtonsWaiting WaitingButtons() override { return {}; }
  void MoveMouse(int, int) override {}
  bool QuitRequested() override { return false; }
  void Present(const Frame&) override {}
  void WaitForInput(double) override {}
  void QueueSound(int, double) override {}
  // Keeps the first message and drops later ones; VerifyReplay adds it to the end of the verdict
  // line.
  void ShowError(const std::string&, const std::string& text) override {
    if (said.empty()) said = text;
  }
  void OnDisplayLost(std::function<int()>) override {}
  std::string said;
};

// Passes the replay on to the game, counting the keys and clicks the game
// takes during its games and the shortest time between two of them.
class InputTally : public Platform {
 public:
  explicit InputTally(Platform& replay) : replay_(replay) {}
  double Clock() override { return replay_.Clock(); }
  // A non-empty text counts as one key, however many characters it holds; an empty one means no
  // key was waiting and leaves the tally alone.
  std::string TakeKeyText() override {
    std::string key = replay_.TakeKeyText();
    if (!key.empty() && counting) {
      ++keys;
      Input();
    }
    return key;
  }
  bool HasMouse() override { return replay_.HasMouse(); }
  MouseSample ReadMouse() override {
    const MouseSample sample = replay_.ReadMouse();
    // Only a button that was up at the previous reading makes a click: with buttons_ at 1 and a
    // sample of 3, 3 & ~1 is 2, one click. Holding it down adds nothing, and two buttons going
    // down in the same sample are one click.
    if (counting && (sample.buttons & ~buttons_) != 0) {
      ++clicks;
      Input();
    }
    // Kept up to date even while not counting, so a button already held when a game begins is not
    // taken for a click in it.
    buttons_ = sample.buttons;
    return sample;
  }
  void ForgetButtonPresses() override { replay_.ForgetButtonPresses(); }
  ButtonsWaiting WaitingButtons() override { return replay_.WaitingButtons(); }
  void MoveMouse(int x, int y) override { replay_.MoveMouse(x, y); }
  bool QuitRequested() override { return replay_.QuitRequested(); }
  void Present(const Frame& frame) override { replay_.Present(frame); }
  void WaitForInput(double deadline) override { replay_.WaitForInput(deadline); }
  void QueueSound(int hz, double seconds) override { replay_.QueueSound(hz, seconds); }
  void ShowError(const std::string& title, const std::string& text) override { replay_.ShowError(title, text); }
  void OnDisplayLost(std::function<int()> action) override { replay_.OnDisplayLost(std::move(action)); }

  bool counting = false;
  int keys = 0;
  int clicks = 0;
  std::optional<int64_t> shortest_gap_ms;

 private:
  // Keys and clicks share last_ms_, so a gap may lie between one of each. Inputs at 1000, 1250 and
  // 1400 ms give gaps of 250 and 150, and 150 is kept. The first input only sets last_ms_.
  void Input() {
    const int64_t now = ClockToMilliseconds(replay_.Clock());
    if (last_ms_ && (!shortest_gap_ms || now - *last_ms_ < *shortest_gap_ms)) shortest_gap_ms = now - *last_ms_;
    last_ms_ = now;
  }
  Platform& replay_;
  int buttons_ = 0;
  std::optional<int64_t> last_ms_;
};

struct GameSeen {
  int row = 0;
  enum class End { Abandoned, Lost, Won } end = End::Abandoned;
  int32_t seconds = 0;
  std::optional<std::string> name;
};

// Reads the result off the board alone: one open cell holding CatCode means lost, and this is
// looked for before WinTest is asked. Cells count from 1. A board neither lost nor won was
// abandoned.
GameSeen::End HowItEnded(const Board& b) {
  for (int x = 1; x <= b.BoardWidth; ++x)
    for (int y = 1; y <= b.BoardHeight; ++y)
      if (b.CellState[x][y] == Open && b.CellContent[x][y] == CatCode) return GameSeen::End::Lost;
  return WinTest(b) ? GameSeen::End::Won : GameSeen::End::Abandoned;
}

const char* GameName(int row) {
  static constexpr const char* kNames[] = {"Easy Game", "Intermediate Game", "Hard Game", "Customized Game"};
  // Row 1 is the first name; a row outside 1 to 4 takes the nearest, so 0 gives "Easy Game".
  return kNames[std::clamp(row, 1, 4) - 1];
}

}  // namespace

// The game calls tally, which passes on to player, which stands on nothing. The hooks fill game
// and last during the run, and the verdict is then put together from last and the tally, so with
// several games it tells of the last one finished.
ReplayVerdict VerifyReplay(const Replay& replay, const std::filesystem::path& pictures) {
  NoWindow nothing;
  ReplayPlatform::Options options;
  options.speed = {1, true};
  ReplayPlatform player(nothing, replay, options);
  InputTally tally(player);
  RunHooks hooks;
  hooks.pictures = pictures;
  std::optional<GameSeen> game, last;
  // Called at each change of screen: the call with Next::Game opens a game and the following call
  // closes it. Closing comes first, so that a game followed directly by another is noted before
  // its record is replaced.
  hooks.screen_observers.push_back([&](Session& session, Next next) {
    if (game) {
      // A game has just ended: the board tells how.
      game->end = HowItEnded(session.board);
      game->seconds = game->end == GameSeen::End::Won ? session.board.StartTime : ElapsedTime(session);
      last = game;
      game.reset();
    }
    tally.counting = next == Next::Game;
    if (next == Next::Game) {
      game = GameSeen{};
      game->row = session.MenuChoice;
    }
  });
  hooks.best_time_kept.push_back([&](Session& session) {
    // The name is stored only while the game is still open, before the next screen call closes it.
    // Rows 1 to 3 map to LowName 0 to 2.
    if (game) game->name = session.settings.LowName[std::clamp<int>(game->row, 1, 3) - 1];
  });
  RunReplayAlone(tally, replay, hooks);

  ReplayVerdict verdict;
  std::string& line = verdict.line;
  if (!last) {
    line = "no game";
  } else if (last->end == GameSeen::End::Won) {
    verdict.won = true;
    line = std::string("won ") + GameName(last->row) + " in " + std::to_string(last->seconds) + " s";
    if (last->name) {
      line += ", name ";
      AppendEscaped(line, *last->name);
    }
  } else if (last->end == GameSeen::End::Lost) {
    line = std::string("lost ") + GameName(last->row) + " after " + std::to_string(last->seconds) + " s";
  } else {
    line = std::string("abandoned ") + GameName(last->row) + " after " + std::to_string(last->seconds) + " s";
  }
  line += ", ";
  // The first ten characters are the day, as in 2027-01-04; a shorter date is taken whole.
  AppendEscaped(line, replay.header.date.substr(0, 10));
  const auto counted = [](int n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); };
  line += "; " + counted(tally.clicks, "click") + ", " + counted(tally.keys, "key") + ", ";
  // With fewer than two inputs there is no gap to tell.
  line += tally.shortest_gap_ms ? "shortest gap between two " + std::to_string(*tally.shortest_gap_ms) + " ms"
                                : std::string("no two inputs");
  if (!player.Finished()) line += "; it ends before its last event";
  if (!nothing.said.empty()) {
    line += "; the game said: ";
    AppendEscaped(line, nothing.said);
  }
  return verdict;
}

}  // namespace kobi
