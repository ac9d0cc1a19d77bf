"""Screenshots of KOBI as attribute grids, and the game's fixed pictures.

A screenshot is the visible 640 x 350 page as a palette-indexed PNG: each
pixel's index is its colour attribute 0..15 and the palette holds the colours
in force. Only the standard library is used, so the PNG is decoded here.
"""

import struct
import zlib

WIDTH = 640
HEIGHT = 350
CELL = 16  # board and sample-block pitch
SPRITE = 15
CHAR_W = 8
CHAR_H = 14


UNKNOWN = "\u00a4"  # how a glyph never learned reads back


class PngError(Exception):
    pass


def _unfilter(raw, width_bytes, height, bpp):
    """Undoes the PNG row filters; bpp is bytes per complete pixel (1 here)."""
    rows = []
    prev = bytearray(width_bytes)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + width_bytes])
        pos += 1 + width_bytes
        if len(line) != width_bytes:
            raise PngError("image data ends early")
        if kind == 0:
            pass
        elif kind == 1:
            for i in range(bpp, width_bytes):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            for i in range(width_bytes):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(width_bytes):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(width_bytes):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        elif kind != 0:
            raise PngError("unknown row filter %d" % kind)
        rows.append(line)
        prev = line
    return rows


def decode_png(data):
    """Returns (width, height, indices as bytes row by row, palette as (r, g, b) list)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError("not a PNG file")
    pos = 8
    header = None
    palette = []
    idat = bytearray()
    ended = False
    while pos + 8 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            raise PngError("chunk %r cut short" % kind)
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise PngError("bad CRC in chunk %r" % kind)
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
            break
    if header is None or not ended:
        raise PngError("incomplete PNG file")
    width, height, depth, colour_type, _, _, interlace = header
    if colour_type != 3 or depth not in (4, 8) or interlace != 0:
        raise PngError("expected a non-interlaced palette PNG of 4 or 8 bits, got type %d depth %d"
                       % (colour_type, depth))
    width_bytes = (width * depth + 7) // 8
    rows = _unfilter(zlib.decompress(bytes(idat)), width_bytes, height, 1)
    pixels = bytearray(width * height)
    for y, line in enumerate(rows):
        base = y * width
        if depth == 8:
            pixels[base:base + width] = line[:width]
        else:
            both = bytearray(2 * len(line))
            both[0::2] = line.translate(_HIGH_NIBBLE)
            both[1::2] = line.translate(_LOW_NIBBLE)
            pixels[base:base + width] = both[:width]
    return width, height, bytes(pixels), palette


_HIGH_NIBBLE = bytes(b >> 4 for b in range(256))
_LOW_NIBBLE = bytes(b & 15 for b in range(256))


class Shot:
    """One screenshot: attribute lookups, regions and the text grid."""

    def __init__(self, path):
        self.path = str(path)
        with open(path, "rb") as f:
            width, height, self.pixels, self.palette = decode_png(f.read())
        if (width, height) != (WIDTH, HEIGHT):
            raise PngError("%s is %dx%d, not %dx%d" % (path, width, height, WIDTH, HEIGHT))

    def at(self, x, y):
        return self.pixels[y * WIDTH + x]

    def region(self, x, y, w=SPRITE, h=SPRITE):
        """The w x h block at (x, y) as a tuple of rows of attributes."""
        return tuple(tuple(self.pixels[(y + v) * WIDTH + x:(y + v) * WIDTH + x + w]) for v in range(h))

    def char_cell(self, row, column):
        """The 8 x 14 pixels of text row 1..25, column 1..80."""
        return self.region((column - 1) * CHAR_W, (row - 1) * CHAR_H, CHAR_W, CHAR_H)

    def ink(self, row, column):
        """The set of non-background attributes in a text cell."""
        return {a for line in self.char_cell(row, column) for a in line if a != 0}


def sprite(rows):
    return tuple(tuple(int(c, 16) for c in line) for line in rows)


def xor(a, b):
    return tuple(tuple(p ^ q for p, q in zip(ra, rb)) for ra, rb in zip(a, b))


def show(block):
    return "\n".join("".join("%X" % a for a in line) for line in block)


# The sprites that need no font, one hex digit per pixel (the attribute).
CURSOR = sprite((
    "888888888888888",
    "888888888888888",
    "888800000000888",
    "888800000000888",
    "888800000000888",
    "888800000000888",
    "888800000000888",
    "888800000000888",
    "888800000000888",
    "888800000000888",
    "888800000000888",
    "888800000000888",
    "888888888888888",
    "888888888888888",
    "888888888888888",
))
BUTTON = sprite((
    "111111111111111",
    "200000000000001",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "201111111111101",
    "200000000000001",
    "222222222222221",
))
FLAG = sprite((
    "111111111111111",
    "200000000000001",
    "201111111111101",
    "20111DDDDDDDD01",
    "20111DDDDDDDD01",
    "20111DDDDDDDD01",
    "20111DDDDDDDD01",
    "20111DDDDDDDD01",
    "20111B111111101",
    "20111B111111101",
    "20111B111111101",
    "20111B111111101",
    "20111B111111101",
    "200000000000001",
    "222222222222221",
))
CHEESE = sprite((
    "111111111111111",
    "1111111BB111111",
    "111111BCCB11111",
    "11111BBBCCB1111",
    "111BBBBBCCB1111",
    "11BCCBBBCCCB111",
    "1BCCCCCCCCCCB11",
    "1BBBBBCCCCCCB11",
    "1BCCCCBBBCCCCB1",
    "1BCCCCCCCBBBCCB",
    "1BCCCCCCBBBCBBB",
    "1BBCCCCCBBBCCCB",
    "111BBBBBBBBCCCB",
    "1111111111BBBBB",
    "111111111111111",
))
CAT = sprite((
    "111111111111111",
    "1111E11111E1111",
    "1111EEEE1EE1111",
    "1111EEEEEEE1111",
    "1111EEEEEEE1111",
    "111EEFEEEFEE111",
    "11EEEEFEFEEEE11",
    "11EEEEEEEEEEE11",
    "11EEEFEEEFEEE11",
    "111EEEFEFEEE111",
    "1111EEEFEEE1111",
    "11111EEEEE11111",
    "111111111111111",
    "111111111111111",
    "111111111111111",
))
WRONG_MARK = sprite((
    "551111111111115",
    "1551E11111E1155",
    "1155EEEE1EE1551",
    "11155EEEEEE5511",
    "111155EEEE55111",
    "111EE55EE55E111",
    "11EEEE5555EEE11",
    "11EEEEE55EEEE11",
    "11EEEF5555EEE11",
    "111EE55EF55E111",
    "111155EFEE55111",
    "11155EEEEE15511",
    "115511111111551",
    "155111111111155",
    "551111111111115",
))
OPEN = tuple(tuple([1] * SPRITE) for _ in range(SPRITE))

# Digits 1..8 are drawn in three attributes, by their remainder of three.
DIGIT_ATTRIBUTE = {1: 3, 4: 3, 7: 3, 2: 4, 5: 4, 8: 4, 3: 7, 6: 7}


def glyph_problem(block, background, glyph_attributes, columns=range(5, 13)):
    """Why `block` is not `background` with a non-empty glyph inside `columns`
    in one of `glyph_attributes`, or None when it is."""
    inked = 0
    for v in range(SPRITE):
        for u in range(SPRITE):
            have, want = block[v][u], background[v][u]
            if have == want:
                continue
            if u in columns and have in glyph_attributes:
                inked += 1
                continue
            return "pixel (u %d, v %d) is %X, expected %X or a glyph pixel in %s" % (
                u, v, have, want, sorted(glyph_attributes))
    if inked == 0:
        return "no glyph pixels at all"
    return None


def digit_problem(block, digit=None):
    """Why `block` is not a digit sprite (of `digit`, when given)."""
    attributes = {DIGIT_ATTRIBUTE[digit]} if digit else set(DIGIT_ATTRIBUTE.values())
    problem = glyph_problem(block, OPEN, attributes)
    if problem is None:
        used = {a for line in block for a in line} - {1}
        if len(used) != 1:
            return "glyph in more than one attribute: %s" % sorted(used)
    return problem


def query_problem(block):
    """Why `block` is not the button with a question mark (5 on the face, 4 on the ring)."""
    return glyph_problem(block, BUTTON, {4, 5})


def colour_rgb(number):
    """The 8-bit RGB of palette colour 0..63: bits 0-2 blue, green, red at 2/3, bits 3-5 at 1/3."""
    def channel(two_thirds_bit, one_third_bit):
        return 0xAA * ((number >> two_thirds_bit) & 1) + 0x55 * ((number >> one_third_bit) & 1)
    return (channel(2, 5), channel(1, 4), channel(0, 3))


class Glyphs:
    """Reads text off screenshots by the game's own rendering of texts whose
    content is known: every learned glyph shape maps back to its character."""

    def __init__(self):
        self.shapes = {}

    @staticmethod
    def shape(shot, row, column):
        return tuple(tuple(1 if a else 0 for a in line) for line in shot.char_cell(row, column))

    def learn(self, shot, row, column, text):
        for i, char in enumerate(text):
            shape = self.shape(shot, row, column + i)
            known = self.shapes.get(shape)
            if known is not None and known != char:
                raise AssertionError("%s: row %d column %d shows the glyph of %r where %r stands"
                                     % (shot.path, row, column + i, known, char))
            self.shapes[shape] = char

    def knows(self, text):
        return set(text) <= set(self.shapes.values())

    def read(self, shot, row, first=1, last=80):
        """Row `row` as text; a glyph never learned reads as UNKNOWN."""
        return "".join(self.shapes.get(self.shape(shot, row, c), UNKNOWN) for c in range(first, last + 1))
