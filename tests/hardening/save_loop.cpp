// Saves the settings file named on the command line over and over, the two
// versions by turns, until it is killed. Once the first save is in place it
// says "ready" on its output, so that a test knows the saves are running.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "settings/settings_file.h"
#include "tests/hardening/save_loop_records.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const std::filesystem::path file = argv[1];
  for (long n = 1;; ++n) {
    if (auto failure = kobi::SaveSettings(kobi::hardening::SaveLoopVersion(static_cast<int>(n % 2)), file)) {
      std::fprintf(stderr, "%s\n", failure->c_str());
      return 1;
    }
    if (n == 1 && ::write(STDOUT_FILENO, "ready\n", 6) != 6) return 1;
  }
}
