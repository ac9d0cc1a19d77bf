// The game's tunes and effects as the tones the speaker is given.
#include "devices/sound.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "headless/headless_platform.h"

namespace kobi {
namespace {

// Checks the tones, silences and clock movement that PlayEffect produces on a scripted platform,
// and the steps that ParseTune makes of tune text. A step is a pitch, 0 for silence, and a length
// in units of 1/400 second. The effect tests compare when a sound was queued, when it starts and
// when PlayEffect returns. Calls that share a Speaker affect each other, through busy_until in the
// effects and through octave, tempo and length in the notation, so cases that must start clean
// make their own.
constexpr double kTick = 1.0 / 18.2;
constexpr double kSlack = 1e-9;

// Also notes the game's clock at the moment each sound is queued, which
// tells whether a tone waited for the one before it.
class RecordingPlatform : public HeadlessPlatform {
 public:
  // The clock is read before the call is passed on, so the time noted is that of queuing even if
  // the base call moves the clock. The tests pair queued_at[i] with sounds()[i].
  void QueueSound(int hz, double seconds) override {
    queued_at.push_back(Clock());
    HeadlessPlatform::QueueSound(hz, seconds);
  }
  std::vector<double> queued_at;
};

class SoundTest : public ::testing::Test {
 protected:
  double Now() { return machine.Clock(); }

