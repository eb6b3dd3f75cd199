#!/usr/bin/env python3
"""Draws the phone build's app icons (a bus, side on, on the sky): icon-SIZE.png in the given folder."""
import struct
import sys
import zlib


def png(path, size, pixel):
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x / size, y / size)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


def bus(u, v):
    # Inside the safe circle of a maskable icon (80 %), everything that matters.
    sky = (int(43 + 60 * v), int(93 + 60 * v), int(138 + 40 * v))
    if 0.70 < v:
        return (52, 56, 62)                              # road
    for cx in (0.33, 0.67):                              # wheels
        d = ((u - cx) ** 2 + (v - 0.68) ** 2) ** 0.5
        if d < 0.075:
            return (28, 28, 30) if d > 0.035 else (170, 170, 170)
    if 0.20 < u < 0.82 and 0.36 < v < 0.66:              # body
        if 0.41 < v < 0.51 and (0.25 < u < 0.76) and ((u - 0.25) % 0.104) < 0.085:
            return (190, 225, 245)                       # windows
        return (242, 183, 36)
    return sky


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    for size in (192, 512):
        png(f'{out}/icon-{size}.png', size, bus)
