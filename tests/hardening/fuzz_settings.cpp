// Any bytes as "kobi4.dat". What the reader accepts must hold only values
// the game can use, and must survive saving: read back, every value is the
// same, but for a name's leading blanks, which a plain name line does not
// keep; a second round changes nothing at all.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/settings_file.h"
#include "tests/hardening/hardening_support.h"

namespace {

using namespace kobi;
using namespace kobi::hardening;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "settings reader: %s\n", what.c_str());
  std::abort();
}

// A name of blanks alone gives "", since substr from npos would throw. Blanks after the first
// other character stay: "  Ann " gives "Ann ".
std::string WithoutLeadingBlanks(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  return first == std::string::npos ? "" : name.substr(first);
}

// Bytes as a C string literal would show them.
std::string Shown(const std::string& bytes) {
  std::string text;
  // Taken as unsigned, byte 0xE9 prints as \xe9. A negative char would widen to ffffffe9 and be
  // cut short by the eight-byte buffer.
  for (unsigned char ch : bytes) {
    if (ch == '\\' || ch == '"') {
      text += '\\';
      text += static_cast<char>(ch);
    } else if (ch >= 32 && ch < 127) {
      text += static_cast<char>(ch);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", ch);
      text += code;
    }
  }
  return '"' + text + '"';
}

std::string Describe(const SettingsRecord& s) {
  std::string text;
  for (int16_t score : s.LowScore) text += std::to_string(score) + " ";
  text += "| " + std::to_string(s.Custom.width) + " " + std::to_string(s.Custom.height) + " " +
          std::to_string(s.Custom.cats) + " |";
  for (int16_t colour : s.PaletteTable) text += " " + std::to_string(colour);
  for (const std::string& name : s.LowName) text += " | " + Shown(name);
  return text + " | " + std::to_string(s.SoundOn);
}

// Aborts unless each checked field is in range. Low scores are not checked, as any 16-bit number
// passes.
void CheckUsable(const SettingsRecord& s) {
  // Cats have only a lower bound here, so a 1 by 1 board with 500 cats still passes.
  const bool custom_fits = s.Custom.width >= 1 && s.Custom.width <= kMaxBoardWidth && s.Custom.height >= 1 &&
                           s.Custom.height <= kMaxBoardHeight && s.Custom.cats >= 1;
  bool colours_fit = true;
  for (int16_t colour : s.PaletteTable) colours_fit = colours_fit && colour >= 0 && colour <= 63;
  // Entries 11 to 15 must hold exactly these values, whatever the input file said; only entries 0
  // to 10 may vary.
  const bool fixed = s.PaletteTable[11] == 0 && s.PaletteTable[12] == 14 && s.PaletteTable[13] == 4 &&
                     s.PaletteTable[14] == 8 && s.PaletteTable[15] == 63;
  bool names_are_one_line = true;
  for (const std::string& name : s.LowName)
    names_are_one_line = names_are_one_line && name.find_first_of("\r\n") == std::string::npos;
  if (!custom_fits || !colours_fit || !fixed || !names_are_one_line || (s.SoundOn != 0 && s.SoundOn != 1))
    Fail("a value the game cannot use: " + Describe(s));
}

// Names are left out because the first save may drop their leading blanks; the caller compares
// them by its own rule.
bool SameNumbers(const SettingsRecord& a, const SettingsRecord& b) {
  return a.LowScore == b.LowScore && a.Custom.width == b.Custom.width && a.Custom.height == b.Custom.height &&
         a.Custom.cats == b.Custom.cats && a.PaletteTable == b.PaletteTable && a.SoundOn == b.SoundOn;
}

// Aborts if either step fails, so a returned record has always been through the file. The bytes
// are fetched before the load so that a refusal can show them.
SettingsRecord SavedAndRead(const SettingsRecord& s, const fs::path& file, std::string& bytes) {
  if (auto failure = SaveSettings(s, file)) Fail("cannot save: " + *failure);
  bytes = ReadBytes(file);
  SettingsRecord again;
  if (auto failure = LoadSettings(again, file))
    Fail("its own file is refused (" + *failure + "): " + Shown(bytes));
  return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so one directory serves every input of the process; each run overwrites the files in
  // it.
  static const ScratchDir scratch("kobi-fuzz-settings");
  const fs::path input = scratch.path() / "input.dat";
  WriteBytes(input, std::string(reinterpret_cast<const char*>(data), size));

  SettingsRecord first;
  // A returned failure means the input was refused, which is a proper outcome and ends the run.
  if (LoadSettings(first, input)) return 0;
  CheckUsable(first);

  std::string saved, saved_again;
  const SettingsRecord second = SavedAndRead(first, scratch.path() / "saved.dat", saved);
  bool names_kept = true;
  for (int n = 0; n < 3; ++n) {
    const std::string& name = first.LowName[n];
    // "  Ann" may come back whole or as "Ann", but not as " Ann".
    names_kept = names_kept && (second.LowName[n] == name || second.LowName[n] == WithoutLeadingBlanks(name));
  }
  if (!SameNumbers(first, second) || !names_kept)
    Fail("saving changed the values:\n  read  " + Describe(first) + "\n  saved " + Describe(second) +
         "\n  file  " + Shown(saved));

  // This overwrites the first saved file, whose bytes are already held in `saved`.
  const SettingsRecord third = SavedAndRead(second, scratch.path() / "saved.dat", saved_again);
  // Names must now match exactly: any blanks a save drops were gone after the first round.
  if (!SameNumbers(second, third) || second.LowName != third.LowName)
    Fail("a second save changed the values:\n  " + Shown(saved) + "\n  " + Shown(saved_again));
  return 0;
}