  Display display;
  RecordingPlatform platform;
  // Built from platform and display, so both must stay declared above it: members are constructed
  // in declaration order.
  Machine machine{platform, display};
  Speaker speaker;
};

// A note sounds for 7/8 of its length and is silent for the rest: 350 + 50 units last one second,
// 175 + 25 half a second. Three long and two short notes make 1600 units.
std::vector<TuneStep> LossTuneSteps() {
  return {{784, 350}, {0, 50},    {659, 175}, {0, 25},    {880, 175},
          {0, 25},    {784, 350}, {0, 50},    {659, 350}, {0, 50}};
}

std::vector<TuneStep> WinTuneSteps() {
  const std::map<char, int> hz = {{'C', 1047}, {'D', 1175}, {'E', 1319},
                                  {'F', 1397}, {'G', 1568}, {'A', 1760}};
  const TuneStep whole_rest{0, 400};
  std::vector<TuneStep> steps;
  // With a whole note of 400 units an eighth is 50. Its sounding 3/4 (37.5) and silent 1/4 (12.5)
  // are each cut to whole units, so a note takes 49. The 34 letters give 1666 units; three rests
  // and the 24 units of the single shorter D bring that to 2890.
  auto eighths = [&](std::string_view letters) {
    for (char letter : letters) {
      steps.push_back({hz.at(letter), 37});
      steps.push_back({0, 12});
    }
  };
  eighths("GGFEEDEE");
  steps.push_back(whole_rest);
  eighths("DEEDEGEGF");
  steps.push_back({hz.at('D'), 18});
  steps.push_back({0, 6});
  steps.push_back(whole_rest);
  eighths("DDCDFEDF");
  steps.push_back(whole_rest);
  eighths("EDEGGAAAD");
  return steps;
}

TEST_F(SoundTest, TunesPlayEveryNoteAndSilenceBackToBackAndReturnAtTheEnd) {
  struct Case {
    const char* name;
    int effect;
    std::vector<TuneStep> steps;
    int total_units;
  };
  const Case cases[] = {
      {"loss", kEffectLoss, LossTuneSteps(), 1600},  // 4.0 s
      {"win", kEffectWin, WinTuneSteps(), 2890},     // 7.225 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlatform fresh_platform;
    Machine fresh_machine(fresh_platform, display);
    Speaker fresh_speaker;
    const double start = fresh_machine.Clock();

    PlayEffect(fresh_machine, fresh_speaker, 1, c.effect);

    const auto& sounds = fresh_platform.sounds();
    // Not an exact count, because the loss effect queues one more tone after its tune. A shortfall
    // stops the test before the loop reads past the end.
    ASSERT_GE(sounds.size(), c.steps.size());
    double expected_start = start;
    int units = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(sounds[i].hz, c.steps[i].hz);
      EXPECT_NEAR(sounds[i].seconds, c.steps[i].units / 400.0, kSlack);
      EXPECT_NEAR(sounds[i].start, expected_start, kSlack);
      // Queued all at once, so that nothing waits between notes.
      EXPECT_NEAR(fresh_platform.queued_at[i], start, kSlack);
      expected_start += sounds[i].seconds;
      units += c.steps[i].units;
    }
    EXPECT_EQ(units, c.total_units);
    EXPECT_NEAR(fresh_machine.Clock(), start + c.total_units / 400.0, kSlack);
  }
}

TEST_F(SoundTest, LossTuneIsFollowedByALowToneThatSoundsWhileTheGameGoesOn) {
  const double start = Now();
  PlayEffect(machine, speaker, 1, kEffectLoss);

  ASSERT_EQ(platform.sounds().size(), LossTuneSteps().size() + 1);
  const auto& low = platform.sounds().back();
  EXPECT_EQ(low.hz, 75);
  EXPECT_NEAR(low.seconds, 10 * kTick, kSlack);
  EXPECT_NEAR(low.start, start + 4.0, kSlack);
  EXPECT_NEAR(Now(), start + 4.0, kSlack);
  // The call has already returned, so busy_until is what tells the next call how long the low tone
  // lasts.
  EXPECT_NEAR(speaker.busy_until, start + 4.0 + 10 * kTick, kSlack);

  // The next sound waits for the low tone to end.
  PlayEffect(machine, speaker, 1, kEffectClick);
  // The ten steps put the low tone at index 10, so index 11 is the first tone of the click.
  EXPECT_NEAR(platform.queued_at[LossTuneSteps().size() + 1], start + 4.0 + 10 * kTick, kSlack);
}

TEST_F(SoundTest, ClickReturnsAsItsThirdToneStartsAndTheNextClickWaitsForIt) {
  const double start = Now();
  PlayEffect(machine, speaker, 1, kEffectClick);
  EXPECT_NEAR(Now(), start + 2 * kTick, kSlack);
  EXPECT_NEAR(speaker.busy_until, start + 3 * kTick, kSlack);

  // At once: the first tone waits for the last one of the first click.
  PlayEffect(machine, speaker, 1, kEffectClick);
  // The second click begins at tick 3 and returns as its own third tone starts, two ticks later.
  EXPECT_NEAR(Now(), start + 5 * kTick, kSlack);

  // Much later: nothing is left to wait for.
  const double later = Now() + 1.0;
  machine.WaitUntil(later);
  PlayEffect(machine, speaker, 1, kEffectClick);
  EXPECT_NEAR(Now(), later + 2 * kTick, kSlack);

  const auto& sounds = platform.sounds();
  ASSERT_EQ(sounds.size(), 9u);
  const int expected_hz[] = {256, 300, 512};
  const double expected_start[] = {0, 1, 2, 3, 4, 5};
  for (size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sounds[i].hz, expected_hz[i % 3]);
    EXPECT_NEAR(sounds[i].seconds, kTick, kSlack);
    // Sounds 0 to 5 follow each other from start; 6 to 8 count from later, so sound 7 is due one
    // tick after it.
    const double due = i < 6 ? start + expected_start[i] * kTick : later + (i - 6.0) * kTick;
    EXPECT_NEAR(sounds[i].start, due, kSlack);
    // Queued only once the sound before it has ended.
    EXPECT_NEAR(platform.queued_at[i], due, kSlack);
  }
}

TEST_F(SoundTest, OnlySwitchOneMakesSoundAndUnknownEffectsAreIgnored) {
  struct Case {
    int sound_switch;
    int effect;
  };
  const Case cases[] = {
      {0, kEffectClick}, {0, kEffectLoss}, {0, kEffectWin},
      {2, kEffectClick}, {2, kEffectLoss}, {2, kEffectWin},
      {-1, kEffectWin},  {1, 0},           {1, 4},
      {1, -1},
  };
  speaker.busy_until = Now() + 5.0;  // a sound still playing must not hold a silent call
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "switch " << c.sound_switch << " effect " << c.effect);
    const double before = Now();
    PlayEffect(machine, speaker, c.sound_switch, c.effect);
    // Compared exactly, since an ignored call must not move the clock at all.
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(platform.sounds().empty());
  }
}

