#!/usr/bin/env python3
"""Joins the web module's data segments, for a smaller compressed download.

  join_data.py MODULE OUT

The optimiser cuts the module's data at every run of zero bytes that is
longer than a segment's header, which makes the raw module smaller: the
title pictures, mostly zeros, become some 1,600 segments. Compressed, each
header costs more than the zeros it saves, so this writes the data back as
one segment, the gaps filled with the zeros that memory starts with anyway.
A module whose data is not only active segments at constant offsets of the
first memory, apart from one another, is copied as it is.
"""

import sys

from wasm_numbers import leb, sleb, sleb_bytes, uleb_bytes


def segments(body):
    """[(offset, bytes)] of a data section, or None if any is not a plain active one."""
    count, at = leb(body, 0)
    found = []
    for _ in range(count):
        if body[at] != 0 or body[at + 1] != 0x41:  # active, memory 0, i32.const
            return None
        offset, at = sleb(body, at + 2)
        if body[at] != 0x0B or offset < 0:
            return None
        size, at = leb(body, at + 1)
        found.append((offset, body[at:at + size]))
        at += size
    if at != len(body):
        return None
    found.sort(key=lambda segment: segment[0])
    for (offset, data), (next_offset, _) in zip(found, found[1:]):
        if offset + len(data) > next_offset:
            return None
    return found


def joined(found):
    start = found[0][0]
    image = bytearray(found[-1][0] + len(found[-1][1]) - start)
    for offset, data in found:
        image[offset - start:offset - start + len(data)] = data
    return b"\x01\x00\x41" + sleb_bytes(start) + b"\x0b" + uleb_bytes(len(image)) + bytes(image)


def sections(data):
    at = 8
    while at < len(data):
        size, body = leb(data, at + 1)
        yield data[at], data[at:body + size], data[body:body + size]
        at = body + size


def join(source, target):
    data = open(source, "rb").read()
    found = next((segments(body) for kind, _, body in sections(data) if kind == 11), None)
    out = bytearray(data[:8])
    for kind, section, _ in sections(data):
        if found and kind == 11:
            payload = joined(found)
            section = b"\x0b" + uleb_bytes(len(payload)) + payload
        elif found and kind == 12:  # the count of data segments
            section = b"\x0c\x01\x01"
        out += section
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    join(sys.argv[1], sys.argv[2])
