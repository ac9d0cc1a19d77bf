// The command line and the remembered window, table by table.
#include "sdl/options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sdl/window_file.h"

namespace kobi {
namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// A command line as a shell would split it, and what it gives: the settings
// of the run (over the defaults) or the start of the error message.
struct LineCase {
  // The arguments alone, without the program's name in front.
  std::vector<std::string> args;
  Action action;
  // Compared only when the line is accepted; rows that expect an error put the defaults here as a
  // filler.
  WindowSettings run;
  bool mute = false;
  // Only the beginning of the message has to match, so a row may stop before the hint or the list
  // that follows.
  std::string error = "";
};

// The trailing defaults let a row name only what differs from a plain start. A width and height of
// 0 mean that no size was chosen.
WindowSettings With(int w, int h, bool fullscreen, Scaling scaling = Scaling::Sharp,
                    Aspect aspect = Aspect::FourToThree, Speech speech = Speech::Off) {
  return {w, h, fullscreen, {scaling, aspect}, speech};
}

WindowSettings Speaking(Speech speech) { return With(0, 0, false, Scaling::Sharp, Aspect::FourToThree, speech); }

TEST(CommandLineTest, GoodAndBadCommandLines) {
  // Serves both as the settings the options are laid over and as the expected result wherever a
  // line changes nothing, such as one that spells out the default scale and aspect.
  const WindowSettings defaults;
  // Long options may be shortened while they stay unique: "--full" is taken, "--s" is refused as
  // ambiguous. Arguments are read left to right and the first help, version or error decides, so
  // "--version --bogus" succeeds while "--bogus --help" fails. The value of --speak is optional
  // and must be joined with '='; in "--speak text" the second word is a stray argument. Some
  // literals are split, as in "\x9b" "31m", because a hex escape would otherwise swallow the
  // digits after it.
  const LineCase cases[] = {
      {{}, Action::Run, defaults},
      {{"--fullscreen"}, Action::Run, With(0, 0, true)},
      {{"--fullscreen", "--window"}, Action::Run, With(0, 0, false)},  // the last one holds
      {{"--size", "1024x768"}, Action::Run, With(1024, 768, false)},
      {{"--size=800x600", "--scale=integer", "--aspect", "square"},
       Action::Run,
       With(800, 600, false, Scaling::Integer, Aspect::Square)},
      {{"--scale", "nearest"}, Action::Run, With(0, 0, false, Scaling::Nearest)},
      {{"--aspect=4:3", "--scale=sharp"}, Action::Run, defaults},
      {{"--full", "--asp", "square"}, Action::Run, With(0, 0, true, Scaling::Sharp, Aspect::Square)},
      {{"--mute"}, Action::Run, defaults, true},
      {{"--mute", "--"}, Action::Run, defaults, true},
      {{"--speak"}, Action::Run, Speaking(Speech::Voice)},
      {{"--speak=text"}, Action::Run, Speaking(Speech::Text)},
      {{"--spe=voice"}, Action::Run, Speaking(Speech::Voice)},
      {{"--speak=text", "--speak=off"}, Action::Run, defaults},
      {{"--speak=loud"}, Action::Error, defaults, false, "invalid argument 'loud' for --speak: give voice, text or off"},
      {{"--speak="}, Action::Error, defaults, false, "invalid argument '' for --speak"},
      {{"--speak", "text"}, Action::Error, defaults, false, "unexpected argument 'text'"},
      {{"--help"}, Action::Help, defaults},
      {{"--version", "--bogus"}, Action::Version, defaults},  // as GNU programs: ends at --version
      {{"--he"}, Action::Help, defaults},
      {{"-h"}, Action::Help, defaults},
      {{"--window", "-V"}, Action::Version, defaults},
      {{"-hV"}, Action::Error, defaults, false, "unrecognized option '-hV'"},
      // What the player typed comes back with no byte a terminal would act on.
      {{"--\x1b]2;owned\x07"}, Action::Error, defaults, false, "unrecognized option '--\\x1b]2;owned\\x07'"},
      {{"\x9b" "31m-x"}, Action::Error, defaults, false, "unexpected argument '\\x9b31m-x'"},
      {{"-\x1b[2J"}, Action::Error, defaults, false, "unrecognized option '-\\x1b[2J'"},
      {{"--size", "1\r2x3"}, Action::Error, defaults, false, "invalid size '1\\x0d2x3'"},
      {{"--scale", "gr\xc3\xb6\xc3\x9f" "er"}, Action::Error, defaults, false,
       "invalid argument 'gr\xc3\xb6\xc3\x9f" "er'"},  // printing UTF-8 stays
      {{"--aspect", "\xc2\x9b" "1J"}, Action::Error, defaults, false, "invalid argument '\\xc2\\x9b1J'"},
      {{"--", "\xed\xa0\x80\x7f"}, Action::Error, defaults, false, "unexpected argument '\\xed\\xa0\\x80\\x7f'"},
      {{"--bogus"}, Action::Error, defaults, false, "unrecognized option '--bogus'"},
      {{"--bogus", "--help"}, Action::Error, defaults, false, "unrecognized option '--bogus'"},
      {{"-f"}, Action::Error, defaults, false, "unrecognized option '-f'"},
      {{"game.dat"}, Action::Error, defaults, false, "unexpected argument 'game.dat'"},
      {{"--", "x"}, Action::Error, defaults, false, "unexpected argument 'x'"},
      {{"--s", "sharp"},
       Action::Error,
       defaults,
       false,
       "option '--s' is ambiguous; possibilities: '--size' '--scale'"},
      {{"--size"}, Action::Error, defaults, false, "option '--size' requires an argument"},
      {{"--mute=yes"}, Action::Error, defaults, false, "option '--mute' doesn't allow an argument"},
      {{"--scale", "blurry"}, Action::Error, defaults, false, "invalid argument 'blurry' for --scale"},
      {{"--scale", "Sharp"}, Action::Error, defaults, false, "invalid argument 'Sharp' for --scale"},
      {{"--aspect", "16:9"}, Action::Error, defaults, false, "invalid argument '16:9' for --aspect"},
      {{"--size", "1280"}, Action::Error, defaults, false, "invalid size '1280' for --size"},
      {{"--size", "1280x"}, Action::Error, defaults, false, "invalid size '1280x' for --size"},
      {{"--size", "x960"}, Action::Error, defaults, false, "invalid size 'x960'"},
      {{"--size", "+1280x960"}, Action::Error, defaults, false, "invalid size '+1280x960'"},
      {{"--size", "1280X960"}, Action::Error, defaults, false, "invalid size '1280X960'"},
      {{"--size", "100x100"}, Action::Error, defaults, false, "invalid size '100x100'"},
      {{"--size", "319x240"}, Action::Error, defaults, false, "invalid size"},
      {{"--size", "320x239"}, Action::Error, defaults, false, "invalid size"},
      {{"--size", "16385x960"}, Action::Error, defaults, false, "invalid size"},
      {{"--size", "99999999999x960"}, Action::Error, defaults, false, "invalid size"},
      {{"--data-dir="}, Action::Error, defaults, false, "option '--data-dir' needs a directory"},
  };
  for (const LineCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    // Names the command line in every failure below, since all rows share the same assertions.
    SCOPED_TRACE("kobi" + shown);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::Error) {
      // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
      EXPECT_EQ(line.error.rfind(c.error, 0), 0u) << line.error;
      // The settings and the mute flag of a refused line are not looked at.
      continue;
    }
    // Lays the line's options over the defaults; whatever the line leaves out has to come through
    // unchanged.
    EXPECT_EQ(SettingsForRun(line, defaults), c.run);
    EXPECT_EQ(line.mute, c.mute);
  }
  // The limits themselves are accepted: 320x240 at the bottom and 16384 at the top. The table
  // above refuses their neighbours 319, 239 and 16385.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--size", "320x240"}).width, 320);
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--size", "16384x16384"}).height, 16384);
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--data-dir", "/tmp/k"}).data_dir, "/tmp/k");
}

