#!/usr/bin/python3
"""indexed_png.py IN OUT: the PNG IN (8-bit RGB or RGBA, opaque, as
rsvg-convert writes it) again as OUT with a palette of its own colours, the
same pixels in a third of the bytes or less. Stops if IN has more than 256
colours or any transparency."""

import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def unfiltered(raw, width, height, channels):
    """The rows of pixels, each filter of the PNG undone."""
    stride, rows, previous, at = width * channels, [], bytearray(width * channels), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 255
        rows.append(bytes(line))
        previous = line
    return rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def main(source, target):
    with open(source, "rb") as file:
        data = file.read()
    found = dict((kind, b"") for kind in (b"IHDR", b"IDAT"))
    for kind, body in chunks(data):
        if kind in found:
            found[kind] += body
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", found[b"IHDR"])
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit("%s: not an 8-bit RGB or RGBA PNG without interlace" % source)
    channels = 3 if colour == 2 else 4
    palette, pixels = {}, []
    for line in unfiltered(zlib.decompress(found[b"IDAT"]), width, height, channels):
        if channels == 4 and any(alpha != 255 for alpha in line[3::4]):
            sys.exit("%s: transparent pixels" % source)
        pixels.append([palette.setdefault(line[x:x + 3], len(palette)) for x in range(0, len(line), channels)])
    if len(palette) > 256:
        sys.exit("%s: more than 256 colours" % source)
    indexed = [b"\0" + bytes(row) for row in pixels]
    with open(target, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
                   + chunk(b"PLTE", b"".join(palette)) + chunk(b"IDAT", zlib.compress(b"".join(indexed), 9))
                   + chunk(b"IEND", b""))


if __name__ == "__main__":
    main(*sys.argv[1:3])
