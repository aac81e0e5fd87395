#!/bin/bash
# Checks the committed icons in res/: they match what res/make_icons.py
# generates, their headers describe the expected images, the small icon is
# the same picture as the small image of the main icon, and every image
# shows amber and black.
#
# Usage: tests/icons_test.sh [repository root]   (default: this script's parent folder)
# Exit status 0 on success; otherwise the reasons are printed.

set -u

root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"}
res="$root/res"
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

for f in make_icons.py korvane.ico korvane-small.ico; do
    [ -f "$res/$f" ] || fail "missing res/$f"
done
if [ "$failed" -ne 0 ]; then
    exit 1
fi

if ! out=$(python3 "$res/make_icons.py" --check 2>&1); then
    fail "make_icons.py --check: ${out:-no output}"
fi

# Parse both files byte by byte and decode every image.
if ! python3 - "$res/korvane.ico" "$res/korvane-small.ico" <<'EOF'
import struct
import sys

main_path, small_path = sys.argv[1], sys.argv[2]
problems = []


def problem(msg):
    problems.append(msg)


def parse(path, want_sizes):
    """Return {size: image bytes} after checking the directory and headers."""
    name = path.rsplit('/', 1)[-1]
    data = open(path, 'rb').read()
    images = {}
    if len(data) < 6:
        problem('%s: too short for an icon directory' % name)
        return images
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    if reserved != 0 or kind != 1:
        problem('%s: directory reserved=%d type=%d, want 0 and 1'
                % (name, reserved, kind))
    if count != len(want_sizes):
        problem('%s: %d images, want %d' % (name, count, len(want_sizes)))
        return images
    if len(data) < 6 + 16 * count:
        problem('%s: truncated directory' % name)
        return images
    spans = []
    for i in range(count):
        (w, h, colours, res_byte, planes, bits, nbytes,
         offset) = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
        w = w or 256
        h = h or 256
        tag = '%s entry %d' % (name, i)
        if w != h:
            problem('%s: %dx%d is not square' % (tag, w, h))
        if colours != 0 or res_byte != 0:
            problem('%s: bColorCount=%d bReserved=%d, want 0 and 0'
                    % (tag, colours, res_byte))
        if planes != 1 or bits != 8:
            problem('%s: wPlanes=%d wBitCount=%d, want 1 and 8'
                    % (tag, planes, bits))
        if offset + nbytes > len(data):
            problem('%s: image runs past the end of the file' % tag)
            continue
        if w in images:
            problem('%s: second %dx%d image' % (tag, w, h))
        spans.append((offset, nbytes))
        images[w] = data[offset:offset + nbytes]
    if sorted(images) != sorted(want_sizes):
        problem('%s: image sizes %s, want %s'
                % (name, sorted(images), sorted(want_sizes)))
    spans.sort()
    pos = 6 + 16 * count
    for offset, nbytes in spans:
        if offset < pos:
            problem('%s: images overlap the directory or each other' % name)
        pos = offset + nbytes
    if pos != len(data):
        problem('%s: %d bytes after the last image' % (name, len(data) - pos))
    return images


