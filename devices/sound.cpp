// The speaker: the game's tunes and effects as queued tones.
#include "devices/sound.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <optional>

namespace kobi {

namespace {

constexpr double kTicksPerSecond = 18.2;

constexpr int kMinOctave = 0, kMaxOctave = 6;
constexpr int kMinTempo = 32, kMaxTempo = 255;
constexpr int kMinLength = 1, kMaxLength = 64;
// A whole note at tempo t lasts 240 / t seconds: 96000 / t units.
constexpr int kWholeNoteUnitsAtTempo1 = 240 * kTuneUnitsPerSecond;

// The notes of the top octave, C to B by semitone; lower octaves halve them.
constexpr std::array<int, 12> kTopOctaveHz = {4186, 4435, 4699, 4978, 5274, 5588,
                                              5920, 6272, 6645, 7040, 7459, 7902};
// Semitone of each letter A to G above C.
constexpr std::array<int, 7> kLetterSemitone = {9, 11, 0, 2, 4, 5, 7};

int NoteHz(int octave, int semitone) {
  // A sharp or flat may step over into the next or previous octave.
  if (semitone < 0) {
    semitone += 12;
    --octave;
  } else if (semitone > 11) {
    semitone -= 12;
    ++octave;
  }
  const int top = kTopOctaveHz[static_cast<size_t>(semitone)];
  const int shift = kMaxOctave - octave;
  if (shift <= 0) return top << -shift;
  return (top + (1 << (shift - 1))) >> shift;  // nearest, a half up
}

int NoteUnits(int tempo, int length) { return kWholeNoteUnitsAtTempo1 / (tempo * length); }

// Walks over a tune text, skipping blanks, one character at a time.
class TuneReader {
 public:
  explicit TuneReader(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return position_ >= text_.size();
  }
  // The next character in upper case, or 0 at the end.
  char Peek() {
    SkipBlanks();
    if (position_ >= text_.size()) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_])));
  }
  char Take() {
    const char ch = Peek();
    if (ch != 0) ++position_;
    return ch;
  }
  // A number at this point, if there is one; huge ones saturate.
  std::optional<int> TakeNumber() {
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) return std::nullopt;
    int value = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek())))
      value = std::min(value * 10 + (Take() - '0'), kSaturated);
    return value;
  }

 private:
  static constexpr int kSaturated = 100000;

  void SkipBlanks() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
  }

  std::string_view text_;
  size_t position_ = 0;
};

void AppendNote(std::vector<TuneStep>& steps, Articulation articulation, int hz, int units) {
  int sounding = units;
  int silence = 0;
  switch (articulation) {
    case Articulation::Normal:
      sounding = units * 7 / 8;
      silence = units / 8;
      break;
    case Articulation::Staccato:
      sounding = units * 3 / 4;
      silence = units / 4;
      break;
    case Articulation::Legato:
      break;
  }
  steps.push_back({hz, std::max(sounding, 1)});
  if (silence > 0) steps.push_back({0, silence});
}

// Waits for what is already queued, then queues one tone and returns while
// it sounds.
void PlayTone(Machine& machine, Speaker& speaker, int hz, double ticks) {
  machine.WaitUntil(speaker.busy_until);
  const double seconds = ticks / kTicksPerSecond;
  machine.platform().QueueSound(hz, seconds);
  speaker.busy_until = machine.Clock() + seconds;
}

// Queues the whole tune back to back, so that it plays without gaps, and
// waits until its last note and silence are done.
void PlayTune(Machine& machine, Speaker& speaker, std::string_view text) {
  machine.WaitUntil(speaker.busy_until);
  int total_units = 0;
  for (const TuneStep& step : ParseTune(text, speaker)) {
    machine.platform().QueueSound(step.hz, static_cast<double>(step.units) / kTuneUnitsPerSecond);
    total_units += step.units;
  }
  speaker.busy_until = machine.Clock() + static_cast<double>(total_units) / kTuneUnitsPerSecond;
  machine.WaitUntil(speaker.busy_until);
}

}  // namespace

std::vector<TuneStep> ParseTune(std::string_view text, Speaker& speaker) {
  // Settings from outside the player's ranges would divide by zero.
  speaker.octave = std::clamp(speaker.octave, kMinOctave, kMaxOctave);
  speaker.tempo = std::clamp(speaker.tempo, kMinTempo, kMaxTempo);
  speaker.length = std::clamp(speaker.length, kMinLength, kMaxLength);
  std::vector<TuneStep> steps;
  TuneReader reader(text);
  while (!reader.AtEnd()) {
    const char command = reader.Take();
    switch (command) {
      case 'O':
        if (auto n = reader.TakeNumber()) speaker.octave = std::clamp(*n, kMinOctave, kMaxOctave);
        break;
      case 'T':
        if (auto n = reader.TakeNumber()) speaker.tempo = std::clamp(*n, kMinTempo, kMaxTempo);
        break;
      case 'L':
        if (auto n = reader.TakeNumber()) speaker.length = std::clamp(*n, kMinLength, kMaxLength);
        break;
      case 'M':
        switch (reader.Peek()) {
          case 'N':
            speaker.articulation = Articulation::Normal;
            reader.Take();
            break;
          case 'S':
            speaker.articulation = Articulation::Staccato;
            reader.Take();
            break;
          case 'L':
            speaker.articulation = Articulation::Legato;
            reader.Take();
            break;
          default:
            break;  // a lone M changes nothing
        }
        break;
      case 'P': {
        const int length = std::clamp(reader.TakeNumber().value_or(speaker.length), kMinLength, kMaxLength);
        steps.push_back({0, NoteUnits(speaker.tempo, length)});
        break;
      }
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        int semitone = kLetterSemitone[static_cast<size_t>(command - 'A')];
        const char accidental = reader.Peek();
        if (accidental == '#' || accidental == '+') {
          ++semitone;
          reader.Take();
        } else if (accidental == '-') {
          --semitone;
          reader.Take();
        }
        const int length = std::clamp(reader.TakeNumber().value_or(speaker.length), kMinLength, kMaxLength);
        AppendNote(steps, speaker.articulation, NoteHz(speaker.octave, semitone),
                   NoteUnits(speaker.tempo, length));
        break;
      }
      default:
        break;  // not part of the notation the game plays
    }
  }
  return steps;
}

void PlayEffect(Machine& machine, Speaker& speaker, int sound_switch, int effect) {
  if (sound_switch != 1) return;
  switch (effect) {
    case kEffectClick:
      PlayTone(machine, speaker, 256, 1.0);
      PlayTone(machine, speaker, 300, 1.0);
      PlayTone(machine, speaker, 512, 1.0);
      break;
    case kEffectLoss:
      PlayTune(machine, speaker, LossTune);
      PlayTone(machine, speaker, 75, 10.0);
      break;
    case kEffectWin:
      PlayTune(machine, speaker, WinTune);
      break;
    default:
      break;
  }
}

}  // namespace kobi
