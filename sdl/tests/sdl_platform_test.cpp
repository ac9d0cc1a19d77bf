// The SDL machine on the dummy driver: keys, mouse, clock and waits.
#include "sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/page_pixels.h"

namespace kobi {
namespace {

// The window on SDL's dummy drivers: no display, no mouse, no sound card.
class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument, 0, keeps a value already in the environment, so a driver chosen outside
    // the test wins over the dummy one.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform_ = CreateSdlPlatform();
    ASSERT_NE(platform_, nullptr);
  }

  // Pushes a press and its release with no text between them, as for a key that types nothing.
  // SDL_PushEvent copies the event, so one struct serves for both.
  static void PushKeyDown(SDL_Keycode keycode, SDL_Scancode scancode, int modifiers = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = keycode;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = static_cast<uint16_t>(modifiers);
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
  }
  // Key down, its typed text, key up: the order SDL delivers them in.
  static void PushTypedKey(SDL_Keycode keycode, SDL_Scancode scancode, int modifiers, const char* text) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = keycode;
    down.key.keysym.scancode = scancode;
    down.key.keysym.mod = static_cast<uint16_t>(modifiers);
    SDL_PushEvent(&down);
    PushText(text);
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    SDL_PushEvent(&up);
  }
  static void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the array holds; the zeroed event supplies the terminator,
    // so a longer text is cut.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
  }

  std::vector<std::string> TakeAllKeys() {
    std::vector<std::string> keys;
    // An empty string means no key is waiting. An extended key such as "\0H" starts with a NUL but
    // has length 2, so it does not end the loop.
    for (std::string key = platform_->TakeKeyText(); !key.empty(); key = platform_->TakeKeyText()) {
      keys.push_back(key);
    }
    return keys;
  }

  std::unique_ptr<Platform> platform_;
};

TEST_F(SdlPlatformTest, EachKeyArrivesOnceInTheOrderTyped) {
  PushTypedKey(SDLK_SPACE, SDL_SCANCODE_SPACE, 0, " ");
  PushTypedKey(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, "a");  // in case the system types it too
  PushTypedKey(SDLK_r, SDL_SCANCODE_R, 0, "r");
  PushKeyDown(SDLK_UP, SDL_SCANCODE_UP);
  PushKeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN);
  PushTypedKey(SDLK_e, SDL_SCANCODE_E, 0, "\xc3\xa9");
  PushTypedKey(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, "8");
  PushTypedKey(SDLK_KP_2, SDL_SCANCODE_KP_2, 0, "2");        // Num Lock on, though SDL missed it
  PushKeyDown(SDLK_KP_2, SDL_SCANCODE_KP_2);                 // Num Lock off: Down
  PushKeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen, no key
  // Ten presses give nine keys, since Alt+Enter adds none. The explicit length 2 keeps the
  // character after the NUL: H is 72, the scan code of Up, and P is 80, that of Down.
  const std::vector<std::string> expected = {" ",    "\x01", "r", std::string("\0H", 2), "\r",
                                             "\xe9", "8",    "2", std::string("\0P", 2)};
  EXPECT_EQ(TakeAllKeys(), expected);
  EXPECT_EQ(platform_->TakeKeyText(), "");
}

TEST_F(SdlPlatformTest, FullKeyBufferDropsNewKeys) {
  // Nothing is read until all 300 texts are pushed. The first 256 fill the buffer, and the 44 "y"
  // must be lost rather than enter as reading makes room.
  for (int i = 0; i < 300; ++i) PushText(i < 256 ? "x" : "y");
  std::vector<std::string> keys = TakeAllKeys();
  EXPECT_EQ(keys.size(), 256u);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "y"), 0);
}

TEST_F(SdlPlatformTest, WaitEndsOnNewInputNotOnKeysAlreadyWaiting) {
  PushText("ab");
  EXPECT_EQ(platform_->TakeKeyText(), "a");
  // "b" is waiting, but only new input ends a wait: a tune waits with keys pending.
  double deadline = platform_->Clock() + 0.05;
  platform_->WaitForInput(deadline);
  EXPECT_GE(platform_->Clock(), deadline);
  EXPECT_EQ(platform_->TakeKeyText(), "b");

  PushText("c");
  deadline = platform_->Clock() + 20;
  platform_->WaitForInput(deadline);
  // The deadline is 20 seconds off, so returning before it shows that the input ended the wait.
  // The key must still be there afterwards.
  EXPECT_LT(platform_->Clock(), deadline);
  EXPECT_EQ(platform_->TakeKeyText(), "c");
}

