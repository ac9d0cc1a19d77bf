// What a player who cannot see the screen is told: each screen as it
// appears, then what changes on it, read from the session (the board, the
// cursor, the settings, the menu choice) and from the text on the screen.
// It only watches: the game never knows it is there.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/session.h"
#include "speech/speech_output.h"

namespace kobi {

// The keys that ask for the status and for the last announcement again,
// each on the screens where the game does nothing with it. Elsewhere every
// key means something to the game, and what matters is said unasked.
inline constexpr int kStatusKeyInGame = 59;  // F1, in a game and the name entry
inline constexpr int kRepeatKeyInGame = 60;  // F2
inline constexpr int kStatusKeyInMenu = 75;  // Left, in the main menu
inline constexpr int kRepeatKeyInMenu = 77;  // Right

// The clock of a game is told unasked at most this often (seconds).
inline constexpr double kStatusInterval = 10;

class Announcer {
 public:
  explicit Announcer(SpeechOutput& output) : output_(output) {}

  // The run's events, as the program and the platform see them.
  void TitleBegins(Session& session);
  void ScreenBegins(Session& session, Next screen);
  void KeyTaken(const std::string& key_text);
  void Clicked() { clicked_ = true; }
  void ErrorShown(const std::string& text);
  // The game waits for the player: says what changed since the last time.
  void Settle(double clock);

  const std::string& LastSaid() const { return last_said_; }

 private:
  enum class Place { None, Title, Menu, Game, CustomGame, LowScores, Colours, Ended };

  void Say(const std::string& text, bool interrupt = true);
  void SettleMenu(bool status);
  void SettleSelection(const std::string& line, const std::string& detail);
  void SettleLowScores();
  void SettleGame(double clock, bool moved);
  std::string RawRow(int row) const;  // the visible page's text row as printed
  std::string Row(int row) const;     // the same, tidied for a voice
  std::string ScreenLines(int first_row = 1, int last_row = 25) const;
  std::string ColourOf(int role) const;
  bool ShowsCheese(int x, int y) const;
  std::string CellNow() const;
  std::string GameStatus() const;
  int LastNameRow() const;

  SpeechOutput& output_;
  Session* session_ = nullptr;
  Place place_ = Place::None;
  bool appeared_ = false;  // the current screen has been told
  std::vector<int> keys_;  // key codes taken since the last settle
  bool clicked_ = false;   // a mouse button was seen since the last settle
  bool interrupt_ = false; // what this settle says follows the player's input
  std::string last_said_;

  // What was last told of the current screen.
  std::string selected_;
  std::string detail_;
  std::string screen_before_;  // the screen as it was when the next one was announced
  std::array<std::string, 26> rows_{};
  std::string cell_;
  std::string status_line_;
  double status_said_at_ = -1e9;
  int uncovered_ = 0;
  int32_t start_time_ = 0;
  bool ended_ = false;
  bool win_seen_ = false;
  int32_t win_start_ = 0;
};

}  // namespace kobi
