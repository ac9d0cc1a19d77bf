// Any bytes as a title picture file, loaded into each of the title's
// buffers for its place on the screen. The loader either refuses the file,
// naming it, or the picture it accepts goes on the screen at that place
// without the display refusing it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/picture_file.h"
#include "tests/hardening/hardening_support.h"

namespace {

using namespace kobi;
using namespace kobi::hardening;

// The buffer and the place of each picture, as the title has them.
struct TitlePicture {
  const char* name;
  int buffer_bytes;
  int x, y;
};
constexpr TitlePicture kTitlePictures[] = {
    {"cat7.kbi", 56676, 150, 1}, {"tail11.kbi", 3524, 303, 228}, {"tail22.kbi", 3524, 300, 230}};
constexpr const char* kFileName = "picture.kbi";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "picture loader: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchDir scratch("kobi-fuzz-picture");
  const fs::path file = scratch.path() / kFileName;
  WriteBytes(file, std::string(reinterpret_cast<const char*>(data), size));
  for (const TitlePicture& picture : kTitlePictures) {
    std::vector<uint8_t> buffer(static_cast<size_t>(picture.buffer_bytes));
    if (auto failure = LoadPicture(file, buffer, picture.x, picture.y)) {
      if (failure->rfind(std::string(kFileName) + ": ", 0) != 0)
        Fail("a message without the file's name: " + *failure);
      continue;
    }
    Display display;
    try {
      display.PutImage(picture.x, picture.y, buffer, PutMode::Pset);
    } catch (const std::invalid_argument& refusal) {
      Fail(std::string("accepted for ") + picture.name +
           ", but the display refuses it there: " + refusal.what());
    }
  }
  return 0;
}
