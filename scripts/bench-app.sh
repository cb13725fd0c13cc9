#!/bin/sh
# Prints the main window's figures: time from start to the window painted
# with its 936 row controls (also with a sound library of 100,000 sounds),
# one Randomize click, Randomize and Send until
# pelorin-vsynth has the patch, a drag of the Morph slider (sounds per second
# on the synth, and release until the final position is there; both over a
# JACK server with the dummy driver, started here if none runs), and resident
# memory. Windows are offscreen.
#
#   scripts/bench-app.sh [BUILD_DIR] [RUNS]     (defaults: build, 50)
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-50}"

cmake --build "$build" --target pelorin-figures pelorin-vsynth
figures="$(find "$build" -name pelorin-figures -type f -perm -u+x | head -n 1)"
vsynth="$(find "$build" -name pelorin-vsynth -type f -perm -u+x | head -n 1)"
[ -n "$figures" ] && [ -n "$vsynth" ] || { echo "bench-app.sh: pelorin-figures or pelorin-vsynth not built in $build" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
echo "== $figures --runs $runs"
"$figures" --runs "$runs"
echo "== $figures --library --runs 10"
"$figures" --library --runs 10

"$root/scripts/jack.sh" start
trap '"$root/scripts/jack.sh" stop' EXIT
echo "== $figures --vsynth $vsynth --runs $runs"
"$figures" --vsynth "$vsynth" --runs "$runs"
