// What a player who cannot see the screen is told: each screen as it
// appears, its selection first, then what changes on it, read from the
// session (the board, the cursor, the settings, the menu choice, the name
// entry) and from the text on the screen. Nothing is said unasked while the
// player thinks. It only watches: the game never knows it is there.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/session.h"
#include "speech/speech_output.h"

namespace kobi {

// The announcer's own keys, each on the screens where the game does nothing
// with it. On the title, the custom game, the colours and the low scores
// every key means something to the game, and what matters is said unasked.
inline constexpr int kWholeScreenKeyInMenu = 75;  // Left, in the main menu
inline constexpr int kRepeatKeyInMenu = 77;       // Right
inline constexpr int kStatusKeyInGame = 59;       // F1, in a game and the name entry
inline constexpr int kTimeKeyInGame = 60;         // F2
inline constexpr int kRepeatKeyInGame = 61;       // F3

// Said when the program ends, on every way out: after the game, before the
// output's last wait.
inline constexpr const char* kEndedAnnouncement = "KOBI has ended.";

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
  void Settle();

  const std::string& LastSaid() const { return last_said_; }

 private:
  enum class Place { None, Title, Menu, Game, CustomGame, LowScores, Colours, Ended };

  void Say(const std::string& text, bool interrupt = true);
  // A screen of selectable rows appears or is asked for again: the
  // selection and its place first, then the whole screen as a list, in one
  // announcement (a voice given two at once may drop the first).
  void SayScreen(const std::string& selection, const std::vector<std::string>& list);
  void SettleMenu(int key);
  void SettleSelection(int choice, const std::string& line, const std::string& detail, const std::string& place,
                       const std::vector<std::string>& list);
  std::vector<std::string> ColoursList() const;
  void SettleLowScores();
  void SettleGame(bool moved);
  std::string RawRow(int row) const;  // the visible page's text row as printed
  std::string Row(int row) const;     // the same, tidied for a voice
  std::vector<std::string> ScreenList(int first_row = 1, int last_row = 25) const;
  std::string ColourOf(int role) const;
  bool ShowsCheese(int x, int y) const;
  std::string CellNow() const;
  std::string TimeShown() const;
  std::string GameStatus() const;
  std::string NamePrompt() const;

  SpeechOutput& output_;
  Session* session_ = nullptr;
  Place place_ = Place::None;
  bool appeared_ = false;  // the current screen has been told
  bool menu_told_ = false; // the whole menu has been told once this run
  std::vector<int> keys_;  // key codes taken since the last settle
  bool clicked_ = false;   // a mouse button was seen since the last settle
  bool interrupt_ = false; // what this settle says follows the player's input
  std::string last_said_;

  // What was last told of the current screen.
  int choice_ = -1;
  std::string selected_;
  std::string detail_;
  std::string screen_before_;  // the screen as it was when the next one was announced
  std::array<std::string, 26> rows_{};
  std::map<int, int> name_rows_;  // the rows the name entry reads a line on, and the column it begins in
  std::string typed_;          // the name entry's line as last told
  std::string cell_;
  int uncovered_ = 0;
  int32_t start_time_ = 0;     // the start time of the game as last seen in play
  bool ended_ = false;
};

}  // namespace kobi
