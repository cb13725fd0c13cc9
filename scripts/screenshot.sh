#!/bin/sh
# Takes the picture of the main window for the README: the window after one
# Randomize, drawn by a real X server (Xvfb), saved as docs/screenshot.png, and again with the envelope panel
# (docs/envelopes.png).
#
#   scripts/screenshot.sh [BUILD_DIR]     (default: build)
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake --build "$build" --target pelorin-figures
figures="$(find "$build" -name pelorin-figures -type f -perm -u+x | head -n 1)"
[ -n "$figures" ] || { echo "screenshot.sh: pelorin-figures not built in $build" >&2; exit 1; }
mkdir -p "$root/docs"
# The window's own picture, without a window manager's frame.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
    "$figures" --screenshot "$root/docs/screenshot.png"
# And with View > Envelope Panel on, as docs/envelopes.png.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    "$figures" --screenshot "$root/docs/envelopes.png" --envelopes
