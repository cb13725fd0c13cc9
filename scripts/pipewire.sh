#!/bin/sh
# A private headless PipeWire for running JACK programs on PipeWire's JACK
# library, the way current desktops do, without touching a PipeWire that the
# user's session may run. Like scripts/jack.sh: "start" starts it only when it
# is not running, and "stop" stops only one that this script started, with
# the last of its users.
#
#   scripts/pipewire.sh start | stop | status
#   scripts/pipewire.sh run [-p QUANTUM] -- COMMAND [ARG]...
#
# "run" starts the instance (or joins it), runs COMMAND through pw-jack, so
# that its JACK clients (and the programs it starts) talk to this PipeWire,
# stops it again and exits with COMMAND's status. -p asks for a quantum
# (period) in frames at 48 kHz, e.g. 256; PipeWire's own default is 1024.
#
# With JACK_DEFAULT_SERVER set, the instance of that name is meant, so that
# test runs can have one of their own (PipeWire's libjack itself ignores the
# name). Its socket lives in a runtime folder of its own, handed to clients as
# PIPEWIRE_RUNTIME_DIR; XDG_RUNTIME_DIR stays as it was.
#
# State lives in ${TMPDIR:-/tmp}/pelorin-pipewire-UID (-NAME for a named
# instance): pid, users, pipewire.log and the runtime folder.

set -u

server="${JACK_DEFAULT_SERVER:-}"
state="${TMPDIR:-/tmp}/pelorin-pipewire-$(id -u)${server:+-$server}"
runtime="$state/runtime"
pidfile="$state/pid"
usersfile="$state/users"
logfile="$state/pipewire.log"
lockfile="$state/lock"

mkdir -p "$state" || exit 1
mkdir -p -m 700 "$runtime" || exit 1

answers() {
    PIPEWIRE_RUNTIME_DIR="$runtime" timeout 5 pw-cli info 0 >/dev/null 2>&1
}

program=pipewire
tag=pipewire.sh

launch() {
    for tool in pipewire pw-cli pw-jack; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "pipewire.sh: $tool not found (scripts/setup.sh installs pipewire and pipewire-jack)" >&2
            return 1
        }
    done
    rm -f "$runtime"/pipewire-0 "$runtime"/pipewire-0.lock "$runtime"/pipewire-0-manager "$runtime"/pipewire-0-manager.lock
    # Without a session bus PipeWire logs two errors about D-Bus and runs on
    # with its own dummy driver clocking the graph: that is all JACK needs.
    # setsid: it must outlive the shell (and the test) that started it.
    PIPEWIRE_RUNTIME_DIR="$runtime" XDG_RUNTIME_DIR="$runtime" \
        setsid pipewire >"$logfile" 2>&1 </dev/null 9>&- &
    pid=$!
}

where="PIPEWIRE_RUNTIME_DIR=$runtime"
. "$(dirname "$0")/counted-server.sh"

usage() {
    echo "usage: $0 start|stop|status" >&2
    echo "       $0 run [-p QUANTUM] -- COMMAND [ARG]..." >&2
    exit 2
}

locked() {
    # One caller at a time, so that two runs starting together share one.
    (
        flock 9
        "$@"
    ) 9>"$lockfile"
}

cmd="${1:-}"
case "$cmd" in
    start | stop | status)
        [ $# -eq 1 ] || usage
        locked "$cmd"
        ;;
    run)
        shift
        quantum=""
        while [ $# -gt 0 ]; do
            case "$1" in
                -p)
                    [ $# -ge 2 ] || usage
                    case "$2" in '' | *[!0-9]*) echo "pipewire.sh: -p takes frames, not '$2'" >&2; exit 2 ;; esac
                    quantum=$2
                    shift 2
                    ;;
                --) shift; break ;;
                *) usage ;;
            esac
        done
        [ $# -ge 1 ] || usage
        locked start || exit 1
        trap 'locked stop; exit 130' INT TERM
        status=0
        PIPEWIRE_RUNTIME_DIR="$runtime" JACK_NO_START_SERVER=1 pw-jack ${quantum:+-p "$quantum"} "$@" || status=$?
        locked stop
        exit "$status"
        ;;
    *) usage ;;
esac