TEST(CommandLineTest, TheReplayOptions) {
  struct Case {
    std::vector<std::string> args;
    int speed;  // 0: max; -1: refused
    // Unlike in the table above, the whole message has to match, not just its start.
    std::string error;
  } cases[] = {
      {{"--replay", "a.kobirec"}, 1, ""},
      {{"--replay=a.kobirec", "--replay-speed", "2"}, 2, ""},
      {{"--replay", "a.kobirec", "--replay-speed=4"}, 4, ""},
      {{"--replay", "a.kobirec", "--replay-speed", "8"}, 8, ""},
      {{"--replay", "a.kobirec", "--replay-speed", "max"}, 0, ""},
      {{"--replay-speed", "3"}, -1, "invalid argument '3' for --replay-speed: give 1, 2, 4, 8 or max"},
      {{"--replay-speed", "16"}, -1, "invalid argument '16' for --replay-speed: give 1, 2, 4, 8 or max"},
      {{"--replay-speed", "0"}, -1, "invalid argument '0' for --replay-speed: give 1, 2, 4, 8 or max"},
      {{"--replay-speed", "MAX"}, -1, "invalid argument 'MAX' for --replay-speed: give 1, 2, 4, 8 or max"},
      {{"--replay="}, -1, "option '--replay' needs a file"},
      {{"--record"}, -1, "option '--record' requires an argument"},
      {{"--record", "s.kobirec", "--replay", "a.kobirec"}, -1, "--record and --replay cannot go together"},
      {{"--replay"}, -1, "option '--replay' requires an argument"},
      {{"--repl", "a"}, -1,
       "option '--repl' is ambiguous; possibilities: '--replay' '--replay-speed' '--replay-screenshots'"},
      {{"--replay-screenshots", "shots"}, -1, "--replay-screenshots goes with --replay"},
      {{"--replay", "a.kobirec", "--replay-screenshots="}, -1, "option '--replay-screenshots' needs a directory"},
  };
  // A refused row stops after its message. Every accepted row names the same file, so only the
  // speed differs, and it is 1 when --replay-speed is not given.
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    if (c.speed < 0) {
      // Indexing the first argument needs a row with at least one, which every row here has.
      EXPECT_EQ(line.action, CommandLine::Action::Error) << c.args[0];
      EXPECT_EQ(line.error, c.error);
      continue;
    }
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    EXPECT_EQ(line.replay_file, "a.kobirec");
    EXPECT_EQ(line.replay_speed, c.speed);
  }
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--record", "s.kobirec"}).record_file, "s.kobirec");
  // "--rec" fits only --record, so it is accepted, while "--repl" above fits three options and is
  // refused.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--rec", "s.kobirec"}).record_file, "s.kobirec");
  // The screenshots directory is accepted here because --replay comes with it; the table shows it
  // refused alone.
  const CommandLine kept =
      ParseCommandLine(std::vector<std::string>{"--replay", "a.kobirec", "--replay-screenshots", "shots"});
  EXPECT_EQ(kept.replay_screenshots, "shots");
  // --link ends the reading of the line as --help does: the unknown option after it is not
  // reported.
  const CommandLine link = ParseCommandLine(std::vector<std::string>{"--link", "a.kobirec", "--bogus"});
  EXPECT_EQ(link.action, CommandLine::Action::Link);
  EXPECT_EQ(link.link_file, "a.kobirec");
}