TEST_F(SdlPlatformTest, CloseButtonAndSignalsAskToQuit) {
  EXPECT_FALSE(platform_->QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // The wait gives the platform a chance to take the quit event from SDL's queue.
  platform_->WaitForInput(platform_->Clock() + 20);
  EXPECT_TRUE(platform_->QuitRequested());
  EXPECT_TRUE(platform_->QuitRequested());  // and it stays so

  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    // The old platform goes first; assigning straight away would build the new one while the old
    // one still lived. The new one must start without the earlier request to quit.
    platform_.reset();
    platform_ = CreateSdlPlatform();
    ASSERT_FALSE(platform_->QuitRequested());
    // The default action of these signals ends the process, so the platform's handling must be in
    // place by now. raise returns after the handler has run, so the next line needs no wait.
    raise(signal);
    EXPECT_TRUE(platform_->QuitRequested());
  }
}

TEST_F(SdlPlatformTest, ClockIsTheLocalTimeOfDay) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  double expected = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  // Folds the difference into half a day either way, so that midnight between the two readings
  // does no harm. With 86399 expected and a clock of 0.5, -86398.5 + 129600 = 43201.5, and taking
  // off 43200 leaves 1.5 seconds.
  double difference = std::fmod(platform_->Clock() - expected + 86400.0 + 43200.0, 86400.0) - 43200.0;
  EXPECT_LT(std::abs(difference), 2.0);
}

TEST_F(SdlPlatformTest, NoMouseWithoutADisplay) {
  EXPECT_FALSE(platform_->HasMouse());
  // Without a mouse the move must leave no trace: the sample below reads 0, 0 and not 100, 100.
  platform_->MoveMouse(100, 100);
  MouseSample mouse = platform_->ReadMouse();
  EXPECT_EQ(mouse.buttons, 0);
  EXPECT_EQ(mouse.x, 0);
  EXPECT_EQ(mouse.y, 0);
}

TEST_F(SdlPlatformTest, PrintScreenSavesTheVisiblePageWithoutThePointer) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kobi-print-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in the string itself, so the path is taken from it
  // only afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::filesystem::path old_dir = std::filesystem::current_path();
  // The screenshot is saved in the current directory; a new, empty one makes it the single file
  // there.
  std::filesystem::current_path(dir);

  std::vector<uint8_t> page(kPagePixels);
  // Thirteen colours do not divide a row of 640 evenly, so each row starts three colours further
  // on and a shifted row would show.
  for (int i = 0; i < kPagePixels; ++i) page[i] = static_cast<uint8_t>(i % 13);
  const std::vector<uint8_t> packed = PackPage(page);
  Frame frame;
  frame.pixels = packed.data();
  for (int i = 0; i < 16; ++i) frame.palette[i] = static_cast<uint8_t>(63 - i);
  frame.pointer.shown = true;
  frame.pointer.x = 100;
  frame.pointer.y = 100;
  // A full mask gives the pointer a solid shape to be left out: the pixels around 100, 100 must
  // match the page like the rest.
  frame.pointer.pointer_mask.fill(0xffff);
  platform_->Present(frame);
  PushKeyDown(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN);
  // This call handles the pushed event and so saves the file; the game itself gets no key.
  EXPECT_EQ(platform_->TakeKeyText(), "");
  // Goes back before the checks below, since a failed ASSERT returns at once and would leave later
  // tests in the temporary directory.
  std::filesystem::current_path(old_dir);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("kobi-", 0), 0u);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, files[0].c_str()), 0);
  // The order counts: the begin call fills in width and height from the file, the format sets
  // three bytes a pixel, and PNG_IMAGE_SIZE works from all of these.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  for (int i = 0; i < kPagePixels; ++i) {
    uint32_t want = ColourToRgb(frame.palette[page[i]]);
    uint32_t got = static_cast<uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    // ASSERT stops at the first wrong pixel instead of reporting one failure for each.
    ASSERT_EQ(got, want) << "pixel " << i;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kobi

namespace kobi {
namespace {

TEST(SdlScreenshotKeyTest, F12SavesAScreenshotNamedInTheWindowTitle) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string pattern = (std::filesystem::temp_directory_path() / "kobi-f12-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    auto platform = CreateSdlPlatform();
    ASSERT_NE(platform, nullptr);
    SDL_Window* window = nullptr;
    // Looks the window up by trying ids from 1, as the platform is not asked for it.
    for (Uint32 id = 1; id < 1000 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "KOBI");
    std::vector<uint8_t> page(kPageBytes, TwoPixels(3));
    Frame frame;
    frame.pixels = page.data();
    platform->Present(frame);

    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_F12;
    event.key.keysym.scancode = SDL_SCANCODE_F12;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
    EXPECT_EQ(platform->TakeKeyText(), "");  // the game never sees the key

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      files.push_back(entry.path().filename());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("kobi-", 0), 0u);
    const std::string title = SDL_GetWindowTitle(window);
    // The title must hold the whole file name found on disk, not merely differ from "KOBI".
    EXPECT_NE(title.find(files[0]), std::string::npos) << title;
  }
  // The block above has ended, so the platform is gone before its working directory is left and
  // removed.
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kobi
