// Whether a game controller is plugged in, told without SDL's game
// controller subsystem: that loads libudev and keeps the joysticks' state,
// which a player without a controller should not pay for. The input
// devices' directory is watched with inotify; once a joystick is there, SDL
// takes over (and sees controllers come and go by itself).
#pragma once

#include <string>
#include <string_view>

namespace kobi::sdl {

// Whether an input device with these key capabilities (the hexadecimal words
// of sysfs's capabilities/key, the highest first) is a joystick or a
// gamepad: it has one of the buttons BTN_JOYSTICK to BTN_THUMBR.
bool LooksLikeJoystick(std::string_view key_capabilities);

class JoystickWatch {
 public:
  // `devices` is where device nodes appear (/dev/input); `classes` where
  // the kernel describes them (/sys/class/input). A missing `devices` is
  // waited for in its parent.
  explicit JoystickWatch(std::string devices, std::string classes = "/sys/class/input");
  ~JoystickWatch();
  JoystickWatch(const JoystickWatch&) = delete;
  JoystickWatch& operator=(const JoystickWatch&) = delete;

  // Readable when something came or went in the directory; -1 when it
  // cannot be watched.
  int fd() const { return fd_; }
  // Takes what the directory told, never waiting; whether it told anything.
  bool Changed();
  // Whether a joystick's device is there now: a jsN (the kernel's joystick
  // interface) or an eventN whose capabilities say so.
  bool JoystickThere() const;

 private:
  void WatchDevices();

  std::string devices_;
  std::string classes_;
  int fd_ = -1;
  int devices_watch_ = -1;
};

}  // namespace kobi::sdl
