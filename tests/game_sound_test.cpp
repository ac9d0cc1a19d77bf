// The speaker as a game uses it: a click for each button uncovered by hand
// (one for a whole empty region), the loss tune and its low tone, the win tune.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string_view>
#include <vector>

#include "devices/sound.h"
#include "game/game.h"
#include "tests/support/game_fixture.h"

namespace kobi::testing {
namespace {

struct Tone {
  int hz = 0;
  double seconds = 0;
  bool operator==(const Tone& other) const {
    return hz == other.hz && std::abs(seconds - other.seconds) < 1e-9;
  }
};

std::ostream& operator<<(std::ostream& out, const Tone& tone) {
  return out << tone.hz << " Hz for " << tone.seconds << " s";
}

const double kTick = 1 / 18.2;
const std::vector<Tone> kClick = {{256, kTick}, {300, kTick}, {512, kTick}};

// The tones of a tune played by a speaker fresh from the start of the program.
std::vector<Tone> TuneTones(std::string_view tune) {
  Speaker fresh;
  std::vector<Tone> tones;
  for (const TuneStep& step : ParseTune(tune, fresh))
    tones.push_back({step.hz, static_cast<double>(step.units) / kTuneUnitsPerSecond});
  return tones;
}

std::vector<Tone> operator+(std::vector<Tone> a, const std::vector<Tone>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class GameSoundTest : public GameTest {
 protected:
  GameSoundTest() { session.settings.SoundOn = 1; }

  std::vector<Tone> Heard() const {
    std::vector<Tone> tones;
    for (const auto& sound : player.sounds()) tones.push_back({sound.hz, sound.seconds});
    return tones;
  }
};

TEST_F(GameSoundTest, EachUncoveringByHandClicksOnceAndTheWinPlaysItsTune) {
  StartWith(4, {"...*", "....", "...."});
  player.Tab().Tab().Tab();  // marks are silent
  player.Then([&] { EXPECT_EQ(Heard(), std::vector<Tone>{}); });
  player.Right().Right().Space();  // a number
  player.Wait(1.0).Then([&] { EXPECT_EQ(Heard(), kClick); });
  player.Space();  // already open: nothing
  // An empty region opens the rest: one click.
  player.Down().Down().Left().Left().Space();
  ASSERT_EQ(PlayLoop(session), GameOutcome::Won);
  EXPECT_EQ(Heard(), kClick + kClick);

  player.Wait(10.0).Key('x');  // after the tune: keys typed during it are thrown away
  EXPECT_EQ(WinGame(session), Next::Menu);
  EXPECT_EQ(Heard(), kClick + kClick + TuneTones(WinTune));
}

TEST_F(GameSoundTest, ALossPlaysTheLossTuneAndItsLowToneWithoutAClick) {
  StartWith(4, {"*..", "...", "..."});
  player.Space();
  ASSERT_EQ(PlayLoop(session), GameOutcome::Lost);
  EXPECT_EQ(Heard(), std::vector<Tone>{});
  player.Wait(10.0).Key('x');
  EXPECT_EQ(LoseGame(session), Next::Menu);
  EXPECT_EQ(Heard(), TuneTones(LossTune) + std::vector<Tone>({{75, 10 * kTick}}));
}

TEST_F(GameSoundTest, TheSoundSwitchSilencesTheWholeGame) {
  session.settings.SoundOn = 0;
  StartWith(4, {"*..", "...", "..."});
  player.Right().Space().Left().Space().Wait(1.0).Key('x');
  ASSERT_EQ(PlayLoop(session), GameOutcome::Lost);
  EXPECT_EQ(LoseGame(session), Next::Menu);
  EXPECT_TRUE(player.sounds().empty());
}

}  // namespace
}  // namespace kobi::testing
