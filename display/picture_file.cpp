// The title's picture files: read, checked and put on the screen.
#include "display/picture_file.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>

#include "display/display.h"
#include "files/regular_file.h"

namespace kobi {

namespace {

int Word(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }

// The header and a 16-bit length of data at most; a file far larger is not
// a picture and is refused by its size.
constexpr size_t kLargestPictureFile = 128 * 1024;

std::string Dimensions(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

std::optional<std::string> LoadPicture(const std::filesystem::path& file, std::span<uint8_t> buffer, int x,
                                       int y) {
  const std::string name = file.filename().string();
  auto refuse = [&name](const std::string& why) { return name + ": " + why; };

  // Read straight into the buffer: the title's picture is 55 KB, and a
  // copy of the whole file first would stay in the heap as long again.
  RegularFileReader reader(file, kLargestPictureFile);
  auto unreadable = [&refuse](const FileRead& read) {
    return read.status == FileReadStatus::NotFound ? refuse("File not found")
                                                    : refuse("cannot be read (" + read.reason + ")");
  };
  if (reader.opened().status != FileReadStatus::Ok) return unreadable(reader.opened());

  std::array<uint8_t, kPictureHeaderBytes> header{};
  size_t got = 0;
  if (FileRead read = reader.Read(std::as_writable_bytes(std::span(header)), got); read.status != FileReadStatus::Ok)
    return unreadable(read);
  if (got < kPictureHeaderBytes) return refuse("is shorter than its 7-byte header");
  // The marker, segment and offset say where the data once lay in memory;
  // only the length matters here.
  const int length = Word(&header[5]);
  if (length > static_cast<int>(buffer.size()))
    return refuse("holds " + std::to_string(length) + " bytes of picture, more than the " +
                  std::to_string(buffer.size()) + " its buffer has room for");
  size_t there = 0;
  if (FileRead read = reader.Read(std::as_writable_bytes(buffer.first(static_cast<size_t>(length))), there);
      read.status != FileReadStatus::Ok)
    return unreadable(read);
  if (there < static_cast<size_t>(length))
    return refuse("is shorter than its header says (" + std::to_string(length) + " bytes of picture, only " +
                  std::to_string(there) + " there)");

  if (length < 4) return refuse("holds " + std::to_string(length) + " bytes, too few for a picture");
  const int w = Word(&buffer[0]), h = Word(&buffer[2]);
  // Widths and heights up to 65535 would overflow an int in ImageBytes.
  const long long needed = 4 + 4LL * h * ((w + 7) / 8);
  if (needed > length)
    return refuse("holds a " + Dimensions(w, h) + " picture, which needs " + std::to_string(needed) +
                  " bytes, but only " + std::to_string(length));
  if (x + w > kScreenWidth || y + h > kScreenHeight)
    return refuse("holds a " + Dimensions(w, h) + " picture, which would not lie wholly on the screen at (" +
                  std::to_string(x) + ", " + std::to_string(y) + ")");
  return std::nullopt;
}

std::string PictureFileBytes(std::span<const uint8_t> data) {
  if (data.size() > 0xFFFF) throw std::invalid_argument("picture data longer than a 16-bit length");
  const auto length = static_cast<unsigned>(data.size());
  std::string bytes = {static_cast<char>(kPictureMarker),      0, 0, 0, 0, static_cast<char>(length & 0xFF),
                       static_cast<char>((length >> 8) & 0xFF)};
  bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
  return bytes;
}

}  // namespace kobi
