// A replay's link: gzip through zlib, then base64url. zlib is loaded when a
// link is made, not at every start: a game that never makes one never maps it.
#include "sdl/replay_link.h"

#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "replay/replay_link.h"

namespace kobi {

namespace {

// Turns a replay's bytes into a link, or into a reason why there is none. ReplayLink checks the
// size first, so an oversized replay never causes zlib to be loaded, then passes the bytes through
// Gzip and Base64Url. The outcome reads backwards from the usual: an empty optional means success,
// and `link` is written only then. The zlib lookup is shared by later calls, whether it succeeded
// or failed.
constexpr const char* kLibZ = "libz.so.1";

// The functions of zlib's that a link calls, found once.
struct LibZ {
  // decltype takes the signatures from zlib.h without referring to the functions, so the program
  // needs no link-time zlib.
  decltype(&deflateInit2_) init = nullptr;
  decltype(&deflateBound) bound = nullptr;
  decltype(&::deflate) compress = nullptr;
  decltype(&deflateEnd) end = nullptr;
};

std::optional<LibZ> TheLibZ() {
  // The static runs the lookup once; a failed load is remembered too and not tried again. The
  // handle stays open because the pointers lead into the library.
  static const std::optional<LibZ> lib = []() -> std::optional<LibZ> {
    void* handle = dlopen(kLibZ, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    LibZ found;
    found.init = reinterpret_cast<decltype(found.init)>(dlsym(handle, "deflateInit2_"));
    found.bound = reinterpret_cast<decltype(found.bound)>(dlsym(handle, "deflateBound"));
    found.compress = reinterpret_cast<decltype(found.compress)>(dlsym(handle, "deflate"));
    found.end = reinterpret_cast<decltype(found.end)>(dlsym(handle, "deflateEnd"));
    if (!found.init || !found.bound || !found.compress || !found.end) return std::nullopt;
    return found;
  }();
  return lib;
}

// The gzip stream of `bytes` (no name, no time: the same file always gives
// the same link).
std::optional<std::string> Gzip(const LibZ& z, std::string_view bytes) {
  z_stream stream{};
  constexpr int kGzipWindow = 15 + 16;
  // deflateInit2 is a macro with no symbol to look up, so its hidden arguments, the header's
  // version and the struct's size, are passed by hand; zlib refuses a mismatch.
  if (z.init(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 9, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
             static_cast<int>(sizeof(z_stream))) != Z_OK)
    return std::nullopt;
  // The bound depends on the stream's settings, so it is asked for after init. With that much room
  // a single Z_FINISH call can finish.
  std::string out(z.bound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = z.compress(&stream, Z_FINISH);
  out.resize(stream.total_out);
  z.end(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

std::string Base64Url(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j)
      group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    // n bytes give n + 1 digits and no padding: the single byte 0x4D makes group 0x4D0000, whose
    // top digits 19 and 16 give "TQ".
    for (size_t j = 0; j < n + 1; ++j) text += kDigits[(group >> (18 - 6 * j)) & 63];
  }
  return text;
}

std::optional<std::string> ReplayLink(std::string_view bytes, std::string_view site, std::string& link) {
  if (bytes.size() > kLargestLinkedReplay) return "too large for a link";
  const auto z = TheLibZ();
  if (!z) return std::string(kLibZ) + " cannot be loaded (is zlib installed?)";
  const auto packed = Gzip(*z, bytes);
  if (!packed) return "it could not be compressed";
  const std::string text = Base64Url(*packed);
  // Only the encoded text counts against the limit, not the site or the mark.
  if (text.size() > kLargestReplayLink)
    return "its link would be " + std::to_string(text.size()) + " characters long; the page takes at most " +
           std::to_string(kLargestReplayLink);
  link = std::string(site) + std::string(kReplayLinkMark) + text;
  return std::nullopt;
}

}  // namespace kobi
