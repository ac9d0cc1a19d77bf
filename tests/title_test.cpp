// The title screen: the pictures, the animation and its ending.
#include "menus/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "devices/machine.h"
#include "display/display.h"
#include "display/picture_file.h"
#include "headless/headless_platform.h"
#include "tests/support/screen_text.h"

namespace kobi {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TextAttributeAt;

const fs::path kPictures = KOBI_PICTURE_DIR;
const char* const kPictureNames[] = {"cat7.kbi", "tail11.kbi", "tail22.kbi"};

// The buffer holds 56676 bytes, the largest length the refusal cases below allow for a picture. A
// failed load marks the test as failed but does not stop it, so the caller still gets a buffer
// back.
std::vector<uint8_t> LoadImage(const char* name) {
  std::vector<uint8_t> buffer(56676);
  if (auto failure = LoadPicture(kPictures / name, buffer, 0, 0)) ADD_FAILURE() << *failure;
  return buffer;
}

// Whether the page shows `image` with its top-left pixel at (x, y).
bool Shows(const Display& d, int page, int x, int y, const std::vector<uint8_t>& image) {
  // Width and height are 16-bit, low byte first, and the pixel rows start at byte 4. Each row is
  // stored as four planes of `row_bytes` each, rounded up to whole bytes: 9 pixels take (9 + 7) /
  // 8 = 2 bytes a plane, so 8 bytes a row.
  const int w = image[0] | image[1] << 8, h = image[2] | image[3] << 8, row_bytes = (w + 7) / 8;
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) {
      int attribute = 0;
      // Plane k supplies bit k of the attribute, and the leftmost pixel is the top bit of its
      // byte. A pixel set in planes 1 and 3 alone has attribute 2 + 8 = 10.
      for (int plane = 0; plane < 4; ++plane)
        if (image[4 + (v * 4 + plane) * row_bytes + u / 8] & (0x80 >> (u % 8))) attribute |= 1 << plane;
      if (d.Attribute(page, x + u, y + v) != attribute) return false;
    }
  return true;
}

// 1 or 2 when that tail frame was the last one put, 0 when neither shows.
int TailOnTop(const Display& d) {
  // Both images are loaded on the first call and kept, as the tests call this from inside scripted
  // steps while the title runs.
  static const std::vector<uint8_t> frame1 = LoadImage("tail11.kbi");
  static const std::vector<uint8_t> frame2 = LoadImage("tail22.kbi");
  // The two frames have different places, three pixels apart across and two down, so each is
  // compared at its own. Only page 0, the visible one, is looked at.
  if (Shows(d, 0, 303, 228, frame1)) return 1;
  if (Shows(d, 0, 300, 230, frame2)) return 2;
  return 0;
}

// Looks at both pages, so that drawing on the hidden page counts too.
bool Blank(const Display& d) {
  for (int page = 0; page < 2; ++page)
    if (std::any_of(d.PagePixels(page), d.PagePixels(page) + kPageBytes, [](uint8_t a) { return a != 0; }))
      return false;
  return true;
}

// A platform that remembers every place the game moves the pointer to,
// and closes the window when the title runs far longer than any test needs.
class PointerTrail : public HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  // Records the place before passing it on, repeats included: the bounce test relies on seeing the
  // same starting place twice.
  void MoveMouse(int x, int y) override {
    moves.emplace_back(x, y);
    HeadlessPlatform::MoveMouse(x, y);
  }
  std::string TakeKeyText() override {
    ++polls_;
    return HeadlessPlatform::TakeKeyText();
  }
  // The count of key polls stands in for running time. Past 100000 polls the game is told to quit,
  // which Title::Run turns into a failure message, so a title that misses its ending cannot hang
  // the test.
  bool QuitRequested() override { return polls_ > 100000 || HeadlessPlatform::QuitRequested(); }
  std::vector<std::pair<int, int>> moves;

 private:
  long polls_ = 0;
};

struct Title {
  explicit Title(HeadlessPlatform::Options options = {}) : platform(options), machine(platform, display) {}
  // Returns nullopt when the title ended normally, otherwise the reason. QuitRequest is caught
  // here and becomes text with the clock in it, so a test comparing with nullopt reports when the
  // title was cut off.
  std::optional<std::string> Run(const fs::path& dir = kPictures) {
    try {
      return ShowTitle(machine, dir);
    } catch (const QuitRequest&) {
      return "the title did not end when the script said (clock " + std::to_string(platform.Clock()) + ")";
    }
  }

