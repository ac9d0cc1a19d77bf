#!/usr/bin/env python3
"""Writes display/font_data.cpp, the game's 8 x 14 text font, from a Linux
console font (PSF1 or PSF2 with a Unicode table).

Each Latin-1 code c gets the glyph the font's table gives for U+00c;
codes 32..126 and 160..255 must be present (a missing one falls back to
'?' and is reported), control codes stay blank. A few codes that
Lat15-VGA14 draws wrongly are redrawn here (see REDRAWN).

Usage: make_font.py [font.psf.gz] [output.cpp]
"""

import gzip
import struct
import sys
from pathlib import Path

DEFAULT_FONT = "/usr/share/consolefonts/Lat15-VGA14.psf.gz"
DEFAULT_OUTPUT = Path(__file__).resolve().parent.parent / "display" / "font_data.cpp"
GLYPH_WIDTH = 8
GLYPH_HEIGHT = 14

# In Lat15-VGA14 the Unicode table sends these Latin-1 codes to glyphs that
# draw other letters (the ISO 8859-15 ones: the euro sign, S, s, Z and z with
# caron, OE, oe and Y with diaeresis), so they are drawn here instead.
REDRAWN = {
    0xA4: [0x00, 0x00, 0x00, 0x00, 0x42, 0x3C, 0x66, 0x66, 0x3C, 0x42, 0x00, 0x00, 0x00, 0x00],
    0xA6: [0x00, 0x00, 0x18, 0x18, 0x18, 0x18, 0x00, 0x18, 0x18, 0x18, 0x18, 0x00, 0x00, 0x00],
    0xA7: [0x00, 0x7C, 0xC6, 0x60, 0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x38, 0x0C, 0xC6, 0x7C, 0x00],
    0xA8: [0x00, 0x00, 0x6C, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00],
    0xB4: [0x00, 0x0C, 0x18, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00],
    0xB8: [0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x6C, 0x38],
    0xBC: [0x00, 0x40, 0xC0, 0x42, 0x44, 0xE8, 0x10, 0x2A, 0x4A, 0x0F, 0x02, 0x02, 0x00, 0x00],
    0xBD: [0x00, 0x40, 0xC0, 0x42, 0x44, 0xE8, 0x10, 0x26, 0x49, 0x02, 0x04, 0x0F, 0x00, 0x00],
    0xBE: [0x00, 0xE0, 0x20, 0x62, 0x24, 0xE8, 0x10, 0x2A, 0x4A, 0x0F, 0x02, 0x02, 0x00, 0x00],
}

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_MODESEQ = 0x04
PSF1_SEPARATOR = 0xFFFF
PSF1_STARTSEQ = 0xFFFE

PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR = 0xFF
PSF2_STARTSEQ = 0xFE


def parse_psf1(data):
    mode, charsize = data[2], data[3]
    count = 512 if mode & PSF1_MODE512 else 256
    glyphs = [data[4 + i * charsize:4 + (i + 1) * charsize] for i in range(count)]
    if not mode & (PSF1_MODEHASTAB | PSF1_MODESEQ):
        raise SystemExit("font has no Unicode table")
    table = {}
    pos = 4 + count * charsize
    for index in range(count):
        in_sequence = False
        while True:
            (value,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if value == PSF1_SEPARATOR:
                break
            if value == PSF1_STARTSEQ:
                in_sequence = True  # combining sequences say nothing about single codes
            elif not in_sequence:
                table.setdefault(value, index)
    return charsize, glyphs, table


def parse_psf2(data):
    (_, _, header_size, flags, count, charsize, height, width) = struct.unpack_from(
        "<4sIIIIIII", data, 0)
    glyphs = [data[header_size + i * charsize:header_size + (i + 1) * charsize]
              for i in range(count)]
    if not flags & PSF2_HAS_UNICODE_TABLE:
        raise SystemExit("font has no Unicode table")
    table = {}
    pos = header_size + count * charsize
    for index in range(count):
        end = data.index(bytes([PSF2_SEPARATOR]), pos)
        entry = data[pos:end]
        pos = end + 1
        singles = entry.split(bytes([PSF2_STARTSEQ]))[0]
        for char in singles.decode("utf-8"):
            table.setdefault(ord(char), index)
    if width != GLYPH_WIDTH:
        raise SystemExit(f"glyphs are {width} pixels wide, not {GLYPH_WIDTH}")
    return height, glyphs, table


def main():
    font_path = Path(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_FONT)
    output_path = Path(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_OUTPUT
    data = font_path.read_bytes()
    if font_path.suffix == ".gz":
        data = gzip.decompress(data)
    if data.startswith(PSF1_MAGIC):
        height, glyphs, table = parse_psf1(data)
    elif data.startswith(PSF2_MAGIC):
        height, glyphs, table = parse_psf2(data)
    else:
        raise SystemExit(f"{font_path} is not a PSF font")
    if height != GLYPH_HEIGHT:
        raise SystemExit(f"glyphs are {height} rows high, not {GLYPH_HEIGHT}")

    blank = bytes(GLYPH_HEIGHT)
    fallback = glyphs[table[ord("?")]]
    missing = []
    redrawn = []
    font = []
    for code in range(256):
        printable = 32 <= code <= 126 or 160 <= code <= 255
        if code in REDRAWN and font_path.name.startswith("Lat15-VGA14."):
            redrawn.append(code)
            font.append(bytes(REDRAWN[code]))
        elif code in table:
            font.append(glyphs[table[code]])
        elif printable:
            missing.append(code)
            font.append(fallback)
        else:
            font.append(blank)
    if redrawn:
        print("redrawn by hand:", " ".join(f"U+{code:04X}" for code in redrawn),
              file=sys.stderr)
    if missing:
        print("font lacks, drawn as '?':",
              " ".join(f"U+{code:04X}" for code in missing), file=sys.stderr)

    lines = [
        f"// Generated by tools/make_font.py from {font_path}",
        "// (Debian console-setup-linux, from u_vga16 by Dmitry Bolkhovityanov;",
        "// see display/FONT-LICENSE). Do not edit by hand.",
    ]
    if redrawn:
        lines.append("// Drawn by the script instead of taken from the font: codes "
                     + ", ".join(str(code) for code in redrawn) + ".")
    lines += [
        '#include "display/font.h"',
        "",
        "namespace kobi {",
        "",
        "// clang-format off",
        "const std::array<Glyph, 256> kFont = {{",
    ]
    for code, glyph in enumerate(font):
        rows = ", ".join(f"0x{row:02x}" for row in glyph)
        # A backslash would end the comment line with a line splice.
        label = f"'{chr(code)}'" if 32 < code < 127 and chr(code) != "\\" else f"{code}"
        lines.append(f"    {{{{{rows}}}}},  // {label}")
    lines += [
        "}};",
        "// clang-format on",
        "",
        "}  // namespace kobi",
        "",
    ]
    output_path.write_text("\n".join(lines))
    print(f"wrote {output_path}")


if __name__ == "__main__":
    main()
