// The mouse driver calls the game makes. Without a mouse every call does
// nothing and MouseRead reports no button at (0, 0).
#pragma once

#include "devices/machine.h"

namespace kobi {

// What MouseRead reports: the buttons and the position of the hot spot.
using MouseReading = MouseSample;

// The game's own pointer picture (screen mask, then pointer mask, each row
// low byte first); its hot spot is column 7, row 0.
const PointerShapeBytes& PointerShape();

// Issues the driver function in regs.in.ax; nothing at all without a mouse.
void MouseCall(Machine& machine);

// Finds out whether a mouse is there and resets it (pointer hidden).
void DetectMouse(Machine& machine);
void MouseReset(Machine& machine);
void MouseShow(Machine& machine);
void MouseHide(Machine& machine);
MouseReading MouseRead(Machine& machine);
void MouseMoveTo(Machine& machine, int x, int y);
void MouseSetShape(Machine& machine, const PointerShapeBytes& shape);
void MouseSetPage(Machine& machine, int page);

// Polls until no button is down, idling between reads.
void WaitForButtonRelease(Machine& machine);

}  // namespace kobi