TEST_F(SoundTest, KeysTypedDuringATuneStayInTheBuffer) {
  // The keys fall due one second into a tune of 7.225 seconds, so the script can only finish if
  // PlayEffect keeps it running while it waits.
  platform.Wait(1.0).Type("ab").Right();
  const double start = Now();
  PlayEffect(machine, speaker, 1, kEffectWin);

  EXPECT_TRUE(platform.ScriptDone());
  EXPECT_NEAR(Now(), start + 7.225, kSlack);
  EXPECT_EQ(platform.TakeKeyText(), "a");
  EXPECT_EQ(platform.TakeKeyText(), "b");
  // An arrow key arrives as a zero byte and a code. The list form keeps the zero, where a plain
  // string literal would end at it.
  EXPECT_EQ(platform.TakeKeyText(), std::string({'\0', 77}));
  EXPECT_EQ(platform.TakeKeyText(), "");
}

TEST_F(SoundTest, ClosingTheWindowDuringATuneEndsTheWait) {
  platform.Wait(2.0).Quit();
  const double start = Now();
  EXPECT_THROW(PlayEffect(machine, speaker, 1, kEffectWin), QuitRequest);
  EXPECT_LT(Now(), start + 3.0);
}

TEST(ParseTuneTest, OddTextGivesASensibleTuneWithoutFailing) {
  // Fresh player: octave 4, tempo 120, 1/4 notes (200 units), normal.
  struct Case {
    const char* text;
    std::vector<TuneStep> steps;
  };
  // At tempo 120 a whole note is 800 units, and other tempos scale it by 120 / tempo. Tempo 32
  // makes a quarter 750 units: 656.25 sounding and 93.75 silent, both rounded down. A silence that
  // rounds down to 0 gives no step, as in the 1/64 note at tempo 255.
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"xyz!?.;", {}},
      {"o", {}},
      {"o3 l", {}},
      {"m", {}},
      {"O3 G", {{784, 175}, {0, 25}}},
      {"c2", {{1047, 350}, {0, 50}}},
      {"c#C+d-", {{1109, 175}, {0, 25}, {1109, 175}, {0, 25}, {1109, 175}, {0, 25}}},
      {"o6b#", {{8372, 175}, {0, 25}}},  // up into the next octave
      {"o0c-", {{62, 175}, {0, 25}}},    // down out of the lowest
      {"o9c", {{4186, 175}, {0, 25}}},
      {"o-1c", {{1047, 175}, {0, 25}}},  // no number: the octave stays
      {"t0c", {{1047, 656}, {0, 93}}},   // tempo 32
      {"t999 l999 c", {{1047, 4}}},      // tempo 255, 1/64 note: 5 units
      {"l0c", {{1047, 700}, {0, 100}}},  // a whole note
      {"c99999999999999999999", {{1047, 10}, {0, 1}}},
      {"mlc", {{1047, 200}}},
      {"msc", {{1047, 150}, {0, 50}}},
      {"mxc", {{1047, 175}, {0, 25}}},
      {"p", {{0, 200}}},
      {"p0", {{0, 800}}},
      {"l16p1", {{0, 800}}},
      {"l16p4", {{0, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Speaker speaker;
    EXPECT_EQ(ParseTune(c.text, speaker), c.steps);
  }
}

TEST(ParseTuneTest, SettingsCarryOverFromOneTuneToTheNext) {
  Speaker speaker;
  EXPECT_TRUE(ParseTune("o2 t60 l8 ms", speaker).empty());
  // Tempo 60 doubles the whole note to 1600 units, so an eighth is 200, split 150 + 50 by ms.
  EXPECT_EQ(ParseTune("c", speaker), (std::vector<TuneStep>{{262, 150}, {0, 50}}));

  Speaker broken;  // settings nobody could have set with the notation
  broken.octave = 40;
  broken.tempo = 0;
  broken.length = 0;
  // Out-of-range settings are limited on use: tempo 32 and a whole note give 3000 units, split
  // 2625 + 375, at the pitch that o9c gets.
  EXPECT_EQ(ParseTune("c", broken), (std::vector<TuneStep>{{4186, 2625}, {0, 375}}));
}

}  // namespace
}  // namespace kobi
