// The title's pictures built into the page's module as their pixels, and
// written at the start as the files the title reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kobi {

struct ShippedPicture {
  const char* name;
  int width, height;
  const uint8_t* pixels;  // one attribute a byte, row by row
};

// The pictures, in a source that web/pack_pictures.py writes from the
// drawn picture files.
std::span<const ShippedPicture> ShippedPictures();

// Writes each picture into `directory` as the picture file it was drawn as;
// returns what failed, if anything (the title then says which file it lacks).
std::optional<std::string> WriteShippedPictures(const std::filesystem::path& directory);

}  // namespace kobi
