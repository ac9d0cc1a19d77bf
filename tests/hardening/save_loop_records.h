// The two settings the save loop writes by turns. Their files differ in
// length and in every line, so that a torn or mixed file cannot pass for
// either of them.
#pragma once

#include "settings/settings.h"

namespace kobi::hardening {

inline SettingsRecord SaveLoopVersion(int n) {
  SettingsRecord s;
  if (n % 2 == 0) {
    s.LowScore = {12, 345, kNoScore};
    s.LowName = {"Ann", "Bob", ""};
    s.Custom = {20, 12, 40};
    s.PaletteTable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 14, 4, 8, 63};
    s.SoundOn = 1;
  } else {
    s.LowScore = {-4, 9876, 31000};
    s.LowName = {"Carolina Longname", "Smith, J.", "Dee  "};
    s.Custom = {35, 20, 699};
    s.PaletteTable = {63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 0, 14, 4, 8, 63};
    s.SoundOn = 0;
  }
  return s;
}

}  // namespace kobi::hardening
