#!/usr/bin/env bash
# Builds Pelorin and runs every test: the engine, the command-line tool, the
# MIDI transport and device dialog, the window under Qt's offscreen platform,
# the sound library, and the integration tests over a real JACK server (dummy
# driver) against the virtual synthesizer. The MIDI and window end-to-end
# tests run again on a real ALSA sequencer (in a QEMU virtual machine) and on
# PipeWire's JACK. Then everything under AddressSanitizer + UBSan, the
# transport under ThreadSanitizer, a short run of the fuzz targets, and the
# Debian package installed into a clean Debian 12 root.
#
#   scripts/test.sh            everything (what CI runs)
#   scripts/test.sh --quick    the release build's tests only
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
# Qt complains without one; a private directory is all it needs.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

# The JACK integration tests share one JACK server with the dummy driver;
# on a loaded machine a rare stall of the server can time a test out, so each
# of them gets a second attempt. A fault that is really there fails both.
run_ctest() {
  local dir=$1
  shift
  (cd "$dir" && "$@" ctest --output-on-failure -LE jack && "$@" ctest --output-on-failure -L jack --repeat until-pass:2)
}

configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DPELORIN_WERROR=ON "$@" >/dev/null
}

echo "== Release build: every test"
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build
run_ctest build env

[ "$quick" -eq 1 ] && exit 0

# Tests that start a JACK server of their own test jackd itself, not the
# MIDI system the run is about: as a gtest filter and, the same list, as a
# ctest regex.
own_jackd='*JackServer*:CliSend.EndsAndCountsWhenTheJackServerStops:Transport.ManySoundsArriveWholeAndInOrder'
own_jackd_tests=${own_jackd//\*/}
own_jackd_tests=${own_jackd_tests//:/|}
# Tests that stop and start the server under their clients: a jackd of their
# own, or on PipeWire's libjack a PipeWire of their own. The ALSA sequencer
# has no server to restart. One suite name in both programs: the transport and
# pelorin-cli in midi_jack_tests, the main window in app_jack_tests
# (JackRestart.TheWindowSaysTheServerIsGoneAndReconnects).
restarts='JackRestart.*'

echo "== ALSA sequencer (in a virtual machine): the MIDI and window end-to-end tests"
# One boot for both programs; everything in it is emulated, so the tests
# there wait on conditions, never on times.
scripts/alsa-vm.sh run --timeout 600 -- sh -c "
  build/tests/midi/midi_jack_tests --gtest_filter=-$own_jackd:$restarts &&
  build/tests/app/app_jack_tests --gtest_filter=-$restarts"

echo "== PipeWire's JACK (quantum 256): the JACK integration and end-to-end tests, restarts of PipeWire"
JACK_DEFAULT_SERVER=pelorin-test-pipewire scripts/pipewire.sh run -p 256 -- sh -c "
  cd build && ctest --output-on-failure -L jack --repeat until-pass:2 -E 'jack_start|jack_stop|$own_jackd_tests'"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SANITIZE="address;undefined" -DPELORIN_BENCH=OFF
cmake --build build-asan
run_ctest build-asan env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1

echo "== ThreadSanitizer: the MIDI transport"
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SANITIZE=thread -DPELORIN_GUI=OFF -DPELORIN_BENCH=OFF
cmake --build build-tsan
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L tsan)

echo "== Fuzz: the decoder and the file reader (200000 runs each), library files (5000 runs; libFuzzer, clang)"
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DPELORIN_FUZZ=ON -DPELORIN_GUI=OFF -DPELORIN_BENCH=OFF
cmake --build build-fuzz --target fuzz_decode fuzz_read fuzz_library
# A library file is opened, listed, exported, repaired and written through
# SQLite on every run: 5000 runs take about 30 s of CPU.
for run in decode:200000 read:200000 library:5000; do
  target=${run%%:*} runs=${run#*:}
  # New inputs go to a scratch folder, so the committed seeds stay as they are;
  # a fixed seed makes a failure repeat on the next run.
  rm -rf "build-fuzz/found-$target" && mkdir "build-fuzz/found-$target"
  if ! "build-fuzz/fuzz/fuzz_$target" -runs="$runs" -seed=1 -artifact_prefix=build-fuzz/ \
      "build-fuzz/found-$target" "fuzz/corpus/$target" >"build-fuzz/fuzz_$target.log" 2>&1; then
    tail -n 40 "build-fuzz/fuzz_$target.log"
    echo "fuzz_$target failed; the input that did it is in build-fuzz/" >&2
    exit 1
  fi
  tail -n 1 "build-fuzz/fuzz_$target.log"
done

echo "== Install test: the Debian package in a clean Debian 12 root"
scripts/install-test.sh

echo "== All tests passed"
