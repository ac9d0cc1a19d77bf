// The mouse buttons from SDL's events, on a real X server only (the dummy
// driver has no mouse): kobi_e2e_mouse_on_x11 runs these in an Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "display/display.h"
#include "sdl/sdl_platform.h"
#include "platform/page_pixels.h"

namespace kobi {
namespace {

class SdlMouseOnX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform_ = CreateSdlPlatform();
    ASSERT_NE(platform_, nullptr);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
      GTEST_SKIP() << "no mouse on this video driver; kobi_e2e_mouse_on_x11 runs this on X";
    Frame frame;
    frame.pixels = page_.data();
    platform_->Present(frame);
    for (Uint32 id = 1; id < 1000 && window_ == 0; ++id)
      if (SDL_GetWindowFromID(id) != nullptr) window_ = id;
    platform_->ReadMouse();  // whatever the desktop sent as the window opened
  }
  void TearDown() override { platform_.reset(); }

  void Button(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window_;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = 100;
    event.button.y = 100;
    SDL_PushEvent(&event);
  }
  void LoseFocus() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window_;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
  }

  std::unique_ptr<DesktopPlatform> platform_;
  std::vector<uint8_t> page_ = std::vector<uint8_t>(kPageBytes, TwoPixels(1));
  Uint32 window_ = 0;
};

// A button pressed in the window and let go over another one: its release
// never comes, and the window losing the focus lets it go.
TEST_F(SdlMouseOnX11Test, AButtonHeldWhenTheFocusGoesIsLetGo) {
  Button(true);
  EXPECT_EQ(platform_->ReadMouse().buttons, 1);
  EXPECT_EQ(platform_->ReadMouse().buttons, 1);  // still held
  EXPECT_TRUE(platform_->WaitingButtons().held);
  LoseFocus();
  EXPECT_EQ(platform_->ReadMouse().buttons, 0);
  EXPECT_FALSE(platform_->WaitingButtons().held);
}

// A click between two reads is seen by the second, and a press held across
// a discard point is kept even when it is let go before the next read.
TEST_F(SdlMouseOnX11Test, AClickIsReadOnceAndAHeldPressOutlastsADiscard) {
  Button(true);
  Button(false);
  EXPECT_EQ(platform_->TakeKeyText(), "");  // as a pass of the game looks at the keys first
  EXPECT_TRUE(platform_->WaitingButtons().pressed);
  EXPECT_EQ(platform_->ReadMouse().buttons, 1);
  EXPECT_EQ(platform_->ReadMouse().buttons, 0);

  Button(true);
  Button(false);
  platform_->ForgetButtonPresses();
  EXPECT_EQ(platform_->ReadMouse().buttons, 0);

  Button(true);
  platform_->ForgetButtonPresses();
  Button(false);
  EXPECT_EQ(platform_->ReadMouse().buttons, 1);
  EXPECT_EQ(platform_->ReadMouse().buttons, 0);
}

}  // namespace
}  // namespace kobi
