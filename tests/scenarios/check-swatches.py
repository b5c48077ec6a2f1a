#!/usr/bin/env python3
"""Checks that a PNG screenshot shows swatches of the given colours.

    check-swatches.py SHOT.png COLOUR...

COLOUR is R,G,B: that colour covers at least a swatch's worth of pixels; or
R,G,B>R,G,B: a pair, a swatch of the first colour with one of the second to
its right on the same rows, close beside it (a given colour and the reference
colour chosen for it). Colours match within a small tolerance, for the
browser's rounding. Standard library only: the PNG is decoded here (8-bit RGB
or RGBA, not interlaced).
"""
import collections
import struct
import sys
import zlib

MIN_PIXELS = 200  # a swatch is 20 x 20 with a 1-pixel border
TOLERANCE = 2
PAIR_GAP = 40  # at most this many pixels from the end of one swatch to the next
PAIR_ROWS = 10  # the pair stands side by side on at least this many rows


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, color_type, _, _, interlace = header
    if depth != 8 or color_type not in (2, 6) or interlace:
        raise ValueError("unsupported PNG: depth %d, colour type %d, interlace %d" % (depth, color_type, interlace))
    channels = 3 if color_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def matches(px, c):
    return all(abs(px[i] - c[i]) <= TOLERANCE for i in range(3))


def pixels(line, width, channels):
    return [bytes(line[x * channels:x * channels + 3]) for x in range(width)]


def pair_rows(lines, near_first, near_second):
    """Rows where a run of the first colour is followed within PAIR_GAP pixels by the second."""
    count = 0
    for line in lines:
        last_first = None
        for x, px in enumerate(line):
            if px in near_first:
                last_first = x
            elif px in near_second and last_first is not None and x - last_first <= PAIR_GAP:
                count += 1
                break
    return count


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    width, height, channels, rows = read_png(argv[1])
    parse = lambda text: tuple(int(v) for v in text.split(","))
    pairs = [tuple(parse(p) for p in a.split(">")) for a in argv[2:] if ">" in a]
    wanted = [parse(c) for c in argv[2:] if ">" not in c]
    lines = [pixels(line, width, channels) for line in rows]
    seen = collections.Counter(px for line in lines for px in line)
    near = lambda c: {px for px in seen if matches(px, c)}
    ok = True
    for c in wanted:
        n = sum(seen[px] for px in near(c))
        print("rgb(%d,%d,%d): %d pixels" % (c + (n,)))
        ok = ok and n >= MIN_PIXELS
    for first, second in pairs:
        n = pair_rows(lines, near(first), near(second))
        print("rgb(%d,%d,%d) beside rgb(%d,%d,%d): %d rows" % (first + second + (n,)))
        ok = ok and n >= PAIR_ROWS
    if not ok:
        print("a swatch or a given/chosen pair is missing from the screenshot (%dx%d)" % (width, height))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
