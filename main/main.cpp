// KOBI: find the cats hidden under the buttons.
#include <cstdio>

#include "main/program.h"
#include "platform/sdl_platform.h"

int main() {
  auto platform = kobi::CreateSdlPlatform();
  if (!platform) return 1;
  return kobi::RunGame(*platform, ".");
}
