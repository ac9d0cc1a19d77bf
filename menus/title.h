// The title screen: the animated cat picture, which tells whether the mouse
// can be used, until a key or a mouse button.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "devices/machine.h"

namespace kobi {

// The title's picture files: the cat, then the two frames of its tail.
inline constexpr const char* kTitlePictureNames[] = {"cat7.kbi", "tail11.kbi", "tail22.kbi"};

// Runs the title screen with the picture files of `dir`. Returns the fatal
// message ("cat7.kbi: File not found", ...) when a picture cannot be used.
// On success page 1 is active and page 0 visible, showing the title.
std::optional<std::string> ShowTitle(Machine& machine, const std::filesystem::path& dir);

}  // namespace kobi
