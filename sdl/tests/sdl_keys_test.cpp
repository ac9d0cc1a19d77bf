// SDL's key presses and typed text as the game's key texts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_table.h"
#include "sdl/sdl_platform.h"

namespace kobi::sdl {
namespace {

// These tests run SDL input through two translators with tables of cases and compare the results
// with the texts the game reads. One takes a key press with its modifiers and yields an action, a
// key text and two flags; the other splits typed UTF-8 into single Latin-1 keys. Keys without a
// character of their own are written as a NUL followed by a scan code, which this helper builds.
// The braces matter: they make a string of two characters, where a C string would end at the NUL.
// The tests share no state, and neither opens a window.
std::string Extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

TEST(SdlKeysTest, KeyPressesGiveTheGamesKeyTexts) {
  struct Case {
    const char* name;
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    int modifiers;
    KeyAction action;
    std::string text;
    // Whether text SDL delivers for the same press is to be ignored. Ctrl+A sets it, so an "a"
    // typed along with it adds no second key.
    bool blocks_text;
    // The press has a key text but gives way to typed text if some follows. Rows that leave it out
    // expect false; the keypad rows with Num Lock off set it.
    bool yields_to_text = false;
  };
  // The texts follow a few rules. Ctrl with a letter gives the letter's place in the alphabet, so
  // Z, the 26th, is "\x1a". F1 to F10 run from 59 to 68, but F11 jumps to 133. Ctrl and Alt held
  // together leave the press to typed text, while Ctrl+1 gives no key and blocks the text too.
  const Case cases[] = {
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, KeyAction::Key, "\r", true},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, KeyAction::Key, "\r", true},
      {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, KeyAction::Key, "\x1b", true},
      {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, KeyAction::Key, "\t", true},
      {"Shift+Tab, no mark key", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_RSHIFT, KeyAction::Key, Extended(15), true},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, KeyAction::Key, "\b", true},
      {"Up", SDLK_UP, SDL_SCANCODE_UP, 0, KeyAction::Key, Extended(72), true},
      {"Shift+Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_LSHIFT, KeyAction::Key, Extended(72), true},
      {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, KeyAction::Key, Extended(80), true},
      {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NUM, KeyAction::Key, Extended(75), true},
      {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, KeyAction::Key, Extended(77), true},
      {"Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, KeyAction::Key, Extended(71), true},
      {"End", SDLK_END, SDL_SCANCODE_END, 0, KeyAction::Key, Extended(79), true},
      {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, KeyAction::Key, Extended(73), true},
      {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, KeyAction::Key, Extended(81), true},
      {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, KeyAction::Key, Extended(82), true},
      {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, KeyAction::Key, Extended(83), true},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, KeyAction::Key, Extended(59), true},
      {"F10", SDLK_F10, SDL_SCANCODE_F10, 0, KeyAction::Key, Extended(68), true},
      {"F11", SDLK_F11, SDL_SCANCODE_F11, 0, KeyAction::Key, Extended(133), true},
      {"F12 saves a screenshot", SDLK_F12, SDL_SCANCODE_F12, 0, KeyAction::Screenshot, "", true},
      {"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, KeyAction::Key, Extended(72), false, true},
      {"keypad 3, Num Lock off", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, KeyAction::Key, Extended(81), false, true},
      {"keypad 0, Num Lock off", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, KeyAction::Key, Extended(82), false, true},
      {"keypad point, Num Lock off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, KeyAction::Key, Extended(83),
       false, true},
      {"keypad 8, Num Lock on, types", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, KeyAction::None, "", false},
      {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, KeyAction::Key, "\x01", true},
      {"Ctrl+Shift+C", SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL | KMOD_LSHIFT, KeyAction::Key, "\x03", true},
      {"Ctrl+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, KeyAction::Key, "\x1a", true},
      {"Ctrl+1 types nothing", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, KeyAction::None, "", true},
      {"AltGr as Ctrl+Alt types", SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT, KeyAction::None, "", false},
      {"a types", SDLK_a, SDL_SCANCODE_A, KMOD_NUM, KeyAction::None, "", false},
      {"space types", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, KeyAction::None, "", false},
      {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, KeyAction::ToggleFullscreen, "", true},
      {"Alt+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT, KeyAction::ToggleFullscreen, "",
       true},
      {"Print Screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 0, KeyAction::Screenshot, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDown press = ClassifyKeyDown(c.keycode, c.scancode, static_cast<uint16_t>(c.modifiers));
    EXPECT_EQ(press.action, c.action);
    // Both sides are std::string, so the comparison covers the full length and sees the scan code
    // behind a leading NUL.
    EXPECT_EQ(press.key_text, c.text);
    EXPECT_EQ(press.blocks_text, c.blocks_text);
    EXPECT_EQ(press.yields_to_text, c.yields_to_text);
  }
}

TEST(SdlKeysTest, TypedTextBecomesLatin1Keys) {
  struct Case {
    const char* name;
    std::string utf8;
    // One element for each key, in typing order; empty when the whole text is dropped.
    std::vector<std::string> keys;
  };
  // "\xc3\xa9" decodes to 0xC0 + 0x29 = 0xE9, which fits in one byte. Both overlong forms would
  // decode to 0x41, the letter A, yet must give nothing. The euro literal is split because a hex
  // escape takes in every hex digit after it, and "b" is one.
  const Case cases[] = {
      {"letter", "a", {"a"}},
      {"space", " ", {" "}},
      {"several at once", "Hi!", {"H", "i", "!"}},
      {"e acute", "\xc3\xa9", {"\xe9"}},
      {"y diaeresis, the last Latin-1", "\xc3\xbf", {"\xff"}},
      {"euro sign is dropped",
       "a\xe2\x82\xac"
       "b",
       {"a", "b"}},
      {"emoji is dropped", "\xf0\x9f\x90\xb1", {}},
      {"control character is dropped", "\t", {}},
      {"stray continuation byte", "\x80z", {"z"}},
      {"cut-off sequence", "x\xc3", {"x"}},
      {"overlong forms", "\xc1\x81\xe0\x81\x81", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyTextsFromTypedText(c.utf8), c.keys);
  }
}

}  // namespace
}  // namespace kobi::sdl
