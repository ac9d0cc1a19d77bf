// The game's machine on a web page: the canvas, the page's key and pointer
// events, Web Audio and the clock, through the functions of web_library.js.
#include "web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "platform/key_table.h"
#include "platform/page_pixels.h"
#include "platform/button_latch.h"
#include "platform/changed_rows.h"
#include "platform/gamepad_keys.h"
#include "platform/key_queue.h"
#include "platform/key_repeat.h"
#include "platform/scaler.h"
#include "platform/screenshot_picture.h"
#include "platform/window_picture.h"

extern "C" {
// web_library.js
void kobi_web_open(void* platform, char* key, char* code, int buffer_size);
void kobi_web_wait(double milliseconds);
void kobi_web_wake();
void kobi_web_show(const uint32_t* pixels, int width, int height, int first_row, int row_count);
void kobi_web_show_picture(const uint32_t* pixels, int first_row, int row_count);
int kobi_web_play_area(int has, int x, int y, int w, int h, int status_x, int status_y, int status_w, int status_h);
void kobi_web_tone(int hz, double seconds);
void kobi_web_error(const char* title, const char* text);
void kobi_web_screenshot(const uint8_t* indices, const uint8_t* rgb, const char* name);
void kobi_web_toggle_fullscreen();
void kobi_web_ended(int status);
void kobi_web_screen(int keys_strip);  // 0: no key strip, 1: all its keys, 2: its Esc alone
void kobi_web_text_wanted(int wanted);
}

namespace kobi {

namespace {

// This is the size of both name buffers. OnKeyDown reads them up to a zero byte, so a name has to
// fit in 63 bytes plus that zero.
constexpr int kKeyNameSize = 64;
// WaitForInput sleeps in slices of at most this length and looks at the clock again after each
// one. A deadline one second away therefore takes at least four slices when no input comes.
constexpr int kLongestSleepMs = 250;

// The page's modifier bits, as web_library.js sends them.
constexpr int kAlt = 1;
constexpr int kCtrl = 2;
constexpr int kNumLock = 4;
constexpr int kMeta = 8;

// time() counts whole seconds, so the part below a second comes from the page's millisecond timer.
// 13:30:05 gives 46800 + 1800 + 5 = 48605, plus that fraction.
double LocalSecondsSinceMidnightNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  double fraction = std::fmod(emscripten_get_now() / 1000.0, 1.0);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

struct PageKeyName {
  std::string_view key;  // KeyboardEvent.key
  NamedKey named;
};

// The page's names of the keys that the shared key table knows.
constexpr PageKeyName kNamedKeys[] = {
    {"Enter", NamedKey::Enter},
    {"Escape", NamedKey::Escape},
    {"Tab", NamedKey::Tab},
    {"Backspace", NamedKey::Backspace},
    {"ArrowUp", NamedKey::Up},
    {"ArrowDown", NamedKey::Down},
    {"ArrowLeft", NamedKey::Left},
    {"ArrowRight", NamedKey::Right},
    {"Home", NamedKey::Home},
    {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},
    {"PageDown", NamedKey::PageDown},
    {"Insert", NamedKey::Insert},
    {"Delete", NamedKey::Delete},
    {"F1", NamedKey::F1},
    {"F2", NamedKey::F2},
    {"F3", NamedKey::F3},
    {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},
    {"F6", NamedKey::F6},
    {"F7", NamedKey::F7},
    {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},
    {"F10", NamedKey::F10},
    {"F11", NamedKey::F11},
    {"F12", NamedKey::F12},
    {"PrintScreen", NamedKey::PrintScreen},
};

struct PageKeypadName {
  std::string_view code;  // KeyboardEvent.code
  KeypadKey keypad;
};

// Keypad keys are matched by code because their key changes with Num Lock: Numpad7 reports "7" or
// "Home". One press can thus carry both a named key and a keypad key, and ClassifyKey gets both.
constexpr PageKeypadName kKeypadKeys[] = {
    {"Numpad0", KeypadKey::K0}, {"Numpad1", KeypadKey::K1},          {"Numpad2", KeypadKey::K2},
    {"Numpad3", KeypadKey::K3}, {"Numpad4", KeypadKey::K4},          {"Numpad5", KeypadKey::K5},
    {"Numpad6", KeypadKey::K6}, {"Numpad7", KeypadKey::K7},          {"Numpad8", KeypadKey::K8},
    {"Numpad9", KeypadKey::K9}, {"NumpadDecimal", KeypadKey::Point},
};

// A key that types a character has that character as its KeyboardEvent.key.
bool TypesCharacter(std::string_view key) {
  if (key.empty()) return false;
  // The first byte of a UTF-8 character tells its length, and the name must be exactly that long.
  // "é" starts with 0xc3 and has 2 bytes, so it passes. "Enter" starts with an ASCII byte but has
  // 5, so it is a key's name.
  auto first = static_cast<unsigned char>(key[0]);
  size_t length = first < 0x80 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
  return key.size() == length;
}

class WebPage final : public WebPlatform {
 public:
  // The page receives this object's address and its two name buffers, so the object must stay
  // where it is for as long as events can arrive. The call stands in the body because all members
  // are initialised by then.
  WebPage() : clock_at_start_(LocalSecondsSinceMidnightNow()), now_at_start_(emscripten_get_now()) {
    kobi_web_open(this, key_, code_, kKeyNameSize);
  }