  // The order of these members matters: `machine` is built from `platform` and `display`, so it
  // must be declared after them.
  PointerTrail platform;
  Display display;
  Machine machine;
};

// A directory of picture files for one test, starting as copies of the
// generated pictures.
class PictureDir {
 public:
  PictureDir() {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The test's name tells directories of different tests apart; the random number does so for
    // several runs of one test at once.
    path_ = fs::temp_directory_path() / ("kobi_title_" + test + "_" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
    for (const char* name : kPictureNames) fs::copy_file(kPictures / name, path_ / name);
  }
  ~PictureDir() {
    // The error_code overload reports failure without a filesystem exception, which must not leave
    // a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    // Truncation replaces the copied picture entirely, and the temporary stream is closed at the
    // end of the statement, so the bytes are in the file before the title reads it.
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  fs::path path_;
};

// A load-image file whose header says `length` and which holds `data`.
std::string FileSaying(int length, const std::string& data) {
  // The header is seven bytes: 0xFD, four zeros, then the length, low byte first. 3525 becomes C5
  // 0D. `length` need not match the size of `data`; several cases depend on the two differing.
  return std::string{'\xFD', 0, 0, 0, 0, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} +
         data;
}

// A blank image of w x h in the capture layout.
std::string Image(int w, int h) {
  // The vector starts zeroed, so only the four size bytes need setting. 16 x 8 takes 4 + 8 rows x
  // 4 planes x 2 bytes = 68 bytes.
  std::vector<uint8_t> image(ImageBytes(w, h));
  image[0] = static_cast<uint8_t>(w & 0xFF);
  image[1] = static_cast<uint8_t>(w >> 8);
  image[2] = static_cast<uint8_t>(h & 0xFF);
  image[3] = static_cast<uint8_t>(h >> 8);
  return std::string(image.begin(), image.end());
}

// A well-formed file, for cases where only the picture's size matters. The image is a named local
// because the span merely points into it.
std::string PictureFile(int w, int h) {
  const std::string image = Image(w, h);
  return PictureFileBytes(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
}

TEST(TitlePictureTest, RefusesUnusableFilesBeforeDrawingAnything) {
  struct Case {
    const char* file;
    std::optional<std::string> contents;  // none: the file is missing
    std::string says;
  };
  // Marks the case in which a directory takes the file's name, so that the path exists but cannot
  // be read as a file.
  const std::string kDirectory = "<directory>";
  // The size cases are each one pixel too large for a 640 x 350 screen: 491 wide at x 150 ends at
  // 641, and 121 high at y 230 ends at 351. Cases with a bad tail file leave cat7.kbi good, so
  // they also show that nothing is drawn before all three pictures are accepted.
  const Case cases[] = {
      {"cat7.kbi", std::nullopt, "File not found"},
      {"tail22.kbi", std::nullopt, "File not found"},
      {"tail11.kbi", kDirectory, "cannot be read"},
      {"tail11.kbi", std::string("\xFD\0\0\0\0\x44", 6), "shorter than its 7-byte header"},
      {"cat7.kbi", FileSaying(2, std::string(2, '\x01')), "too few for a picture"},
      {"tail22.kbi", FileSaying(3525, std::string(3525, '\0')), "more than the 3524"},
      {"cat7.kbi", FileSaying(56677, std::string(56677, '\0')), "more than the 56676"},
      {"cat7.kbi", FileSaying(1000, std::string(999, '\0')), "shorter than its header says"},
      {"tail11.kbi", FileSaying(67, Image(16, 8).substr(0, 67)), "needs 68 bytes"},
      {"tail11.kbi", FileSaying(19, Image(9, 2).substr(0, 19)), "needs 20 bytes"},  // 9 wide: 2 bytes a row
      {"tail11.kbi", FileSaying(4, "\xFF\xFF\xFF\xFF"), "65535 x 65535"},
      {"cat7.kbi", PictureFile(491, 1), "would not lie wholly on the screen at (150, 1)"},
      {"cat7.kbi", PictureFile(1, 350), "would not lie wholly on the screen"},
      {"tail22.kbi", PictureFile(341, 1), "would not lie wholly on the screen at (300, 230)"},
      {"tail22.kbi", PictureFile(1, 121), "would not lie wholly on the screen"},
      {"tail11.kbi", PictureFile(338, 1), "would not lie wholly on the screen at (303, 228)"},
      {"tail11.kbi", PictureFile(1, 123), "would not lie wholly on the screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.says);
    PictureDir dir;
    // The good copy goes first: a missing-file case needs nothing more, and a directory cannot be
    // created while a file has its name.
    fs::remove(dir.path() / c.file);
    if (c.contents == kDirectory)
      fs::create_directory(dir.path() / c.file);
    else if (c.contents)
      dir.Write(c.file, *c.contents);

    Title title;
    const auto failure = title.Run(dir.path());
    ASSERT_TRUE(failure);
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the file's name.
    EXPECT_EQ(failure->rfind(std::string(c.file) + ": ", 0), 0u) << *failure;
    EXPECT_NE(failure->find(c.says), std::string::npos) << *failure;
    EXPECT_TRUE(Blank(title.display));
    // Below zero means the pointer is hidden; a refusal must not leave it showing.
    EXPECT_LT(title.machine.mouse.visibility, 0);
  }
}

TEST(TitlePictureTest, AcceptsTheLargestPicturesThatFitTheirPlaces) {
  struct Size {
    const char* file;
    int w, h;
  };
  using Set = std::array<Size, 3>;
  // These fill the places exactly: across, 150 + 490, 303 + 337 and 300 + 340 are all 640; down, 1
  // + 349, 228 + 122 and 230 + 120 are all 350. One pixel more is refused in the test above.
  const Set widest = {{{"cat7.kbi", 490, 1}, {"tail11.kbi", 337, 1}, {"tail22.kbi", 340, 1}}};
  const Set tallest = {{{"cat7.kbi", 1, 349}, {"tail11.kbi", 1, 122}, {"tail22.kbi", 1, 120}}};
  for (const Set& set : {widest, tallest}) {
    PictureDir dir;
    for (const Size& size : set) dir.Write(size.file, PictureFile(size.w, size.h));
    Title title;
    title.platform.Wait(0.2).Key('x');
    EXPECT_EQ(title.Run(dir.path()), std::nullopt);
  }
}

TEST(TitleScreenTest, EndsOnAKeyTypedAfterTheWaitingKeysAreDiscarded) {
  Title title;
  title.platform.Type("ab").Wait(0.5).Up().Key('z');
  // The first two keys arrive while the pictures are loading.
  title.platform.WaitForInput(title.platform.Clock() + 1);
  title.platform.WaitForInput(title.platform.Clock() + 1);
  // Taken after 'a' and 'b' have arrived but before the half second has passed. Had either key
  // ended the title, the clock would fall short of `typed` + 0.5 below.
  const double typed = title.platform.Clock();

  ASSERT_EQ(title.Run(), std::nullopt);
  EXPECT_GE(title.platform.Clock(), typed + 0.5);
  EXPECT_EQ(title.platform.TakeKeyText(), "");  // the arrow, both its characters, was taken
  EXPECT_FALSE(title.platform.ScriptDone());    // and the title did not wait for 'z'

  const Display& d = title.display;
  EXPECT_EQ(d.ActivePage(), 1);
  EXPECT_EQ(d.VisiblePage(), 0);
  EXPECT_LT(title.machine.mouse.visibility, 0);
  EXPECT_EQ(title.machine.MousePresent, 1);
  EXPECT_EQ(ReadText(d, 0, 22, 58, 21), "MOUSE is READY TO USE");
  EXPECT_EQ(ReadText(d, 0, 23, 55, 23), "Hit any key to continue");
  EXPECT_EQ(TextAttributeAt(d, 0, 22, 58), 10);
  EXPECT_EQ(TextAttributeAt(d, 0, 23, 55), 10);
  EXPECT_NE(TailOnTop(d), 0);
}

TEST(TitleScreenTest, EndsOnAMouseButtonWithThePointerShownUntilThen) {
  for (int buttons : {1, 2}) {
    SCOPED_TRACE(buttons);
    Title title;
    bool pointer_shown = false;
    title.platform.Wait(0.2).Then([&] { pointer_shown = title.platform.last_frame().pointer.shown; });
    title.platform.Wait(0.3).Press(buttons).Key('z');
    // A scripted action takes 0.05 s by itself, so the press comes after 0.2 + 0.05 for the look,
    // then 0.3 + 0.05: 0.6 s in all. The 'z' behind it must stay unread, which shows that the
    // button ended the title.
    const double pressed = title.platform.Clock() + 0.6;

    ASSERT_EQ(title.Run(), std::nullopt);
    EXPECT_TRUE(pointer_shown);
    EXPECT_NEAR(title.platform.Clock(), pressed, 0.02);
    EXPECT_FALSE(title.platform.ScriptDone());
    EXPECT_LT(title.machine.mouse.visibility, 0);
    EXPECT_EQ(title.display.ActivePage(), 1);
    EXPECT_EQ(title.display.VisiblePage(), 0);
  }
}

TEST(TitleScreenTest, WithoutAMouseOnlyAKeyEndsIt) {
  Title title({.has_mouse = false});
  title.platform.Wait(0.2).Press(1).Wait(0.5).Key('x');
  // The press comes at 0.25 s and the key at 0.25 + 0.5 + 0.05 = 0.8 s. Ending near 0.8 shows that
  // the press was ignored.
  const double typed = title.platform.Clock() + 0.8;

  ASSERT_EQ(title.Run(), std::nullopt);
  EXPECT_NEAR(title.platform.Clock(), typed, 0.02);
  EXPECT_EQ(title.machine.MousePresent, 0);
  EXPECT_FALSE(title.platform.last_frame().pointer.shown);
  EXPECT_TRUE(title.platform.moves.empty());
  EXPECT_EQ(ReadText(title.display, 0, 22, 58, 22), "MOUSE is NOT available");
}

TEST(TitleScreenTest, FirstFrameIsTheSecondTailAndColoursTheShimmerByTheNextFrameTime) {
  Title title({.start_clock = 1000.45});
  std::vector<std::pair<int, int>> seen;  // tail on top, colour of attribute 11
  // Runs inside the title's own waiting, so it sees the screen between two frames.
  auto look = [&] { seen.emplace_back(TailOnTop(title.display), title.display.Palette()[11]); };
  title.platform.Then(look).Wait(0.05).Then(look).Key('x');  // at 1000.50 and 1000.60

  ASSERT_EQ(title.Run(), std::nullopt);
  // Drawn at 1000.45, the next frame is due at 1000.55, which rounds to 1001.
  ASSERT_EQ(seen.size(), 2u);
  // 1001 % 16 is 9. The first look, at 1000.50, comes before the frame due at 1000.55 and sees
  // tail 2; the second, at 1000.60, comes after it and sees tail 1. That frame's successor is due
  // near 1000.65, which also rounds to 1001, so the colour stays.
  EXPECT_EQ(seen[0], std::make_pair(2, 1001 % 16));
  EXPECT_EQ(seen[1], std::make_pair(1, 1001 % 16));
}

TEST(TitleScreenTest, AFrameDueOnAHalfSecondColoursTheShimmerByTheEvenSecond) {
  // Drawn at x.4, the next frame is due at x.5 exactly: a half goes to the even second.
  for (double start : {1000.4, 1001.4, 1006.4}) {
    SCOPED_TRACE(start);
    // The expected seconds are 1000, 1002 and 1006, giving colours 8, 10 and 14. Rounding halves
    // upwards would fail for 1000.4 and 1006.4, and cutting off the fraction would fail for
    // 1001.4.
    const int even = static_cast<int>(start) % 2 == 0 ? static_cast<int>(start) : static_cast<int>(start) + 1;
    Title title({.start_clock = start});
    int colour = -1;
    title.platform.Then([&] { colour = title.display.Palette()[11]; }).Key('x');
    ASSERT_EQ(title.Run(), std::nullopt);
    EXPECT_EQ(colour, even % 16);
  }
}

TEST(TitleScreenTest, TailKeepsSwishingAndTheShimmerCyclingPastMidnight) {
  Title title({.start_clock = 86399.9});
  struct Look {
    double clock;
    int tail, colour;
  };
  std::vector<Look> looks;
  for (int i = 0; i < 26; ++i)  // every 0.05 s up to 86401.2
    title.platform.Then([&] {
      looks.push_back({title.platform.Clock(), TailOnTop(title.display), title.display.Palette()[11]});
    });
  title.platform.Key('x');

  ASSERT_EQ(title.Run(), std::nullopt);
  ASSERT_EQ(looks.size(), 26u);
  // Each frame stays at least 0.1 s, so looking twice as often sees every one.
  std::vector<int> frames;
  double last_change = 0;
  for (const Look& look : looks) {
    ASSERT_NE(look.tail, 0) << look.clock;
    // Successive looks at the same frame are merged, so `frames` holds one entry for each change
    // seen.
    if (frames.empty() || frames.back() != look.tail) {
      frames.push_back(look.tail);
      last_change = look.clock;
    }
    // 86400 and 86401 are 0 and 1 modulo 16; a due time of 86400.5 rounds to the even 86400.
    if (look.clock < 86400.35) {
      EXPECT_EQ(look.colour, 0) << look.clock;
    }
    // A frame's colour comes from its successor's due time, which is still ahead while the frame
    // shows. After 86400.55 that time must round to 86401; before 86400.35 it lies only about 0.1
    // s ahead and still rounds to 86400. Looks in between are not checked, as either frame may be
    // showing.
    if (look.clock > 86400.55) {
      EXPECT_EQ(look.colour, 1) << look.clock;
    }
  }
  // The looks span about 1.3 s, so frames of 0.1 s would make 13. The lower bound leaves room for
  // frames that last slightly longer.
  EXPECT_GE(frames.size(), 10u);
  EXPECT_LE(frames.size(), 14u);
  EXPECT_EQ(frames.front(), 2);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_NE(frames[i], frames[i - 1]);
  // The tail must still be changing in the second after midnight, 86400 s, and not stop when the
  // day's seconds run out.
  EXPECT_GT(last_change, 86401.0);
}

TEST(TitleScreenTest, PointerMovesOnePixelForEachFrameShownEvenWhenShowingOneTakesTime) {
  HeadlessPlatform::Options options;
  options.present_seconds = 0.004;
  Title title(options);
  title.platform.Wait(5).Key('x');
  ASSERT_EQ(title.Run(), std::nullopt);
  // One move is made before the loop, so it is taken off to leave the passes.
  const long passes = static_cast<long>(title.platform.moves.size()) - 1;
  EXPECT_NEAR(passes, title.platform.presents(), 2);
  // Showing a frame costs 4 ms here, which has to come out of the sixtieth of a second. Added on
  // top, it would make a pass about 20.7 ms and give only some 242 frames in five seconds instead
  // of 300.
  EXPECT_NEAR(title.platform.presents(), 5 * 60, 10);
}

TEST(TitleScreenTest, PointerBouncesBetweenItsTurningPoints) {
  Title title;
  title.platform.Wait(20).Key('x');
  ASSERT_EQ(title.Run(), std::nullopt);

  const auto& moves = title.platform.moves;
  // The last turn expected below, y's fourth, comes 148 + 3 x 296 = 1036 passes after the start,
  // so 1100 moves are enough to include it. The next would be y at 320 after 1332 passes, beyond
  // the roughly 1200 that twenty seconds allow.
  ASSERT_GT(moves.size(), 1100u);
  EXPECT_EQ(moves[0], std::make_pair(166, 172));  // before the loop
  EXPECT_EQ(moves[1], std::make_pair(166, 172));  // its first pass
  std::vector<int> x_turns, y_turns;
  // Starts at 2 because the first two places are equal and would give a step of zero.
  for (size_t i = 2; i < moves.size(); ++i) {
    const int dx = moves[i].first - moves[i - 1].first, dy = moves[i].second - moves[i - 1].second;
    ASSERT_EQ(std::abs(dx), 1) << i;
    ASSERT_EQ(std::abs(dy), 1) << i;
    // The last place has no successor to show whether it was a turn.
    if (i + 1 == moves.size()) break;
    // A turn is the place where the next step goes the other way, so the outermost pixel itself is
    // recorded: 600, 601, 600 gives 601.
    if (moves[i + 1].first - moves[i].first != dx) x_turns.push_back(moves[i].first);
    if (moves[i + 1].second - moves[i].second != dy) y_turns.push_back(moves[i].second);
  }
  EXPECT_EQ(x_turns, (std::vector<int>{601, 15}));
  EXPECT_EQ(y_turns, (std::vector<int>{320, 24, 320, 24}));
}

}  // namespace
}  // namespace kobi
