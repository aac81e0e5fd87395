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

# icotool (icoutils) reads the icons: it lists each image and complains on
# standard error about anything wrong in the headers (reserved fields,
# planes, sizes and offsets that do not add up), and extracts each image as
# a PNG with the mask turned into transparency.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unreadable=0
for spec in "korvane.ico:16 32" "korvane-small.ico:16"; do
    file=${spec%%:*}
    want=${spec#*:}
    if ! listing=$(icotool -l "$res/$file" 2>"$work/icotool.err"); then
        fail "icotool cannot read $file: $(cat "$work/icotool.err")"
        unreadable=1
        continue
    fi
    [ -s "$work/icotool.err" ] && fail "icotool finds fault with $file: $(cat "$work/icotool.err")"
    sizes=""
    while read -r line; do
        case "$line" in
            "--icon "*) ;;
            *) fail "$file: not an icon image: $line" ;;
        esac
        width=$(sed -n 's/.*--width=\([0-9]*\).*/\1/p' <<<"$line")
        height=$(sed -n 's/.*--height=\([0-9]*\).*/\1/p' <<<"$line")
        [ "$width" = "$height" ] || fail "$file: ${width}x$height is not square"
        grep -q -- '--bit-depth=8 --palette-size=256' <<<"$line" \
            || fail "$file: ${width}x$height is not 256 colours: $line"
        sizes="$sizes $width"
    done <<<"$listing"
    [ "$(echo $sizes)" = "$want" ] || fail "$file: image sizes '$(echo $sizes)', want '$want'"
    mkdir -p "$work/${file%.ico}"
    if ! icotool -x -o "$work/${file%.ico}" "$res/$file" 2>/dev/null; then
        fail "icotool cannot extract $file"
        unreadable=1
    fi
done
if [ "$unreadable" -ne 0 ]; then
    exit 1
fi

# The pixels of every extracted image; the colour rows under the mask come
# from ImageMagick reading the icon with its alpha switched off.
if ! python3 - "$res" "$work" <<'EOF'
import glob
import os
import subprocess
import sys

res, work = sys.argv[1], sys.argv[2]
problems = []
AMBER = (255, 192, 0)
BLACK = (0, 0, 0)


def pixels(args, size, channels):
    raw = subprocess.run(["/usr/bin/convert", *args, "-depth", "8",
                          ("rgba:-" if channels == 4 else "rgb:-")],
                         capture_output=True, check=True).stdout
    assert len(raw) == size * size * channels, (args, len(raw))
    return [[tuple(raw[(y * size + x) * channels:(y * size + x + 1) * channels])
             for x in range(size)] for y in range(size)]


images = {}
for name, sizes in (("korvane", [16, 32]), ("korvane-small", [16])):
    for index, size in enumerate(sizes):
        found = glob.glob(os.path.join(work, name, f"{name}_{index + 1}_{size}x{size}x8.png"))
        tag = f"{name}.ico {size}x{size}"
        if len(found) != 1:
            problems.append(f"{tag}: icotool extracted {os.listdir(os.path.join(work, name))}")
            continue
        rgba = pixels([found[0]], size, 4)
        colour = pixels([os.path.join(res, f"{name}.ico[{index}]"), "-alpha", "off"], size, 3)
        rows = [[None if p[3] == 0 else p[:3] for p in row] for row in rgba]
        images[(name, size)] = rows
        seen = {}
        for y, row in enumerate(rows):
            for x, p in enumerate(row):
                seen[p] = seen.get(p, 0) + 1
                if p is None and colour[y][x] != BLACK:
                    problems.append(f"{tag}: transparent pixel ({x},{y}) is not black in "
                                    "the colour rows")
                if p is not None and rgba[y][x][3] != 255:
                    problems.append(f"{tag}: pixel ({x},{y}) is partly transparent")
        if AMBER not in seen:
            problems.append(f"{tag}: no opaque amber (255,192,0) pixel")
        if BLACK not in seen:
            problems.append(f"{tag}: no opaque black pixel")
        if None not in seen:
            problems.append(f"{tag}: no transparent pixel; the mask is not used")
        if seen.get(None, 0) > size * size // 2:
            problems.append(f"{tag}: more than half the icon is transparent")
        # The monitor sits on a narrower foot, so the top opaque row is wider
        # than the bottom one; an image stored upside down fails this.
        widths = [n for n in (sum(p is not None for p in row) for row in rows) if n]
        if widths and widths[0] <= widths[-1]:
            problems.append(f"{tag}: top opaque row ({widths[0]} wide) is not wider than the "
                            f"bottom one ({widths[-1]} wide); the image looks upside down")

if ("korvane", 16) in images and ("korvane-small", 16) in images:
    if images[("korvane", 16)] != images[("korvane-small", 16)]:
        problems.append("korvane-small.ico: its 16x16 image differs from the 16x16 image "
                        "in korvane.ico")

for p in problems:
    print("FAIL: " + p)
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