  // The wall clock is read once and the page's timer is added to it, so a change of the system
  // time does not make the game's clock jump. It does not wrap at midnight: a start at 86390 reads
  // 86410 twenty seconds later.
  double Clock() override { return clock_at_start_ + (emscripten_get_now() - now_at_start_) / 1000.0; }

  std::string TakeKeyText() override {
    return keys_.Take();
  }

  bool HasMouse() override { return true; }
  MouseSample ReadMouse() override {
    return {buttons_.Take(), mouse_x_, mouse_y_};
  }
  void ForgetButtonPresses() override { buttons_.ForgetPresses(); }
  ButtonsWaiting WaitingButtons() override { return {buttons_.HasPress(), buttons_.Held()}; }
  // A page's display does not go away while the game runs.
  void OnDisplayLost(std::function<int()>) override {}

  // A page cannot move the system pointer: the game's pointer goes there,
  // and the next motion brings it back under the system's.
  void MoveMouse(int x, int y) override {
    mouse_x_ = std::clamp(x, 0, kScreenWidth - 1);
    mouse_y_ = std::clamp(y, 0, kScreenHeight - 1);
  }

  // Closing the page saves through OnPageHidden; the game never has to leave.
  bool QuitRequested() override { return false; }

  void WatchForNameEntry(std::function<bool()> waiting_for_name) override {
    waiting_for_name_ = std::move(waiting_for_name);
  }

  void WatchPlayArea(std::function<std::optional<PlayArea>()> play_area) override {
    play_area_ = std::move(play_area);
  }

  void Present(const Frame& frame) override {
    if (frame.pixels == nullptr) return;
    // The on-screen keyboard comes with the name entry's prompt and goes with it.
    if (screen_ == Screen::Game) WantText(waiting_for_name_ && waiting_for_name_());
    bool whole = TellPlayArea(screen_ == Screen::Game && play_area_ ? play_area_() : std::nullopt);
    presented_ = true;
    // The canvas takes whole rows: the band from the first changed row to
    // the last.
    int first_row = kScreenHeight, last_row = -1;
    changed_.clear();
    if (frame.page_changed) CopyChangedRows(frame.pixels, page_.data(), frame.changed_rows, changed_);
    for (const ScreenRegion& region : changed_) {
      first_row = std::min(first_row, region.first_row);
      last_row = std::max(last_row, region.last_row);
    }
    if (!SamePointer(frame.pointer, pointer_)) {
      PointerRows(pointer_, first_row, last_row);
      PointerRows(frame.pointer, first_row, last_row);
    }
    pointer_ = frame.pointer;
    whole = whole || frame.palette != palette_;
    palette_ = frame.palette;
    if (whole) {
      first_row = 0;
      last_row = kScreenHeight - 1;
    }
    if (last_row >= first_row) Redraw(first_row, last_row);
  }

  void WaitForInput(double deadline) override {
    for (;;) {
      double remaining = deadline - Clock();
      // The flag is tested before sleeping, so input that came since the last wait ends this one
      // at once. Writing the test as !(remaining > 0) also ends the wait for a deadline that is
      // not a number.
      if (input_arrived_ || !(remaining > 0)) break;
      input_arrived_ = false;
      // Rounding up keeps a remainder of 0.4 ms from becoming a sleep of 0 ms. A remainder of 2 s
      // is cut to 250 ms and the loop comes round again.
      kobi_web_wait(std::clamp(std::ceil(remaining * 1000.0), 1.0, double{kLongestSleepMs}));
    }
    // Input ends one wait only; the next one sleeps until something new arrives or its deadline
    // passes.
    input_arrived_ = false;
  }

