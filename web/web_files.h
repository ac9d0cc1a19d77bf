// The page's files, kept in the module's own memory under the C library's
// file calls (web_files.cpp): the game's file code works on them as on a
// desktop's disk, and the page's scripts reach them through web_files.js.
#pragma once

#include <cstddef>

namespace kobi {

// A file built into the module, by its absolute path.
struct ShippedFile {
  const char* path;
  const unsigned char* bytes;
  size_t size;
};

// The shipped files (kobi4.dat; the title's pictures come as their pixels,
// web_pictures.h), written into a source file by web/embed_files.py; the
// list ends with a null path.
extern const ShippedFile kShippedFiles[];

// Copies into directory `to` every file of `from` that `to` lacks, as the
// desktop's launcher does; a copy shares the shipped bytes until written.
void CopyMissingFiles(const char* from, const char* to);

}  // namespace kobi
