#!/usr/bin/env python3
"""Build Korvane's Windows icons from the pixel grids next to this script.

    python3 res/make_icons.py           write korvane.ico and korvane-small.ico
    python3 res/make_icons.py --check   write nothing; exit 1 if either
                                        committed .ico differs from what
                                        would be written

icon-16.txt and icon-32.txt hold one character per pixel, top row first.
Lines starting with '#' are comments.  LEGEND below maps each character to
a colour; '.' is transparent.

Every image is stored as an uncompressed 8-bit palettised DIB: a
BITMAPINFOHEADER with biHeight doubled, a 256-entry colour table, the
colour (XOR) rows bottom-up and then the 1-bit AND mask bottom-up, where a
set bit means transparent.  Output depends only on the grids, so the same
bytes come out on every run.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Character -> (R, G, B).  Order fixes the palette index, so keep it stable.
# '.' must come first: transparent pixels store palette index 0 (black) in
# the colour rows and are masked out by the AND mask.
LEGEND = [
    ('.', (0, 0, 0)),        # transparent
    ('K', (0, 0, 0)),        # black screen
    ('A', (255, 192, 0)),    # amber prompt and cursor
    ('W', (232, 232, 232)),  # frame highlight
    ('G', (192, 192, 192)),  # light grey frame
    ('g', (128, 128, 128)),  # dark grey frame shadow and stand
    ('D', (64, 64, 64)),     # outline
]
TRANSPARENT = '.'

# (grid file, size) for each image of each output file, in directory order.
SMALL = ('icon-16.txt', 16)
LARGE = ('icon-32.txt', 32)
OUTPUTS = [
    ('korvane.ico', [SMALL, LARGE]),
    ('korvane-small.ico', [SMALL]),
]


class GridError(Exception):
    pass


def read_grid(name, size):
    path = os.path.join(HERE, name)
    with open(path, encoding='ascii') as f:
        lines = f.read().splitlines()
    rows = [line for line in lines if not line.startswith('#')]
    if len(rows) != size:
        raise GridError('%s: %d pixel rows, want %d' % (name, len(rows), size))
    known = dict(LEGEND)
    for y, row in enumerate(rows):
        if len(row) != size:
            raise GridError('%s: row %d is %d wide, want %d'
                            % (name, y + 1, len(row), size))
        for x, ch in enumerate(row):
            if ch not in known:
                raise GridError('%s: row %d column %d: %r is not in the legend'
                                % (name, y + 1, x + 1, ch))
    return rows


def palette_bytes():
    out = bytearray()
    for _, (r, g, b) in LEGEND:
        out += bytes((b, g, r, 0))      # RGBQUAD order
    out += bytes(4 * (256 - len(LEGEND)))
    return bytes(out)


def padded(row_bytes):
    return row_bytes + bytes(-len(row_bytes) % 4)


def dib(rows):
    size = len(rows)
    index = {ch: i for i, (ch, _) in enumerate(LEGEND)}
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):          # bottom-up
        xor += padded(bytes(index[ch] for ch in row))
        bits = bytearray((size + 7) // 8)
        for x, ch in enumerate(row):
            if ch == TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += padded(bytes(bits))
    header = struct.pack('<IiiHHIIiiII',
                         40,            # biSize
                         size,          # biWidth
                         size * 2,      # biHeight: colour rows plus mask
                         1,             # biPlanes
                         8,             # biBitCount
                         0,             # biCompression (BI_RGB)
                         len(xor) + len(mask),  # biSizeImage
                         0, 0,          # pixels per metre
                         256,           # biClrUsed
                         0)             # biClrImportant
    return header + palette_bytes() + bytes(xor) + bytes(mask)


def ico(images):
    """images: list of (size, dib bytes)."""
    count = len(images)
    out = bytearray(struct.pack('<HHH', 0, 1, count))
    offset = 6 + 16 * count
    for size, data in images:
        out += struct.pack('<BBBBHHII',
                           size % 256,  # bWidth (0 would mean 256)
                           size % 256,  # bHeight
                           0,           # bColorCount: 0 for 256 colours
                           0,           # bReserved
                           1,           # wPlanes
                           8,           # wBitCount
                           len(data),   # dwBytesInRes
                           offset)      # dwImageOffset
        offset += len(data)
    for _, data in images:
        out += data
    return bytes(out)


def build():
    dibs = {}
    files = {}
    for out_name, parts in OUTPUTS:
        images = []
        for grid_name, size in parts:
            if grid_name not in dibs:
                dibs[grid_name] = dib(read_grid(grid_name, size))
            images.append((size, dibs[grid_name]))
        files[out_name] = ico(images)
    return files


def main(argv):
    check = False
    for arg in argv:
        if arg == '--check':
            check = True
        else:
            sys.stderr.write('usage: make_icons.py [--check]\n')
            return 2
    try:
        files = build()
    except (GridError, OSError) as e:
        sys.stderr.write('make_icons.py: %s\n' % e)
        return 2
    if check:
        stale = []
        for name, data in files.items():
            path = os.path.join(HERE, name)
            try:
                with open(path, 'rb') as f:
                    current = f.read()
            except OSError:
                current = None
            if current != data:
                stale.append(name)
        for name in stale:
            sys.stderr.write('make_icons.py: res/%s is out of date; '
                             'run python3 res/make_icons.py\n' % name)
        return 1 if stale else 0
    for name, data in files.items():
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