  void QueueSound(int hz, double seconds) override {
    if (seconds > 0) kobi_web_tone(hz, seconds);
  }

  void ShowError(const std::string& title, const std::string& text) override {
    kobi_web_error(title.c_str(), text.c_str());
  }

  void OnPageHidden(std::function<void()> save) override { save_ = std::move(save); }
  void ShowEnded(int status) override {
    save_ = nullptr;
    kobi_web_ended(status);
  }
  void StartAgain() override {
    keys_.Clear();
    buttons_.ReleaseAll();
    gamepad_keys_.Reset();
  }

  void OnScreen(Screen screen) override {
    screen_ = screen;
    WantText(false);
    TellPlayArea(std::nullopt);  // the page fits the whole picture again, which draws it all
    kobi_web_screen(screen == Screen::Keys ? 1 : screen == Screen::Game ? 2 : 0);
  }

  // --- From the page's events ---

  void OnKeyDown(bool repeat, int modifiers) {
    std::string_view key(key_);
    std::string_view code(code_);
    KeyPress press;
    for (const PageKeyName& name : kNamedKeys) {
      if (name.key == key) press.named = name.named;
    }
    for (const PageKeypadName& name : kKeypadKeys) {
      if (name.code == code) press.keypad = name.keypad;
    }
    // Only a single ASCII letter counts, in lower case, so Shift and Caps Lock make no difference
    // to key combinations. The casts matter because isalpha and tolower are undefined for negative
    // values.
    if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
      press.letter = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    }
    press.alt = (modifiers & kAlt) != 0;
    press.ctrl = (modifiers & kCtrl) != 0;
    // The page says what the keypad key typed: a digit means Num Lock is on.
    press.num_lock = press.keypad != KeypadKey::None ? TypesCharacter(key) : (modifiers & kNumLock) != 0;
    KeyDown meaning = ClassifyKey(press);
    switch (meaning.action) {
      case KeyAction::Key:
        PushKey(std::move(meaning.key_text));
        break;
      case KeyAction::ToggleFullscreen:
        // A held key repeats, which would flip the display back and forth. Ordinary keys are
        // queued on repeats as well.
        if (!repeat) kobi_web_toggle_fullscreen();
        break;
      case KeyAction::Screenshot:
        if (!repeat) TakeScreenshot();
        break;
      case KeyAction::None:
        // With the Meta key down the press is a shortcut, such as Cmd+R, and must not type its
        // letter into the game.
        if (!meaning.blocks_text && (modifiers & kMeta) == 0 && TypesCharacter(key)) {
          for (std::string& text : KeyTextsFromTypedText(key)) PushKey(std::move(text));
        }
        break;
    }
    // This wakes the game even if the key produced no text, so a wait can end with the key queue
    // empty.
    Wake();
  }

  void OnPointer(double x, double y, int pressed, int released) {
    // A framed board's page gives the screen pixel itself.
    const PictureRect rect = picture_only_ ? PictureRect{0, 0, kScreenWidth, kScreenHeight} : LetterboxRect(width_, height_);
    MouseSample at = WindowToScreen(rect, x, y);
    mouse_x_ = at.x;
    mouse_y_ = at.y;
    if (pressed != 0) buttons_.Press(pressed);
    if (released != 0) buttons_.Release(released);
    Wake();
  }

  void ReleaseButtons() { buttons_.ReleaseAll(); }

  // Text from the page's hidden text field (an on-screen keyboard), one
  // character at a time in the key name buffer.
  void OnTypedText() {
    // This shares the buffer with OnKeyDown, so the page has to fill it anew right before each
    // call.
    for (std::string& text : KeyTextsFromTypedText(key_)) PushKey(std::move(text));
    Wake();
  }

  // --- The Gamepad API's standard gamepad, looked at on every animation frame ---

  void OnGamepadButton(int index, bool down) {
    std::string key = gamepad_keys_.Button(PadButtonAt(index), down, Clock());
    if (key.empty()) return;
    PushKey(std::move(key));
    Wake();
  }

