#!/bin/sh
# Starts a JACK server with the dummy driver when none answers, and stops only
# a server that this script started. Several users (test runs, the run script)
# may share one server: each "start" of a server we own counts one user, and
# the server ends with the last "stop".
#
#   scripts/jack.sh start | stop | status
#
# With JACK_DEFAULT_SERVER set, the server of that name is meant (started as
# jackd -n NAME), so that test runs can have a server of their own.
#
# State lives in ${TMPDIR:-/tmp}/pelorin-jack-UID (pelorin-jack-UID-NAME for a
# named server): pid (the jackd we started), users (how many starts are not
# yet stopped), jackd.log.

set -u

export JACK_NO_START_SERVER=1

server="${JACK_DEFAULT_SERVER:-}"
state="${TMPDIR:-/tmp}/pelorin-jack-$(id -u)${server:+-$server}"
pidfile="$state/pid"
usersfile="$state/users"
logfile="$state/jackd.log"
lockfile="$state/lock"

mkdir -p "$state" || exit 1

program=jackd
tag=jack.sh

answers() {
    timeout 5 jack_lsp >/dev/null 2>&1
}

launch() {
    command -v jackd >/dev/null 2>&1 || { echo "jack.sh: jackd not found" >&2; return 1; }
    # setsid: the server must outlive the shell (and the test) that started it.
    # 128 ports are plenty here and shrink the segment that every client maps
    # (about 42 MB instead of 103 MB with the default of 2048).
    setsid jackd ${server:+-n "$server"} --no-realtime --port-max 128 -d dummy -r 48000 -p 256 >"$logfile" 2>&1 </dev/null 9>&- &
    pid=$!
}

. "$(dirname "$0")/counted-server.sh"

cmd="${1:-}"
case "$cmd" in
    start | stop | status) ;;
    *)
        echo "usage: $0 start|stop|status" >&2
        exit 2
        ;;
esac

# One caller at a time, so that two test runs starting together share a server.
exec 9>"$lockfile"
flock 9
"$cmd"
