#!/bin/sh
# Prints the MIDI transfer times over JACK (see bench/midi/bench_midi.cpp):
#   scripts/bench-midi.sh [BUILD_DIR] [ROUNDS]
# Starts a JACK server with the dummy driver when none runs, and stops it
# afterwards. The build must contain bench_midi (bench/midi).
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
rounds=${2:-50}
bench=$(find "$build" -name bench_midi -type f -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$bench" ]; then
    echo "bench-midi.sh: no bench_midi under $build (build the target bench_midi)" >&2
    exit 1
fi
"$here/jack.sh" start || exit 1
"$bench" "$rounds"
status=$?
"$here/jack.sh" stop
exit $status
