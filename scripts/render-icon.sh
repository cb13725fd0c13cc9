#!/bin/sh
# Renders the program icon res/pelorin.svg into the PNGs kept next to it
# (res/pelorin-16.png ... res/pelorin-256.png): the window's icon and the
# desktop's hicolor theme both use them. The PNGs are kept in the tree, so the
# build never needs the renderer; run this only after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu

res="$(cd "$(dirname "$0")/.." && pwd)/res"
if ! command -v rsvg-convert >/dev/null; then
    echo "render-icon.sh needs rsvg-convert: apt-get install librsvg2-bin" >&2
    exit 1
fi
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "$res/pelorin.svg" --output "$res/pelorin-$size.png"
done
