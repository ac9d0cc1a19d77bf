#!/usr/bin/env python3
"""The title's pictures for the web module, as a C++ source of their pixels.

  pack_pictures.py OUT.cpp PICTURE.kbi...

A picture file holds its image in the capture layout: each row as four
planes of bits. Compressed, that layout takes two thirds more than the
same pixels one attribute a byte, row by row, since a run of one colour is
then a run of one byte. The page's module carries the pixels, and
web_pictures.cpp writes each file again as the game reads it. Each picture
is checked here to come back to the same bytes, header and all.
"""

import os
import sys

HEADER = 7  # marker 0xFD, segment, offset, length: 16-bit little-endian
MARKER = 0xFD


def word(data, at):
    return data[at] | data[at + 1] << 8


def pixels_of(image):
    """(width, height, pixels) of an image in the capture layout."""
    w, h = word(image, 0), word(image, 2)
    row = (w + 7) // 8
    pixels = bytearray(w * h)
    for v in range(h):
        for plane in range(4):
            bits = image[4 + (v * 4 + plane) * row:][:row]
            for u in range(w):
                if bits[u // 8] & (0x80 >> (u % 8)):
                    pixels[v * w + u] |= 1 << plane
    return w, h, bytes(pixels)


def capture_of(w, h, pixels):
    """The capture layout of `pixels`, as web_pictures.cpp writes it."""
    row = (w + 7) // 8
    image = bytearray([w & 0xFF, w >> 8, h & 0xFF, h >> 8]) + bytearray(4 * h * row)
    for v in range(h):
        for plane in range(4):
            at = 4 + (v * 4 + plane) * row
            for u in range(w):
                if pixels[v * w + u] >> plane & 1:
                    image[at + u // 8] |= 0x80 >> (u % 8)
    return bytes(image)


def file_of(image):
    return bytes([MARKER, 0, 0, 0, 0, len(image) & 0xFF, len(image) >> 8]) + image


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out, pictures = argv[1], argv[2:]
    lines = ["// Written by web/pack_pictures.py: the title's pictures, one attribute a byte.",
             '#include "web/web_pictures.h"', "", "namespace kobi {", "", "namespace {", ""]
    entries = []
    for index, path in enumerate(pictures):
        with open(path, "rb") as f:
            data = f.read()
        name = os.path.basename(path)
        if len(data) < HEADER + 4 or data[0] != MARKER:
            sys.exit("pack_pictures: %s is not a picture file" % path)
        w, h, pixels = pixels_of(data[HEADER:])
        if file_of(capture_of(w, h, pixels)) != data:
            sys.exit("pack_pictures: %s does not come back to the same bytes from its pixels" % path)
        lines.append("constexpr uint8_t kPixels%d[] = {" % index)
        for at in range(0, len(pixels), 32):
            lines.append("    " + ",".join(str(p) for p in pixels[at:at + 32]) + ",")
        lines += ["};", ""]
        entries.append('    {"%s", %d, %d, kPixels%d},' % (name, w, h, index))
    lines += ["constexpr ShippedPicture kPictures[] = {"] + entries + ["};", "", "}  // namespace", ""]
    lines += ["std::span<const ShippedPicture> ShippedPictures() { return kPictures; }", "", "}  // namespace kobi", ""]
    with open(out + ".new", "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.replace(out + ".new", out)


if __name__ == "__main__":
    main(sys.argv)
