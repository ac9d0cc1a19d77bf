// The title screen: the cat, its tail and the pointer's bounce until a key or a click.
#include "menus/title.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "display/display.h"
#include "display/picture_file.h"

namespace kobi {

namespace {

constexpr int kTitlePictureBytes = 56676;  // 28,338 words
constexpr int kTailFrameBytes = 3524;      // 1,762 words

struct Place {
  int x, y;
};
constexpr Place kTitleAt{150, 1};
constexpr Place kTailFrame1At{303, 228};
constexpr Place kTailFrame2At{300, 230};

constexpr int kShimmerAttribute = 11;

// To the nearest whole number, a half going to the even neighbour.
long RoundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  auto whole = static_cast<long>(below);
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) ++whole;
  return whole;
}

}  // namespace

std::optional<std::string> ShowTitle(Machine& machine, const std::filesystem::path& dir) {
  // The pictures' buffers live only while the title runs.
  std::vector<uint8_t> title_picture(kTitlePictureBytes);
  std::vector<uint8_t> tail_frame1(kTailFrameBytes);
  std::vector<uint8_t> tail_frame2(kTailFrameBytes);

  DetectMouse(machine);
  Display& display = machine.display();
  display.OpenDisplay();

  // Every file is checked before anything is drawn.
  if (auto failure = LoadPicture(dir / kTitlePictureNames[0], title_picture, kTitleAt.x, kTitleAt.y)) return failure;
  display.SetPaletteEntry(kShimmerAttribute, 13);
  if (auto failure = LoadPicture(dir / kTitlePictureNames[1], tail_frame1, kTailFrame1At.x, kTailFrame1At.y))
    return failure;
  if (auto failure = LoadPicture(dir / kTitlePictureNames[2], tail_frame2, kTailFrame2At.x, kTailFrame2At.y))
    return failure;

  display.PutImage(kTitleAt.x, kTitleAt.y, title_picture, PutMode::Pset);
  display.SetTextColour(10);
  display.Locate(22, 58);
  display.PrintText(machine.MousePresent == 1 ? "MOUSE is READY TO USE" : "MOUSE is NOT available",
                    Ending::Newline);
  display.Locate(23, 55);
  display.PrintText("Hit any key to continue", Ending::Newline);

  int x = 166, y = 172, dx = 1, dy = 1;
  MouseSetShape(machine, PointerShape());
  MouseMoveTo(machine, x, y);
  MouseShow(machine);

  int tail_toggle = 0;  // 0: TailFrame2 next, 1: TailFrame1
  float next_frame_time = 0;
  DiscardKeys(machine);

  while (true) {
    // The clock keeps counting past midnight, so the pacing never stalls.
    if (machine.Clock() >= next_frame_time) {
      if (tail_toggle == 0) {
        display.PutImage(kTailFrame2At.x, kTailFrame2At.y, tail_frame2, PutMode::Pset);
        tail_toggle = 1;
      } else {
        display.PutImage(kTailFrame1At.x, kTailFrame1At.y, tail_frame1, PutMode::Pset);
        tail_toggle = 0;
      }
      next_frame_time = static_cast<float>(machine.Clock() + 0.1);
      const long colour = RoundHalfEven(next_frame_time) % 16;
      display.SetPaletteEntry(kShimmerAttribute, static_cast<int>(colour < 0 ? colour + 16 : colour));
    }

    MouseMoveTo(machine, x, y);
    x += dx;
    y += dy;
    if (x > 600 || x < 16) dx = -dx;
    if (y < 25 || y > 319) dy = -dy;

    // The pointer moves on every pass; without one only the tail is due.
    machine.WakeAt(machine.MousePresent == 1 ? machine.Clock() + Machine::kFramePeriod : next_frame_time);
    if (PollKey(machine)) break;
    if (MouseRead(machine).buttons != 0) break;
  }

  MouseHide(machine);
  display.SetPages(1, 0);
  return std::nullopt;
}

}  // namespace kobi
