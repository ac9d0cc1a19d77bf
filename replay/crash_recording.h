// A crash leaves its replay: on a fatal signal the session's recording so
// far is written to kobi-crash-YYYYMMDD-HHMMSS.kobirec, and stderr says so.
#pragma once

#include <filesystem>
#include <string>

#include "replay/recorder.h"

namespace kobi {

class CrashRecording {
 public:
  // Catches SIGSEGV, SIGABRT, SIGFPE and SIGBUS while it lives; the replay
  // goes into `directory`. Only one may live at a time.
  CrashRecording(const RecordingPlatform& recorder, const std::filesystem::path& directory);
  ~CrashRecording();
  CrashRecording(const CrashRecording&) = delete;
  CrashRecording& operator=(const CrashRecording&) = delete;
};

// The file's name for a crash at `seconds` since the epoch, in local time
// `utc_offset` seconds ahead of UTC; `attempt` > 0 adds "-2", "-3".
// Async-signal-safe: it writes into `name`, which has room for 64 bytes.
void CrashReplayName(long long seconds, long utc_offset, int attempt, char* name);

}  // namespace kobi
