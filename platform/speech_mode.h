// Whether the game tells a player who cannot see the screen what it shows,
// and how: chosen on the command line or in the page, remembered with the
// window on the desktop.
#pragma once

namespace kobi {

enum class Speech {
  Off,    // the default: the picture and the speaker only
  Voice,  // spoken through speech-dispatcher
  Text,   // one line an announcement on standard output
};

}  // namespace kobi