  void OnGamepadStick(int axis, int value) {
    // Only the first stick's two axes steer: 0 is horizontal and 1 vertical.
    if (axis != 0 && axis != 1) return;
    std::string key = gamepad_keys_.Stick(axis == 0, value, Clock());
    if (key.empty()) return;
    PushKey(std::move(key));
    Wake();
  }

  void RepeatHeldDirection() {
    // Several repeats can fall due between two animation frames. If 3 are due, the held key is
    // queued three times and the game is woken once.
    const int due = gamepad_keys_.RepeatsDue(Clock());
    for (int i = 0; i < due; ++i) PushKey(gamepad_keys_.held());
    if (due > 0) Wake();
  }

  void GamepadsGone() { gamepad_keys_.Reset(); }

  void Resize(int width, int height) {
    // A canvas of no size becomes 1 by 1, so pixels_ is never empty after the first call. Redraw
    // takes an empty one to mean that no size is known yet.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    shown_palette_.fill(0xff);                     // every row again, bars too
    if (presented_) Redraw(0, kScreenHeight - 1);  // else the game's first picture draws it all
  }

  void PageHidden() {
    // There is nothing to call before OnPageHidden has been given a callback or after ShowEnded
    // has dropped it.
    if (save_) save_();
  }

 private:
  void Wake() {
    // The flag is set first, so that the loop in WaitForInput finds it when the sleep ends. It
    // also keeps the event for the next wait if none is running.
    input_arrived_ = true;
    kobi_web_wake();
  }

  // The standard gamepad's button numbers, as the Gamepad API gives them.
  static PadButton PadButtonAt(int index) {
    constexpr PadButton kStandard[] = {
        PadButton::South, PadButton::East,  PadButton::West,  PadButton::North,
        PadButton::Other, PadButton::Other, PadButton::Other, PadButton::Other,
        PadButton::Back,  PadButton::Start, PadButton::Other, PadButton::Other,
        PadButton::Up,    PadButton::Down,  PadButton::Left,  PadButton::Right};
    // Numbers outside the table, such as -1 or 16, count as Other.
    return index >= 0 && index < static_cast<int>(std::size(kStandard)) ? kStandard[index] : PadButton::Other;
  }

  void WantText(bool wanted) {
    // Present asks at each picture of a game, but only a change is passed on to the page.
    if (wanted == text_wanted_) return;
    text_wanted_ = wanted;
    kobi_web_text_wanted(wanted ? 1 : 0);
  }

  // Tells the page where the game is played when that changes; gives
  // whether the page now wants the picture drawn otherwise (all of it again).
  bool TellPlayArea(std::optional<PlayArea> area) {
    if (area == told_area_) return false;
    told_area_ = area;
    const PlayArea at = area.value_or(PlayArea{});
    const bool framed = kobi_web_play_area(area ? 1 : 0, at.board_x, at.board_y, at.board_w, at.board_h,
                                           at.status_x, at.status_y, at.status_w, at.status_h) != 0;
    if (framed == picture_only_) return false;
    picture_only_ = framed;
    return true;
  }

  void PushKey(std::string key_text) {
    keys_.Push(std::move(key_text));
  }