TEST(CommandLineTest, OptionsHoldForTheRunAndAreNotRemembered) {
  // Apart from speech, each field differs between these two, so a value taken from the wrong one
  // shows up in the comparison.
  const WindowSettings remembered = With(1000, 750, true, Scaling::Nearest, Aspect::Square);
  const WindowSettings at_end = With(1100, 800, false, Scaling::Integer, Aspect::FourToThree);

  const CommandLine none = ParseCommandLine(std::vector<std::string>{});
  EXPECT_EQ(SettingsForRun(none, remembered), remembered);
  // With no options given, the state at the end is what gets remembered.
  EXPECT_EQ(SettingsToRemember(none, remembered, at_end), at_end);

  const CommandLine all = ParseCommandLine(
      std::vector<std::string>{"--window", "--size", "640x480", "--scale", "integer", "--aspect", "4:3"});
  EXPECT_EQ(SettingsForRun(all, remembered), With(640, 480, false, Scaling::Integer, Aspect::FourToThree));
  // Each field set on the command line keeps its remembered value, whatever the window looked like
  // at the end. Here all of them were set, so nothing from at_end gets through: the 1000x750
  // fullscreen window is remembered, not 1100x800.
  EXPECT_EQ(SettingsToRemember(all, remembered, at_end), remembered);

  // Speech, once asked for, is remembered until it is turned off.
  const CommandLine speak = ParseCommandLine(std::vector<std::string>{"--speak=text"});
  // Without --speak, the remembered speech holds for the run.
  EXPECT_EQ(SettingsForRun(none, Speaking(Speech::Text)).speech, Speech::Text);
  // Speech goes the other way from the window's options: the value given on the line is stored,
  // although the remembered one was off.
  EXPECT_EQ(SettingsToRemember(speak, remembered, at_end).speech, Speech::Text);
  // The settings at the end say speech is off, yet the remembered voice stays. Speech is taken
  // from the line or else from memory, not from the state at the end.
  EXPECT_EQ(SettingsToRemember(none, Speaking(Speech::Voice), With(900, 700, false)).speech, Speech::Voice);
  const CommandLine off = ParseCommandLine(std::vector<std::string>{"--speak=off"});
  EXPECT_EQ(SettingsToRemember(off, Speaking(Speech::Voice), With(900, 700, false)).speech, Speech::Off);

  // The window resized by hand is remembered; the fullscreen option is not.
  const CommandLine fullscreen = ParseCommandLine(std::vector<std::string>{"--fullscreen"});
  // The choice is made field by field: the size was not on the line, so 900x700 comes from the
  // end, while fullscreen was, so its old value false comes back.
  EXPECT_EQ(SettingsToRemember(fullscreen, With(0, 0, false), With(900, 700, true)), With(900, 700, false));
}

