#!/usr/bin/env python3
"""Checks that a PNG screenshot shows swatches of the given colours.

    check-swatches.py SHOT.png R,G,B [R,G,B]...

Each colour must cover at least a swatch's worth of pixels (within a small
tolerance, for the browser's rounding). Standard library only: the PNG is
decoded here (8-bit RGB or RGBA, not interlaced).
"""
import struct
import sys
import zlib

MIN_PIXELS = 200  # a swatch is 20 x 20 with a 1-pixel border
TOLERANCE = 2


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


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    width, height, channels, rows = read_png(argv[1])
    wanted = [tuple(int(v) for v in c.split(",")) for c in argv[2:]]
    counts = [0] * len(wanted)
    for line in rows:
        for x in range(0, width * channels, channels):
            px = line[x], line[x + 1], line[x + 2]
            for k, c in enumerate(wanted):
                if all(abs(px[i] - c[i]) <= TOLERANCE for i in range(3)):
                    counts[k] += 1
    ok = True
    for c, n in zip(wanted, counts):
        print("rgb(%d,%d,%d): %d pixels" % (c + (n,)))
        ok = ok and n >= MIN_PIXELS
    if not ok:
        print("a coloured node's swatch is missing from the screenshot (%dx%d)" % (width, height))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
