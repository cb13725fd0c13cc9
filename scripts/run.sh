#!/usr/bin/env bash
# Builds Pelorin and starts it. When no MIDI device is there (no synth
# connected, no ALSA sequencer), it starts the virtual synthesizer
# "Pelorin Virtual NL3" (on a JACK server with the dummy driver when there is
# no ALSA sequencer), so that the whole program can be tried; what it started
# ends when the window closes.
#
#   scripts/run.sh [--virtual]    --virtual: start the virtual synth anyway
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

virtual=0
case "${1:-}" in
  --virtual) virtual=1 ;;
  "") ;;
  *) echo "usage: $0 [--virtual]" >&2; exit 2 ;;
esac

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target pelorin pelorin-cli pelorin-vsynth

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: there is no display to show the window on (DISPLAY is not set)." >&2
  echo "        Start it from a desktop session, or under a virtual X server: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi

# Qt wants a private runtime directory and warns without one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi

vsynth_pid=""
jack_started=0
cleanup() {
  if [ -n "$vsynth_pid" ]; then
    kill "$vsynth_pid" 2>/dev/null || true
    wait "$vsynth_pid" 2>/dev/null || true
  fi
  if [ "$jack_started" -eq 1 ]; then scripts/jack.sh stop; fi
  case "$XDG_RUNTIME_DIR" in /tmp/tmp.*) rm -rf "$XDG_RUNTIME_DIR" ;; esac
}
trap cleanup EXIT

# A synth counts when there is an input and an output besides ALSA's own
# "Midi Through" loop.
has_midi_device() {
  local ports
  ports=$(build/tools/cli/pelorin-cli ports 2>/dev/null | grep -v -i 'midi through' || true)
  grep -q '^in' <<<"$ports" && grep -q '^out' <<<"$ports"
}

if [ "$virtual" -eq 1 ] || ! has_midi_device; then
  if [ ! -e /dev/snd/seq ]; then
    scripts/jack.sh start
    jack_started=1
  fi
  log="$root/build/vsynth.log"
  ready="$root/build/vsynth.err"
  : >"$ready"
  build/tools/vsynth/pelorin-vsynth --log "$log" 2>"$ready" &
  vsynth_pid=$!
  for _ in $(seq 100); do
    grep -q 'ready' "$ready" && break
    if ! kill -0 "$vsynth_pid" 2>/dev/null; then
      cat "$ready" >&2
      echo "run.sh: the virtual synthesizer did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "run.sh: no MIDI synth found, so the virtual synthesizer runs: choose \"Pelorin Virtual NL3\"" >&2
  echo "        as input and output. Every message it receives is logged in $log" >&2
fi

build/app/pelorin