TEST(CommandLineTest, HelpNamesEveryOption) {
  const std::string usage = UsageText();
  // The list is kept by hand, so a new option or value is checked here only once it is added.
  for (const char* option :
       {"--help, -h", "--version, -V", "--fullscreen", "--window", "--size WIDTHxHEIGHT", "--scale", "--aspect",
        "--mute", "--speak[=HOW]", "voice", "text", "off", "--data-dir DIR", "--record FILE", "--replay FILE", "--replay-speed N", "--replay-screenshots DIR", "--link FILE", "sharp", "nearest", "integer", "4:3", "square"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(VersionText().rfind("kobi ", 0), 0u);
}

// --- The remembered window ---

class WindowFileTest : public ::testing::Test {
 protected:
  // Makes only the temporary directory. The config/kobi directories and the file are left out, so
  // that WriteWindowFile has to create them on a first write.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kobi-window-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "config" / "kobi" / kWindowFileName;
  }
  // This form of remove_all throws on failure, so a test that takes permissions away has to give
  // them back before it ends.
  void TearDown() override { fs::remove_all(dir_); }

  // Puts raw text in place without going through WriteWindowFile, so that damaged files can be
  // made. Binary mode keeps "\r\n" and zero bytes as they are, and earlier contents are replaced.
  void Write(const std::string& text) {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << text;
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(WindowFileTest, WrittenSettingsReadBackAndNothingIsLeftBeside) {
  // All rounds write to the same path, so from the second on an existing file has to be replaced
  // in full.
  for (const WindowSettings& settings :
       {With(1280, 960, false), With(333, 4444, true, Scaling::Integer, Aspect::Square),
        With(0, 0, false, Scaling::Nearest), Speaking(Speech::Voice), Speaking(Speech::Text)}) {
    ASSERT_EQ(WriteWindowFile(file_, settings), std::nullopt);
    const RememberedWindow read = ReadWindowFile(file_);
    EXPECT_EQ(read.settings, settings);
    EXPECT_EQ(read.note, std::nullopt);
    // Counts the directory's entries; 1 means that the window file is there and no temporary file
    // stayed with it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator()), 1);
  }
  // The file now holds the last round's settings, Speaking(Speech::Text). Its size is 0x0, which
  // is why the expected text has no size line.
  std::ifstream in(file_);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "# KOBI's window, as it was when the game last ended\n"
            "fullscreen = no\nscale = sharp\naspect = 4:3\nspeech = text\n");
}

TEST_F(WindowFileTest, DamagedOrMissingFileGivesDefaultsAndOneLineNote) {
  struct Case {
    std::string text;
    WindowSettings settings;
    std::string note;  // what the note says after the file's name; empty: no note
  };
  const Case cases[] = {
      {"size=1000x700\nfullscreen=yes\nscale=integer\naspect=square\n",
       With(1000, 700, true, Scaling::Integer, Aspect::Square), ""},
      {"# comment\n\n  size =  1000x700  \r\n", With(1000, 700, false), ""},
      {"size=1000x700\nscale=blurry\n", With(1000, 700, false),
       "line 2: scale 'blurry' is not sharp, nearest or integer; the defaults are used instead"},
      {"size=10x10\nfullscreen=1\naspect=wide\nhue=3\n", With(0, 0, false),
       "line 1: size '10x10' is not WIDTHxHEIGHT (and 3 more); the defaults are used instead"},
      {"fullscreen\n", With(0, 0, false), "line 1: 'fullscreen' is not key = value"},
      {"speech = text\n", Speaking(Speech::Text), ""},
      {"size=1000x700\nspeech = on\n", With(1000, 700, false),
       "line 2: speech 'on' is not voice, text or off; the defaults are used instead"},
      {std::string("size=1000x700\0\xff\n", 16), With(0, 0, false), "line 1: size '1000x700\\x00\\xff'"},
      {"scale=\x1b]2;owned\x07\n", With(0, 0, false), "line 1: scale '\\x1b]2;owned\\x07' is not sharp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(c.text);
    const RememberedWindow read = ReadWindowFile(file_);
    EXPECT_EQ(read.settings, c.settings);
    if (c.note.empty()) {
      EXPECT_EQ(read.note, std::nullopt);
    } else {
      // Has to be an ASSERT, because the lines below dereference the note.
      ASSERT_TRUE(read.note.has_value());
      // The note begins with the file's path, then the row's text; what follows is free.
      EXPECT_EQ(read.note->rfind(file_.string() + ": " + c.note, 0), 0u) << *read.note;
      // The note must stay on one line even when it quotes the file's contents.
      EXPECT_EQ(read.note->find('\n'), std::string::npos);
    }
  }

  fs::remove(file_);
  // A missing file gives the same defaults as a damaged one but no note, so the two can be told
  // apart.
  RememberedWindow missing = ReadWindowFile(file_);
  EXPECT_EQ(missing.settings, WindowSettings{});
  EXPECT_EQ(missing.note, std::nullopt) << "a first start is no fault: " << *missing.note;

  // The file is one long line starting with '#', which would pass as a comment if it were read
  // like the small files. The note asked for below can therefore not come from a bad setting.
  Write(std::string(100000, '#'));  // not ours
  RememberedWindow huge = ReadWindowFile(file_);
  EXPECT_EQ(huge.settings, WindowSettings{});
  EXPECT_TRUE(huge.note.has_value());
  fs::remove(file_);
  // A directory under the file's name must not be taken for a missing file: reading gives a note
  // and writing fails.
  fs::create_directories(file_);  // a directory where the file should be
  EXPECT_TRUE(ReadWindowFile(file_).note.has_value());
  EXPECT_NE(WriteWindowFile(file_, WindowSettings{}), std::nullopt);
}

TEST_F(WindowFileTest, FailedWriteSaysWhyAndLeavesTheOldFile) {
  // A file where the configuration directory should be: even root cannot write there.
  Write("");
  const fs::path blocked = file_ / "kobi" / kWindowFileName;
  // The write has to fail while making the parent directory, so the message names that directory
  // and not the window file.
  const auto refused = WriteWindowFile(blocked, With(640, 480, true));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->rfind("cannot create " + blocked.parent_path().string() + ": ", 0), 0u) << *refused;
  // Write("") left the file empty, so a size of 0 shows that the refused write put nothing into
  // it.
  EXPECT_EQ(fs::file_size(file_), 0u);

  // Puts good settings in place of the empty file, to be found unchanged after the next failure.
  ASSERT_EQ(WriteWindowFile(file_, With(1000, 700, false)), std::nullopt);
  // Mode 0500 forbids new names in the directory but leaves the existing file writable.
  // Overwriting that file in place would thus succeed and fail this test.
  ASSERT_EQ(::chmod(file_.parent_path().c_str(), 0500), 0);
  if (::access(file_.parent_path().c_str(), W_OK) == 0) GTEST_SKIP() << "root writes anywhere";
  // The mode is restored right after this call, before any assertion can return early; otherwise
  // TearDown could not empty the directory.
  const auto failure = WriteWindowFile(file_, With(640, 480, true));
  ::chmod(file_.parent_path().c_str(), 0700);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find(file_.parent_path().string()), std::string::npos);
  // The settings written before the failure must still be readable in full.
  EXPECT_EQ(ReadWindowFile(file_).settings, With(1000, 700, false));
}

// A link planted where the temporary file might go redirects nothing: the
// player's other file stays as it was and window.conf is a file of its own,
// readable by the player alone.
TEST_F(WindowFileTest, APlantedLinkRedirectsNothing) {
  fs::create_directories(file_.parent_path());
  const fs::path victim = file_.parent_path() / "precious.txt";
  {
    std::ofstream(victim) << "the player's own";
  }
  // Links at every name a writer of temporaries might guess: the player's
  // pid, the usual endings, the template of a temporary name itself.
  const std::string name = file_.filename().string();
  // Remembers each planted name, for the comparison of the whole directory at the end.
  std::set<std::string> planted;
  for (const std::string& guess : {"." + name + "." + std::to_string(::getpid()) + ".tmp", "." + name + ".tmp",
                                   "." + name + ".XXXXXX", name + ".tmp", name + ".new", name + "~"}) {
    fs::create_symlink(victim, file_.parent_path() / guess);
    planted.insert(guess);
  }
  // The write has to succeed with all these names taken, so it can neither give up on them nor
  // follow them.
  ASSERT_EQ(WriteWindowFile(file_, With(1000, 700, false)), std::nullopt);
  std::ifstream in(victim);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "the player's own");
  // is_symlink looks at the entry itself, not at what it points to, so this shows that the
  // settings went into a real file.
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_EQ(ReadWindowFile(file_).settings, With(1000, 700, false));
  // The mode has to be exactly 0600. Masking with perms::all leaves only the nine read, write and
  // execute bits in the comparison.
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Nothing of the write is left beside it.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(file_.parent_path())) names.insert(entry.path().filename());
  // The planted links are expected to be still there: the write may not clear them away, and it
  // may add only the window file.
  planted.insert({"precious.txt", kWindowFileName});
  EXPECT_EQ(names, planted);
}

TEST(WindowFilePathTest, FollowsTheXdgRules) {
  // An absolute XDG_CONFIG_HOME wins over HOME. When it is null, empty or relative, the path goes
  // under .config in HOME.
  EXPECT_EQ(WindowFilePath("/x/conf", "/home/p"), fs::path("/x/conf/kobi/window.conf"));
  EXPECT_EQ(WindowFilePath(nullptr, "/home/p"), fs::path("/home/p/.config/kobi/window.conf"));
  EXPECT_EQ(WindowFilePath("", "/home/p"), fs::path("/home/p/.config/kobi/window.conf"));
  EXPECT_EQ(WindowFilePath("relative", "/home/p"), fs::path("/home/p/.config/kobi/window.conf"));
  // With no usable variable the result is an empty path, not one relative to the current
  // directory. An empty HOME counts as unset.
  EXPECT_EQ(WindowFilePath(nullptr, nullptr), fs::path());
  EXPECT_EQ(WindowFilePath(nullptr, ""), fs::path());
}

}  // namespace
}  // namespace kobi
