// The speaker: a click for every uncovering by hand, a tune and a low tone
// for a loss, a tune for a win.
#pragma once

#include <string_view>
#include <vector>

#include "devices/machine.h"

namespace kobi {

enum class Articulation { Normal, Staccato, Legato };

// What the speaker keeps between sounds.
struct Speaker {
  double busy_until = 0;  // clock time at which everything queued has played
  // The music player's settings, kept from tune to tune.
  int octave = 4;
  int tempo = 120;
  int length = 4;
  Articulation articulation = Articulation::Normal;
};

inline constexpr int kEffectClick = 1;
inline constexpr int kEffectLoss = 2;
inline constexpr int kEffectWin = 3;

inline constexpr std::string_view LossTune = "o3mnt120l2gl4eal2ge";
inline constexpr std::string_view WinTune =
    "o4t240msl8ggfeedeel16p1l8deedegegfl16dp1l8ddcdfedfl16p1l8edeggaaad";

// The music player counts time in units of 1/400 second.
inline constexpr int kTuneUnitsPerSecond = 400;

// One piece of a tune: a tone, or a silence when `hz` is 0.
struct TuneStep {
  int hz = 0;
  int units = 0;
  bool operator==(const TuneStep&) const = default;
};

// Turns a tune text into its tones and silences, reading and updating the
// player's settings in `speaker`. Unknown characters are skipped and numbers
// out of range are clamped, so any text gives a playable result.
std::vector<TuneStep> ParseTune(std::string_view text, Speaker& speaker);

// Silent, and without delay, unless `sound_switch` is exactly 1.
void PlayEffect(Machine& machine, Speaker& speaker, int sound_switch, int effect);

}  // namespace kobi
