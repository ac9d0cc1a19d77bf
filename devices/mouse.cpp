// The mouse as the game reads it: its pointer, buttons and position.
#include "devices/mouse.h"

#include <algorithm>

namespace kobi {

namespace {

// These values travel in regs.in.ax and pick the case in MouseCall; one without a case there only
// copies the input registers to the output.
enum MouseFunction : int16_t {
  kReset = 0,
  kShow = 1,
  kHide = 2,
  kRead = 3,
  kMoveTo = 4,
  kSetShape = 9,
  kSetPage = 29,
};

// clang-format off
constexpr std::array<uint16_t, 32> kPointerValues = {
    // screen mask, rows 0..15
    0xFEFF, 0xFC7F, 0xF83F, 0xF01F, 0xE00F, 0xE00F, 0xC007, 0x8003,
    0x0001, 0x0001, 0x0001, 0x8003, 0xA006, 0xFEFD, 0xFE73, 0xFF8F,
    // pointer mask, rows 0..15
    0x0100, 0x0380, 0x07C0, 0x0D60, 0x1390, 0x1D70, 0x2388, 0x7FFC,
    0xFFFE, 0xFFFE, 0xFFFE, 0x7FFC, 0x3FFA, 0x0102, 0x018C, 0x0070};
// clang-format on

constexpr PointerShapeBytes BuildPointerShape() {
  PointerShapeBytes bytes{};
  // Each row is split low byte first, so 0xFEFF is stored as 0xFF, 0xFE. Machine::CurrentFrame
  // joins the bytes in the same order and expects the pointer mask from byte 32 on.
  for (int i = 0; i < 32; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(kPointerValues[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(kPointerValues[i] >> 8);
  }
  return bytes;
}

constexpr PointerShapeBytes kPointerShape = BuildPointerShape();

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t Clamp16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// Sets ax alone, so a caller fills bx, cx and dx first; the others keep what an earlier call left.
void Call(Machine& machine, int16_t function) {
  machine.regs.in.ax = function;
  MouseCall(machine);
}

}  // namespace

const PointerShapeBytes& PointerShape() { return kPointerShape; }

void MouseCall(Machine& machine) {
  if (machine.MousePresent != 1) return;
  MouseRegs& regs = machine.regs;
  MouseDriverState& driver = machine.mouse;
  Platform& platform = machine.platform();
  regs.out = regs.in;
  switch (regs.in.ax) {
    case kReset:
      driver.visibility = -1;
      driver.page = 0;
      regs.out.ax = platform.HasMouse() ? -1 : 0;
      regs.out.bx = 3;  // buttons
      break;
    case kShow:
      // Hides nest and shows do not pile up: after two hides from 0 the count is -2 and two shows
      // are needed, while a show at 0 changes nothing.
      driver.visibility = std::min(driver.visibility + 1, 0);
      break;
    case kHide:
      driver.visibility -= 1;
      break;
    case kRead: {
      MouseSample sample = platform.ReadMouse();
      // Every reading must be reported, because this lets Machine::Idle return at once for the
      // next press and marks a changed button as input to answer.
      machine.ButtonsRead(sample.buttons);
      driver.x = sample.x;
      driver.y = sample.y;
      regs.out.bx = Clamp16(sample.buttons);
      regs.out.cx = Clamp16(sample.x);
      regs.out.dx = Clamp16(sample.y);
      break;
    }
    case kMoveTo:
      driver.x = std::clamp<int>(regs.in.cx, 0, kScreenWidth - 1);
      driver.y = std::clamp<int>(regs.in.dx, 0, kScreenHeight - 1);
      platform.MoveMouse(driver.x, driver.y);
      break;
    case kSetShape:
      driver.hot_x = regs.in.bx;
      driver.hot_y = regs.in.cx;
      break;
    case kSetPage:
      driver.page = regs.in.bx;
      break;
    default:
      break;
  }
}

// MousePresent is set before the reset because MouseCall ignores every function until it is 1; a
// reset that does not answer -1 turns it off again.
void DetectMouse(Machine& machine) {
  machine.MousePresent = machine.platform().HasMouse() ? 1 : 0;
  MouseReset(machine);
  if (machine.regs.out.ax != -1) machine.MousePresent = 0;
}

void MouseReset(Machine& machine) { Call(machine, kReset); }
void MouseShow(Machine& machine) { Call(machine, kShow); }
void MouseHide(Machine& machine) { Call(machine, kHide); }

MouseReading MouseRead(Machine& machine) {
  // Without a mouse the answer is no button at (0, 0), whatever a refused
  // reset may have left in the registers.
  if (machine.MousePresent != 1) return {};
  Call(machine, kRead);
  return {machine.regs.out.bx, machine.regs.out.cx, machine.regs.out.dx};
}

void MouseMoveTo(Machine& machine, int x, int y) {
  machine.regs.in.cx = Clamp16(x);
  machine.regs.in.dx = Clamp16(y);
  Call(machine, kMoveTo);
}

void MouseSetShape(Machine& machine, const PointerShapeBytes& shape) {
  machine.regs.in.bx = 7;
  machine.regs.in.cx = 0;
  // Only the address is kept, so the shape must outlive the machine's use of it.
  machine.mouse.shape = &shape;
  Call(machine, kSetShape);
}

void MouseSetPage(Machine& machine, int page) {
  machine.regs.in.bx = static_cast<int16_t>(page);
  Call(machine, kSetPage);
}

// Without a mouse this returns at once. Idle throws QuitRequest when the program is to end, so a
// held button cannot block that.
void WaitForButtonRelease(Machine& machine) {
  while (MouseRead(machine).buttons != 0) machine.Idle();
}

}  // namespace kobi
