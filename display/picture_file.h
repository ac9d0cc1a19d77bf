// The title's picture files: a 7-byte load-image header (marker 0xFD,
// segment, offset, length n, 16-bit little-endian) followed by n bytes of
// image data in the capture layout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kobi {

inline constexpr int kPictureHeaderBytes = 7;
inline constexpr uint8_t kPictureMarker = 0xFD;

// Loads `file` into the start of `buffer` and checks that the image in it
// lies wholly on the screen when put at (x, y). Returns the message that
// names the file and the failure ("cat7.kbi: File not found") when the file
// cannot be used; the buffer may then hold part of the file.
std::optional<std::string> LoadPicture(const std::filesystem::path& file, std::span<uint8_t> buffer, int x,
                                       int y);

// The bytes of a load-image file that carries `data` (segment and offset 0);
// throws std::invalid_argument for more data than a 16-bit length can say.
std::string PictureFileBytes(std::span<const uint8_t> data);

}  // namespace kobi
