# Sourced by jack.sh and pipewire.sh: a server process that this script
# starts, shared by several users (test runs, the run script). Each "start"
# of a server we own counts one user; the server ends with the last "stop";
# a server that someone else started is used and never stopped.
#
# The sourcing script sets: pidfile, usersfile, logfile (paths), program (the
# server's process name), tag (its own name, for messages), and defines
# answers (whether the server answers now) and launch (starts the server in
# the background and sets pid). It may set where, a text that status adds to
# say which server it means.

# The pid of the server we started, if it still runs.
owned_pid() {
    [ -f "$pidfile" ] || return 1
    pid=$(cat "$pidfile" 2>/dev/null) || return 1
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
    # A recycled pid must not be taken for our server.
    case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
        "$program") echo "$pid" ;;
        *) return 1 ;;
    esac
}

users() {
    n=$(cat "$usersfile" 2>/dev/null)
    case "$n" in '' | *[!0-9]*) n=0 ;; esac
    echo "$n"
}

start() {
    if pid=$(owned_pid); then
        echo $(($(users) + 1)) >"$usersfile"
        return 0
    fi
    rm -f "$pidfile" "$usersfile"
    if answers; then
        return 0 # someone else's server: use it, never stop it
    fi
    launch || return 1
    tries=0
    while ! answers; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$tag: $program ended at start; its log:" >&2
            cat "$logfile" >&2
            return 1
        fi
        tries=$((tries + 1))
        if [ "$tries" -ge 100 ]; then
            echo "$tag: $program did not answer within 10 s" >&2
            kill "$pid" 2>/dev/null
            return 1
        fi
        sleep 0.1
    done
    echo "$pid" >"$pidfile"
    echo 1 >"$usersfile"
}

stop() {
    pid=$(owned_pid) || { rm -f "$pidfile" "$usersfile"; return 0; }
    n=$(users)
    if [ "$n" -gt 1 ]; then
        echo $((n - 1)) >"$usersfile"
        return 0
    fi
    kill "$pid" 2>/dev/null
    tries=0
    while kill -0 "$pid" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -ge 50 ]; then
            kill -9 "$pid" 2>/dev/null
            break
        fi
        sleep 0.1
    done
    rm -f "$pidfile" "$usersfile"
}

status() {
    if pid=$(owned_pid); then
        echo "running (started here, pid $pid, $(users) user(s)${where:+, $where})"
    elif answers; then
        echo "running (not started here${where:+, $where})"
    else
        echo "not running"
        return 1
    fi
}