def decode(tag, size, dib):
    """Check the DIB header; return rows of (r, g, b) or None for transparent."""
    if len(dib) < 40:
        problem('%s: too short for BITMAPINFOHEADER' % tag)
        return None
    (hsize, w, h, planes, bits, comp, img_size, _, _, used,
     _) = struct.unpack_from('<IiiHHIIiiII', dib, 0)
    if hsize != 40:
        problem('%s: biSize=%d, want 40' % (tag, hsize))
    if w != size or h != 2 * size:
        problem('%s: biWidth=%d biHeight=%d, want %d and %d'
                % (tag, w, h, size, 2 * size))
    if planes != 1 or bits != 8 or comp != 0:
        problem('%s: biPlanes=%d biBitCount=%d biCompression=%d, want 1, 8, 0'
                % (tag, planes, bits, comp))
    if used not in (0, 256):
        problem('%s: biClrUsed=%d, want 0 or 256' % (tag, used))
    xor_stride = (size + 3) & ~3
    and_stride = ((size + 7) // 8 + 3) & ~3
    want = 40 + 256 * 4 + xor_stride * size + and_stride * size
    if len(dib) != want:
        problem('%s: %d bytes, want %d' % (tag, len(dib), want))
        return None
    if img_size not in (0, xor_stride * size + and_stride * size):
        problem('%s: biSizeImage=%d does not match the pixel data'
                % (tag, img_size))
    palette = [(dib[40 + 4 * i + 2], dib[40 + 4 * i + 1], dib[40 + 4 * i])
               for i in range(256)]
    xor = 40 + 1024
    mask = xor + xor_stride * size
    rows = []
    for y in range(size):
        src = size - 1 - y              # stored bottom-up
        row = []
        for x in range(size):
            idx = dib[xor + src * xor_stride + x]
            bit = dib[mask + src * and_stride + x // 8] & (0x80 >> (x % 8))
            if bit:
                if palette[idx] != (0, 0, 0):
                    problem('%s: transparent pixel (%d,%d) is not black in '
                            'the colour rows' % (tag, x, y))
                row.append(None)
            else:
                row.append(palette[idx])
        rows.append(row)
    return rows


AMBER = (255, 192, 0)
BLACK = (0, 0, 0)

main_images = parse(main_path, [16, 32])
small_images = parse(small_path, [16])

for name, images in (('korvane.ico', main_images),
                     ('korvane-small.ico', small_images)):
    for size, dib in sorted(images.items()):
        tag = '%s %dx%d' % (name, size, size)
        rows = decode(tag, size, dib)
        if rows is None:
            continue
        seen = {}
        for row in rows:
            for px in row:
                seen[px] = seen.get(px, 0) + 1
        if AMBER not in seen:
            problem('%s: no opaque amber (255,192,0) pixel' % tag)
        if BLACK not in seen:
            problem('%s: no opaque black pixel' % tag)
        if None not in seen:
            problem('%s: no transparent pixel; the mask is not used' % tag)
        if seen.get(None, 0) > size * size // 2:
            problem('%s: more than half the icon is transparent' % tag)
        # The monitor sits on a narrower foot, so the top opaque row is wider
        # than the bottom one; an image stored upside down fails this.
        widths = [n for n in (sum(px is not None for px in row)
                              for row in rows) if n]
        if widths and widths[0] <= widths[-1]:
            problem('%s: top opaque row (%d wide) is not wider than the '
                    'bottom one (%d wide); the image looks upside down'
                    % (tag, widths[0], widths[-1]))

if 16 in main_images and 16 in small_images:
    if main_images[16] != small_images[16]:
        problem('korvane-small.ico: its 16x16 image differs from the 16x16 '
                'image in korvane.ico')

for p in problems:
    print('FAIL: ' + p)
sys.exit(1 if problems else 0)
EOF
then
    failed=1
fi

# An independent decoder must read every image, and see amber in each.
convert=/usr/bin/convert
if [ -x "$convert" ]; then
    for spec in "korvane.ico[0]" "korvane.ico[1]" "korvane-small.ico[0]"; do
        if ! hist=$("$convert" "$res/$spec" -format %c histogram:info:- 2>&1); then
            fail "convert cannot decode $spec: $hist"
            continue
        fi
        grep -Eq '\(255,192,0(,255)?\)' <<<"$hist" || fail "convert finds no amber in $spec"
        grep -Eq '\(0,0,0(,255)?\)' <<<"$hist" || fail "convert finds no black in $spec"
    done
    geometry=$("$convert" "$res/korvane.ico" -format '%wx%h\n' info:- 2>&1 | sort | tr '\n' ' ')
    [ "$geometry" = "16x16 32x32 " ] || fail "convert sees korvane.ico images as: $geometry"
else
    echo "note: $convert not found, skipping the ImageMagick cross-check"
fi

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "icons_test: PASS"
