// Any bytes as a replay file. What the reader accepts must write back to
// the same text and read back to the same replay; what it refuses, it
// refuses with a reason. Nothing may crash, hang or run out of memory.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/replay_file.h"

namespace {

using namespace kobi;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "replay reader: %s\n", what.c_str());
  std::abort();
}

// The replay written again as the recorder writes: its events one by one.
std::string Written(const Replay& replay) {
  std::string lines;
  EventLineWriter writer;
  ReplayEvents events(replay);
  for (ReplayEvent event; events.Next(event);) writer.Add(event, nullptr, lines);
  writer.Flush(lines);
  const int64_t count = std::count(lines.begin(), lines.end(), '\n');
  return FormatReplayHeader(replay.header, count) + lines + std::string(kReplayLastLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Replay replay;
  if (auto wrong = ParseReplay(text, replay)) {
    if (wrong->empty()) Fail("refused without a reason");
    return 0;
  }
  const std::string written = Written(replay);
  Replay again;
  if (auto wrong = ParseReplay(written, again)) Fail("what it wrote is refused: " + *wrong);
  if (Written(again) != written) Fail("a second round changes the file");
  return 0;
}
