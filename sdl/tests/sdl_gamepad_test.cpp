// The gamepad through SDL's game controller interface, with a virtual
// controller plugged in while the game runs: on the dummy driver, and again
// on a real X server (kobi_e2e_gamepad_on_x11), where the wait sleeps on the
// X connection and a controller's input never wakes it by itself. Each
// controller's device node appears in an input devices' directory of the
// test's own, which the window watches before it starts SDL's controllers.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_repeat.h"
#include "sdl/joystick_watch.h"
#include "sdl/sdl_gamepad.h"
#include "sdl/sdl_platform.h"
#include "platform/page_pixels.h"

namespace kobi {
namespace {

std::string Extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

class SdlGamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // SDL passes on a controller's presses only to the window with the
    // keyboard focus, which the dummy driver never gives.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    char name[] = "/tmp/kobi-input-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    devices_ = name;
    Start();
  }
  void Start() {
    PlatformOptions options;
    options.input_devices = devices_.c_str();
    platform_ = CreateSdlPlatform(options);
    ASSERT_NE(platform_, nullptr);
    ShowFirstPicture();
  }
  // The device node the kernel makes for a joystick, as udev makes it.
  void AddDeviceNode(const std::string& name) { std::ofstream(std::filesystem::path(devices_) / name).put('\n'); }
  // The window looks for gamepads once the game has shown its first picture.
  void ShowFirstPicture() {
    Frame frame;
    frame.pixels = page_.data();
    platform_->Present(frame);
  }
  void TearDown() override {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    platform_.reset();
    std::filesystem::remove_all(devices_);
  }

  // Plugs in a controller with every button and axis of SDL's standard one.
  void PlugIn() {
    AddDeviceNode("js0");
    Settle();
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device_));
    Settle();
  }
  void Settle() { platform_->WaitForInput(platform_->Clock() + 0.02); }

  std::vector<std::string> Press(SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(joystick_, button, 1);
    Settle();
    SDL_JoystickSetVirtualButton(joystick_, button, 0);
    Settle();
    return TakeAllKeys();
  }
  std::vector<std::string> Tilt(SDL_GameControllerAxis axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    Settle();
    return TakeAllKeys();
  }
  std::vector<std::string> TakeAllKeys() {
    std::vector<std::string> keys;
    for (std::string key = platform_->TakeKeyText(); !key.empty(); key = platform_->TakeKeyText())
      keys.push_back(key);
    return keys;
  }

  std::vector<uint8_t> page_ = std::vector<uint8_t>(kPageBytes, 0);
  std::string devices_;
  std::unique_ptr<Platform> platform_;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

using Keys = std::vector<std::string>;

TEST_F(SdlGamepadTest, ButtonsGiveTheKeysOfTheKeyboard) {
  PlugIn();  // after the start
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_A), Keys{" "});
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_X), Keys{"\t"});
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_START), Keys{"\r"});
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_BACK), Keys{"\x1b"});
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_DPAD_UP), Keys{Extended(72)});
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN), Keys{Extended(80)});
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), Keys{Extended(75)});
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), Keys{Extended(77)});
  // Any other button gives a key too, for the title; one the game uses nowhere else.
  for (auto button : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}) {
    EXPECT_EQ(Press(button), Keys{Extended(0)}) << button;
  }
}

TEST_F(SdlGamepadTest, LeftStickActsAsTheArrowsPastItsDeadZone) {
  PlugIn();
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTX, 8000), Keys{});  // a resting stick's drift
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTX, 30000), Keys{Extended(77)});
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTX, 32767), Keys{});  // still the same press
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTX, 12000), Keys{});  // eased, not let go
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTX, 30000), Keys{});
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTX, 0), Keys{});
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTX, -32768), Keys{Extended(75)});
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTX, 0), Keys{});
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTY, -20000), Keys{Extended(72)});
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_LEFTY, 20000), Keys{Extended(80)});
  EXPECT_EQ(Tilt(SDL_CONTROLLER_AXIS_RIGHTX, 32767), Keys{});  // the right stick does nothing
}

