// The title's picture files: read, checked and put on the screen.
#include "display/picture_file.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "display/display.h"
#include "files/regular_file.h"

namespace kobi {

namespace {

int Word(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }

// The header and a 16-bit length of data at most; a file far larger is not
// a picture and is refused by its size.
constexpr size_t kLargestPictureFile = 128 * 1024;

// The file's name and what is wrong with it, from its pieces: one call for
// each message rather than a chain of temporary strings.
std::string Refusal(const std::string& name, std::initializer_list<std::string_view> why) {
  std::string message = name + ": ";
  for (const std::string_view piece : why) message += piece;
  return message;
}

std::string Number(long long n) { return std::to_string(n); }

}  // namespace

std::optional<std::string> LoadPicture(const std::filesystem::path& file, std::span<uint8_t> buffer, int x,
                                       int y) {
  const std::string name = file.filename().string();

  // Read straight into the buffer: the title's picture is 55 KB, and a
  // copy of the whole file first would stay in the heap as long again.
  RegularFileReader reader(file, kLargestPictureFile);
  std::array<uint8_t, kPictureHeaderBytes> header{};
  size_t got = 0, there = 0;
  // The marker, segment and offset say where the data once lay in memory;
  // only the length matters here.
  int length = 0;
  if (reader.Read(std::as_writable_bytes(std::span(header)), got) && got == header.size()) {
    length = Word(&header[5]);
    if (length <= static_cast<int>(buffer.size()))
      reader.Read(std::as_writable_bytes(buffer.first(static_cast<size_t>(length))), there);
  }
  const FileRead read = reader.status();
  if (read.status == FileReadStatus::NotFound) return Refusal(name, {"File not found"});
  if (read.status == FileReadStatus::Refused) return Refusal(name, {"cannot be read (", read.reason, ")"});
  if (got < kPictureHeaderBytes) return Refusal(name, {"is shorter than its 7-byte header"});
  if (length > static_cast<int>(buffer.size()))
    return Refusal(name, {"holds ", Number(length), " bytes of picture, more than the ", Number(buffer.size()),
                          " its buffer has room for"});
  if (there < static_cast<size_t>(length))
    return Refusal(name, {"is shorter than its header says (", Number(length), " bytes of picture, only ",
                          Number(there), " there)"});

  if (length < 4) return Refusal(name, {"holds ", Number(length), " bytes, too few for a picture"});
  const int w = Word(&buffer[0]), h = Word(&buffer[2]);
  const std::string size = Number(w) + " x " + Number(h);
  // Widths and heights up to 65535 would overflow an int in ImageBytes.
  const long long needed = 4 + 4LL * h * ((w + 7) / 8);
  if (needed > length)
    return Refusal(name, {"holds a ", size, " picture, which needs ", Number(needed), " bytes, but only ",
                          Number(length)});
  if (x + w > kScreenWidth || y + h > kScreenHeight)
    return Refusal(name, {"holds a ", size, " picture, which would not lie wholly on the screen at (", Number(x),
                          ", ", Number(y), ")"});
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
