#!/usr/bin/env bash
# Prints the transfer times of each MIDI system Pelorin runs on, measured by
# bench_midi_systems (bench/midi/bench_midi_systems.cpp) against
# pelorin-vsynth through RtMidi alone:
#   jackd2         a JACK server of its own, dummy driver, 256 frames at 48 kHz
#   pipewire-256   PipeWire's JACK (scripts/pipewire.sh), quantum 256 at 48 kHz
#   pipewire-1024  the same at PipeWire's default quantum, 1024
#   alsa-vm        the ALSA sequencer in the virtual machine of
#                  scripts/alsa-vm.sh; everything there is emulated, so its
#                  times are the emulation's, not the hardware's
#
#   scripts/bench-midi-systems.sh [BUILD_DIR] [ROUNDS] [SYSTEM]...
#
# Every system by default. Servers started here are stopped again.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
rounds=${2:-50}
shift $(($# < 2 ? $# : 2))
systems=("$@")
[ ${#systems[@]} -gt 0 ] || systems=(jackd2 pipewire-256 pipewire-1024 alsa-vm)

bench=$(find "$build" -name bench_midi_systems -type f -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$bench" ]; then
  echo "bench-midi-systems.sh: no bench_midi_systems under $build (build the target bench_midi_systems)" >&2
  exit 1
fi
bench=$(cd "$(dirname "$bench")" && pwd)/$(basename "$bench")

# Servers of our own, apart from any the user runs. (jackd2 loses its socket
# when a client takes the server's own name, so the name is none of ours.)
export JACK_DEFAULT_SERVER=${JACK_DEFAULT_SERVER:-pelorin-bench-server}
export JACK_NO_START_SERVER=1

status=0
for system in "${systems[@]}"; do
  echo "== $system"
  case "$system" in
    jackd2)
      if "$here/jack.sh" start; then
        "$bench" "$rounds" || status=1
        "$here/jack.sh" stop
      else
        status=1
      fi
      ;;
    pipewire-256 | pipewire-1024)
      "$here/pipewire.sh" run -p "${system#pipewire-}" -- "$bench" "$rounds" || status=1
      ;;
    alsa-vm)
      "$here/alsa-vm.sh" run -- "$bench" "$rounds" || status=1
      ;;
    *)
      echo "bench-midi-systems.sh: unknown system '$system' (jackd2 pipewire-256 pipewire-1024 alsa-vm)" >&2
      exit 2
      ;;
  esac
done
exit $status