TEST_F(SdlGamepadTest, KeyboardKeepsWorkingAndAControllerCanComeAndGo) {
  PlugIn();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.text[0] = 'q';
  SDL_PushEvent(&text);
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, 1);
  Settle();  // ends on the typed key
  Settle();
  Keys keys = TakeAllKeys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (Keys{" ", "q"}));

  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  SDL_JoystickDetachVirtual(device_);
  device_ = -1;
  Settle();
  PlugIn();  // plugged in again
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_START), Keys{"\r"});
}

TEST_F(SdlGamepadTest, APressEndsAWaitWithNothingElseDue) {
  PlugIn();
  // The player presses a button while a menu waits for them.
  std::thread player([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, 1);
  });
  const double start = platform_->Clock();
  platform_->WaitForInput(start + 20);
  player.join();
  EXPECT_LT(platform_->Clock(), start + 10) << "the press did not end the wait";
  EXPECT_EQ(TakeAllKeys(), Keys{" "});
}

TEST_F(SdlGamepadTest, HeldDirectionRepeatsUntilLetGo) {
  PlugIn();
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
  const double start = platform_->Clock();
  // The wait ends on each repeat, as on a key from the keyboard.
  while (platform_->Clock() < start + KeyRepeat::kDelay + 1.5 * KeyRepeat::kInterval)
    platform_->WaitForInput(start + 5);
  const Keys held = TakeAllKeys();
  EXPECT_GE(held.size(), 3u);
  EXPECT_EQ(held, Keys(held.size(), Extended(80)));
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
  Settle();
  TakeAllKeys();
  platform_->WaitForInput(platform_->Clock() + 3 * KeyRepeat::kInterval);
  EXPECT_EQ(TakeAllKeys(), Keys{});
}

TEST_F(SdlGamepadTest, ControllerPluggedInBeforeTheStartWorks) {
  platform_.reset();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device_, 0);
  joystick_ = SDL_JoystickOpen(device_);
  AddDeviceNode("js0");
  Start();
  Settle();
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_A), Keys{" "});
}

// A player without a controller does not pay for SDL's: it starts only when
// a joystick's device appears, not for a keyboard's or a mouse's.
TEST_F(SdlGamepadTest, NoControllerNoControllerSubsystem) {
  AddDeviceNode("event9999");  // a device the kernel tells of no joystick's buttons
  AddDeviceNode("mouse0");
  Settle();
  platform_->WaitForInput(platform_->Clock() + 0.3);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK), 0u);
  PlugIn();
  EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  EXPECT_EQ(Press(SDL_CONTROLLER_BUTTON_X), Keys{"\t"});
}

// The capabilities the kernel gives for a device's keys: the highest word
// first, 64 bits each.
TEST(JoystickWatchTest, AJoystickIsToldByItsButtons) {
  struct Case {
    const char* capabilities;
    bool joystick;
  };
  for (const Case& c : {
           Case{"1f0000 0 0 0 0", false},  // a mouse: BTN_LEFT (0x110) and its neighbours
           Case{"402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe", false},  // a keyboard
           Case{"7fdb000000000000 0 0 0 0", true},         // a gamepad: BTN_SOUTH (0x130) and on
           Case{"ffff00000000 0 0 0 0", true},             // a joystick: BTN_TRIGGER (0x120) and on
           Case{"1 0 0 0 0", false},                       // 0x100, BTN_0 of a tablet's pad
           Case{"0", false},
           Case{"", false},
           Case{"zz 0 0 0 0", false},
       }) {
    EXPECT_EQ(sdl::LooksLikeJoystick(c.capabilities), c.joystick) << c.capabilities;
  }
}

// Each direction of the pad repeats while held, as the arrow keys do; the
// other buttons give their key once.
TEST(GamepadKeysTest, OnlyThePadsDirectionsRepeat) {
  for (auto button : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                      SDL_CONTROLLER_BUTTON_DPAD_RIGHT})
    EXPECT_TRUE(sdl::GamepadButtonKey(button).repeats) << button;
  for (auto button : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_START,
                      SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_B})
    EXPECT_FALSE(sdl::GamepadButtonKey(button).repeats) << button;
}

}  // namespace
}  // namespace kobi