  void Redraw(int first_row, int last_row) {
    if (pixels_.empty() && !picture_only_) return;
    if (palette_ != shown_palette_) {
      first_row = 0;
      last_row = kScreenHeight - 1;
    }
    std::memcpy(PageRow(composed_.data(), first_row), PageRow(page_.data(), first_row),
                static_cast<size_t>(last_row - first_row + 1) * kPageRowBytes);
    if (pointer_.shown) DrawPointer(pointer_, composed_.data(), first_row, last_row);
    shown_palette_ = palette_;
    // The canvas's bytes are red, green, blue, alpha: little-endian words.
    std::array<uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) {
      uint32_t rgb = ColourToRgb(palette_[i]);
      colours[i] = 0xff000000u | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff);
    }
    if (picture_only_) {
      // The page scales it: its own pixels, one a screen pixel.
      picture_.resize(kPagePixels);
      for (int y = first_row; y <= last_row; ++y) {
        const uint8_t* row = PageRow(composed_.data(), y);
        uint32_t* out = picture_.data() + y * kScreenWidth;
        for (int x = 0; x < kScreenWidth; x += 2) {
          out[x] = colours[row[x / 2] & 15];
          out[x + 1] = colours[row[x / 2] >> 4];
        }
      }
      kobi_web_show_picture(picture_.data(), first_row, last_row - first_row + 1);
      return;
    }
    const RowSpan rows = scaler_.Scale(composed_.data(), colours, 0xff000000u, pixels_.data(), width_,
                                            height_, width_, first_row, last_row);
    if (rows.count > 0) kobi_web_show(pixels_.data(), width_, height_, rows.first, rows.count);
  }

  void TakeScreenshot() {
    // The picture comes from page_ at the game's own size, so it has neither the pointer nor the
    // canvas's scaling.
    const ScreenshotPicture picture = ScreenshotPictureOf(page_.data(), palette_);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    kobi_web_screenshot(picture.indices.data(), picture.colour_map.data(),
                        ScreenshotName(local, 1).c_str());
  }

  const double clock_at_start_;
  const double now_at_start_;
  char key_[kKeyNameSize] = {};
  char code_[kKeyNameSize] = {};
  KeyQueue keys_;
  bool input_arrived_ = false;
  ButtonLatch buttons_;
  int mouse_x_ = 0;
  int mouse_y_ = 0;
  std::function<void()> save_;
  Screen screen_ = Screen::Other;
  std::function<bool()> waiting_for_name_;
  std::function<std::optional<PlayArea>()> play_area_;
  std::optional<PlayArea> told_area_;
  bool picture_only_ = false;  // the page frames the board: it takes the picture at 640 x 350
  std::vector<uint32_t> picture_;
  bool text_wanted_ = false;
  GamepadKeys gamepad_keys_;

  std::vector<uint8_t> page_ = std::vector<uint8_t>(kPageBytes, 0);
  std::vector<ScreenRegion> changed_;
  std::array<uint8_t, 16> palette_{};
  PointerPicture pointer_;
  std::vector<uint8_t> composed_ = std::vector<uint8_t>(kPageBytes, 0);
  std::array<uint8_t, 16> shown_palette_{};
  bool presented_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;  // the canvas, in the page's device pixels
  Scaler scaler_;
};

// The pointer was handed out as a WebPage turned into void*, so it must be cast back to exactly
// that type and not to a base class.
WebPage* Page(void* platform) { return static_cast<WebPage*>(platform); }

}  // namespace

std::unique_ptr<WebPlatform> CreateWebPlatform() { return std::make_unique<WebPage>(); }

}  // namespace kobi

// Called by web_library.js from the page's events, while the game sleeps.
extern "C" {
// The key's names are not arguments: they must already be in the buffers given to kobi_web_open.
// EMSCRIPTEN_KEEPALIVE keeps these functions in the program although no C++ code calls them.
EMSCRIPTEN_KEEPALIVE void kobi_web_key_down(void* platform, int repeat, int modifiers) {
  kobi::Page(platform)->OnKeyDown(repeat != 0, modifiers);
}
EMSCRIPTEN_KEEPALIVE void kobi_web_pointer(void* platform, double x, double y, int pressed, int released) {
  kobi::Page(platform)->OnPointer(x, y, pressed, released);
}
EMSCRIPTEN_KEEPALIVE void kobi_web_release_buttons(void* platform) { kobi::Page(platform)->ReleaseButtons(); }
EMSCRIPTEN_KEEPALIVE void kobi_web_resize(void* platform, int width, int height) {
  kobi::Page(platform)->Resize(width, height);
}
EMSCRIPTEN_KEEPALIVE void kobi_web_page_hidden(void* platform) { kobi::Page(platform)->PageHidden(); }
EMSCRIPTEN_KEEPALIVE void kobi_web_typed_text(void* platform) { kobi::Page(platform)->OnTypedText(); }
EMSCRIPTEN_KEEPALIVE void kobi_web_gamepad_button(void* platform, int index, int down) {
  kobi::Page(platform)->OnGamepadButton(index, down != 0);
}
EMSCRIPTEN_KEEPALIVE void kobi_web_gamepad_stick(void* platform, int axis, int value) {
  kobi::Page(platform)->OnGamepadStick(axis, value);
}
EMSCRIPTEN_KEEPALIVE void kobi_web_gamepad_frame(void* platform) {
  kobi::Page(platform)->RepeatHeldDirection();
}
EMSCRIPTEN_KEEPALIVE void kobi_web_gamepads_gone(void* platform) { kobi::Page(platform)->GamepadsGone(); }
}
