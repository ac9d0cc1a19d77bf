// What a player's machine can do to the save at the end: kill the game in
// the middle of it, run out of disk, or refuse to write the directory.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program/program.h"
#include "headless/headless_platform.h"
#include "settings/settings_file.h"
#include "tests/hardening/hardening_support.h"
#include "tests/hardening/save_loop_records.h"

namespace kobi {
namespace {

using namespace kobi::hardening;

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

void SleepMicroseconds(long us) {
  timespec pause{us / 1000000, (us % 1000000) * 1000};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Starts the save loop on `file`; `ready` gets the read end of its output.
pid_t StartSaveLoop(const fs::path& file, int& ready) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::execl(KOBI_SAVE_LOOP, KOBI_SAVE_LOOP, file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  ready = pipe_ends[0];
  return pid;
}

TEST(KillDuringSave, LeavesTheOldOrTheNewFileWhole) {
  ScratchDir dir("kobi-kill");
  const fs::path file = dir.path() / kSettingsFileName;
  std::array<std::string, 2> versions;
  for (int n = 1; n >= 0; --n) {
    ASSERT_EQ(SaveSettings(SaveLoopVersion(n), file), std::nullopt);
    versions[n] = ReadBytes(file);
  }
  ASSERT_NE(versions[0].size(), versions[1].size());

  std::mt19937 dice(static_cast<unsigned>(EnvNumber("KOBI_KILL_SEED", 4)));
  const long kills = EnvNumber("KOBI_KILLS", 200);
  std::array<int, 2> found{};
  int mid_save = 0, before_first_save = 0;
  for (long round = 0; round < kills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int ready = -1;
    const pid_t pid = StartSaveLoop(file, ready);
    ASSERT_GT(pid, 0);
    // One kill in five comes while the loop is still starting; the rest at
    // any moment of the saves, some at once.
    const bool early = dice() % 5 == 0;
    if (early) {
      SleepMicroseconds(dice() % 1500);
      ++before_first_save;
    } else {
      char said[6];
      const ssize_t got = ::read(ready, said, sizeof said);
      if (got == sizeof said) SleepMicroseconds(dice() % 4 == 0 ? 0 : dice() % 3000);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(ready);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the save loop ended by itself: " << status;

    const std::string now = ReadBytes(file);
    const int which = now == versions[0] ? 0 : now == versions[1] ? 1 : -1;
    ASSERT_NE(which, -1) << "the file holds neither version:\n" << now;
    ++found[which];
    SettingsRecord loaded;
    ASSERT_EQ(LoadSettings(loaded, file), std::nullopt);
    EXPECT_EQ(loaded.LowName, SaveLoopVersion(which).LowName);

    // A save killed before its rename leaves its temporary file; it may stay.
    for (const std::string& name : Entries(dir.path())) {
      if (name == kSettingsFileName) continue;
      // ".kobi4.dat." and six characters of mkostemp's own choosing.
      EXPECT_EQ(name.rfind(".kobi4.dat.", 0), 0u) << name;
      EXPECT_EQ(name.size(), std::string(".kobi4.dat.").size() + 6) << name;
      fs::remove(dir.path() / name);
      ++mid_save;
    }
  }
  std::printf(
      "kill during save: %ld kills (%d while starting), %d left the first version, %d the second, "
      "%d between creating the new file and renaming it\n",
      kills, before_first_save, found[0], found[1], mid_save);
}

// A session that reaches the menu, turns the sound off and leaves, so that
// its save would change the file.
void ScriptTurnsTheSoundOffAndLeaves(HeadlessPlatform& player, bool close_window) {
  player.Space();  // ends the title
  for (int n = 0; n < 6; ++n) player.Down();
  player.Space();  // item 7, the sound switch
  if (close_window) {
    player.Quit();
  } else {
    player.Esc();
  }
}

enum class Fault { FullDisk, ReadOnlyDirectory };

struct ExitCase {
  const char* name;
  Fault fault;
  bool close_window;  // else Esc on the menu
  const char* reason;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

constexpr int kSkipped = 77;

// Gives the child process the fault; false (with why) when this machine
// cannot have it.
bool Impose(Fault fault, const fs::path& dir, std::string& why) {
  if (fault == Fault::FullDisk) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny{};
    ::getrlimit(RLIMIT_FSIZE, &tiny);
    tiny.rlim_cur = 40;  // the first lines fit, the rest does not
    return ::setrlimit(RLIMIT_FSIZE, &tiny) == 0 || (why = "cannot limit the file size", false);
  }
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Permissions do not stop root: become nobody.
  if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
    return why = "cannot leave root", false;
  if (::access((dir / kSettingsFileName).c_str(), R_OK) != 0)
    return why = "cannot reach the scratch directory", false;
  const fs::path probe = dir / "probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    return why = "permissions do not stop this user from writing", false;
  }
  return true;
}

class FaultAtExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(FaultAtExit, SaysSoEndsWithStatusOneAndKeepsTheOldFile) {
  const ExitCase& c = GetParam();
  ScratchDir dir("kobi-fault");
  CopyGameFiles(dir.path());
  const fs::path file = dir.path() / kSettingsFileName;
  ASSERT_EQ(SaveSettings(SaveLoopVersion(1), file), std::nullopt);
  const std::string old = ReadBytes(file);
  const std::set<std::string> entries = Entries(dir.path());
  fs::permissions(dir.path(), fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_ends[0]);
    std::string report;
    int code = 0;
    if (std::string why; !Impose(c.fault, dir.path(), why)) {
      report = why;
      code = kSkipped;
    } else {
      HeadlessPlatform player;
      ScriptTurnsTheSoundOffAndLeaves(player, c.close_window);
      report = std::to_string(RunGame(player, dir.path())) + "\n";
      for (const std::string& error : player.errors()) report += error + "\n";
    }
    const ssize_t put = ::write(pipe_ends[1], report.data(), report.size());
    ::_exit(put == static_cast<ssize_t>(report.size()) ? code : 1);
  }
  ::close(pipe_ends[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << report;
  ASSERT_EQ(WEXITSTATUS(status), 0) << report;

  std::istringstream lines(report);
  std::string exit_status, message, more;
  std::getline(lines, exit_status);
  std::getline(lines, message);
  EXPECT_EQ(exit_status, "1");
  EXPECT_EQ(message, "KOBI: Your scores and settings could not be saved: cannot write " + file.string() +
                         ": " + c.reason);
  EXPECT_FALSE(std::getline(lines, more)) << "a second message: " << more;
  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_EQ(Entries(dir.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultAtExit,
    ::testing::Values(ExitCase{"FullDiskAtEsc", Fault::FullDisk, false, "File too large"},
                      ExitCase{"ReadOnlyDirectoryAtTheCloseButton", Fault::ReadOnlyDirectory, true,
                               "Permission denied"}),
    [](const ::testing::TestParamInfo<ExitCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace kobi
