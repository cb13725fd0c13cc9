#!/usr/bin/env bash
# The install test: builds the Debian package (scripts/package.sh), installs
# it with apt-get into a clean Debian 12 root (debootstrap --variant=minbase)
# and runs it there as a user would: the versions, a random sound equal to the
# build tree's, the manual page, and the window under Xvfb with
# pelorin-vsynth on a JACK dummy server until the device dialog shows.
#
#   scripts/install-test.sh [PACKAGE.deb]
#       With a package built by scripts/package.sh already, that one is
#       installed; otherwise scripts/package.sh builds it first.
#   scripts/install-test.sh prepare
#       Only makes the cached clean root ready (or fresh), so that it can be
#       done while something else builds the package.
#
# Needs root (debootstrap, chroot, mounts). The clean root is made once and
# kept in $PELORIN_CACHE (default /var/cache/pelorin), with the packages apt
# downloads; each run works on a throw-away overlay of it, in mount and PID
# namespaces of its own, so nothing of a run survives it. A cached root that
# is incomplete or damaged is made anew. PELORIN_DEBIAN_MIRROR picks the
# mirror (default http://deb.debian.org/debian).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${PELORIN_CACHE:-/var/cache/pelorin}
mirror=${PELORIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm
base=$cache/$suite-minbase
stamp=.pelorin-root
stamp_text="debootstrap --variant=minbase $suite $mirror"
apt_stamp=.pelorin-apt-lists

say() { echo "install-test: $*" >&2; }
die() {
    say "FAILED: $*"
    exit 1
}

# Gives a root /proc, a /dev of its own, a private /tmp, and the host's name
# resolution. Call it only inside a mount namespace of its own.
mount_root_filesystems() {
    local dir=$1
    mount -t proc proc "$dir/proc"
    mount_root_dev "$dir/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$dir/tmp"
    cp /etc/resolv.conf "$dir/etc/resolv.conf"
}

# The root's /dev: a tmpfs with the few nodes a Debian system needs, made
# here, and its own instance of devpts. Nothing done as root inside (apt's
# maintainer scripts, a program that replaces a file) can reach the host's
# device nodes.
mount_root_dev() {
    local dev=$1
    mount -t tmpfs -o mode=755,nosuid,size=1m tmpfs "$dev"
    local node
    for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
        IFS=: read -r name major minor <<<"$node"
        mknod -m 666 "$dev/$name" c "$major" "$minor"
    done
    mkdir -m 755 "$dev/pts"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$dev/pts"
    ln -s pts/ptmx "$dev/ptmx"
    mkdir -m 1777 "$dev/shm"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dev/shm"
    ln -s /proc/self/fd "$dev/fd"
    ln -s /proc/self/fd/0 "$dev/stdin"
    ln -s /proc/self/fd/1 "$dev/stdout"
    ln -s /proc/self/fd/2 "$dev/stderr"
}

in_root() {
    local dir=$1
    shift
    chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TZ=UTC \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# --- The cached root --------------------------------------------------------

root_is_sound() {
    [ "$(cat "$base/$stamp" 2>/dev/null)" = "$stamp_text" ] || return 1
    local file
    for file in usr/bin/apt-get usr/bin/dpkg usr/bin/bash usr/bin/ldd etc/apt/sources.list var/lib/dpkg/status; do
        [ -e "$base/$file" ] || return 1
    done
    # dpkg --audit names packages left half-installed or half-configured.
    [ -z "$(in_root "$base" dpkg --audit 2>&1)" ]
}

make_root() {
    local new=$base.new
    rm -rf "$new"
    say "making a clean Debian 12 root with debootstrap (once; cached in $base)"
    # In a mount namespace of its own: whatever debootstrap mounts in the new
    # root goes when it ends, even when it fails half-way.
    unshare --mount --propagation private \
        debootstrap --variant=minbase "$suite" "$new" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        { tail -20 "$cache/debootstrap.log" >&2; die "debootstrap failed (log: $cache/debootstrap.log)"; }
    cat >"$new/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
EOF
    echo "$stamp_text" >"$new/$stamp"
    rm -rf "$base"
    mv "$new" "$base"
}

# apt's package lists in the cached root, fetched anew once a day, so that
# the packages they name are still on the mirror.
refresh_lists() {
    if [ -n "$(find "$base/$apt_stamp" -mmin -1440 2>/dev/null)" ]; then
        return 0
    fi
    say "updating the cached root's package lists"
    unshare --mount --propagation private bash -c "
        set -e
        $(declare -f mount_root_filesystems mount_root_dev in_root)
        mount_root_filesystems '$base'
        in_root '$base' apt-get update -qq
    " || die "apt-get update in the cached root failed"
    touch "$base/$apt_stamp"
}

# --- One run in a throw-away overlay ----------------------------------------

run_inside() {
    local deb=$1 reference=$2 version=$3 work=$4
    local merged=$work/root

    # The overlay's changes live in memory and go with the namespace.
    mount -t tmpfs -o size=4g tmpfs "$work"
    mkdir -p "$work/upper" "$work/overlay-work" "$merged" "$cache/apt-archives/partial"
    mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/overlay-work" "$merged"
    mount_root_filesystems "$merged"
    [ "$(stat -f -c %T "$merged/dev")" = tmpfs ] && [ -c "$merged/dev/null" ] ||
        die "the root's /dev is not a tmpfs of its own with its device nodes"
    # Downloads are kept between runs; the root itself never is.
    mount --bind "$cache/apt-archives" "$merged/var/cache/apt/archives"
    mkdir -m 755 "$merged/tmp/package"
    cp "$deb" "$merged/tmp/package/"
    chmod 644 "$merged"/tmp/package/*.deb

    local t0=$SECONDS
    say "apt-get install ./$(basename "$deb") (without Recommends: they must not stand in for a missing Depends)"
    in_root "$merged" bash -c 'cd /tmp/package && apt-get install -y -q --no-install-recommends ./pelorin_*.deb' \
        >"$work/apt-package.log" 2>&1 || { tail -30 "$work/apt-package.log" >&2; die "apt-get install of the package failed"; }
    say "installed in $((SECONDS - t0)) s"
    [ -c "$merged/dev/null" ] || die "installing the package replaced the root's /dev/null"

    # Every library the programs and Qt's X11 plugin load must be there now,
    # before anything for the test itself is installed.
    local missing
    missing=$(in_root "$merged" bash -c '
        for f in /usr/bin/pelorin /usr/bin/pelorin-cli /usr/bin/pelorin-vsynth \
                 /usr/lib/*/qt6/plugins/platforms/libqxcb.so; do
            [ -e "$f" ] || { echo "$f: missing"; continue; }
            ldd "$f" | sed -n "s|^\s*\(.*not found\)|$f: \1|p"
        done')
    [ -z "$missing" ] || die "the package lacks dependencies:"$'\n'"$missing"

    local line
    for program in pelorin-cli pelorin-vsynth pelorin; do
        line=$(in_root "$merged" "$program" --version 2>&1) || die "$program --version failed: $line"
        [ "$line" = "$program $version" ] || die "$program --version printed '$line', not '$program $version'"
    done
    say "pelorin-cli, pelorin-vsynth and pelorin --version: $version"

    in_root "$merged" pelorin-cli randomize --seed 1 >"$work/randomize.installed" 2>&1 ||
        die "pelorin-cli randomize --seed 1 failed: $(cat "$work/randomize.installed")"
    TZ=UTC "$reference" randomize --seed 1 >"$work/randomize.reference"
    cmp -s "$work/randomize.installed" "$work/randomize.reference" ||
        die "pelorin-cli randomize --seed 1 differs from $reference:"$'\n'"$(diff "$work/randomize.reference" "$work/randomize.installed")"
    say "pelorin-cli randomize --seed 1 equals $reference's"

    t0=$SECONDS
    in_root "$merged" apt-get install -y -q --no-install-recommends man-db xvfb xauth xdotool jackd2 \
        >"$work/apt-tools.log" 2>&1 || { tail -30 "$work/apt-tools.log" >&2; die "installing the test's tools failed"; }
    say "test tools (man-db xvfb xdotool jackd2) installed in $((SECONDS - t0)) s"

    for page in pelorin pelorin-cli pelorin-vsynth; do
        line=$(in_root "$merged" man -w "$page" 2>&1) || die "man -w $page: $line"
    done
    say "man -w pelorin-cli: $(in_root "$merged" man -w pelorin-cli)"

    # The window as the menu starts it: the desktop entry's command (without
    # the field codes a launcher fills in), its icon in the theme.
    local entry=$merged/usr/share/applications/io.github.pelorin.Pelorin.desktop
    local command icon
    command=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ %[fFuUick]//g')
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$merged/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || die "the desktop entry's icon '$icon' is not in the hicolor theme"

    t0=$SECONDS
    in_root "$merged" bash -c '
        export JACK_NO_START_SERVER=1
        jackd --no-realtime -d dummy -r 48000 -p 256 >/tmp/jackd.log 2>&1 </dev/null &
        pelorin_wait() { for ((i = 0; i < $1 * 10; i++)); do eval "$2" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
        pelorin_wait 30 "jack_lsp" || { echo "the JACK dummy server did not start:"; cat /tmp/jackd.log; exit 1; }
        pelorin-vsynth >/tmp/vsynth.log 2>/tmp/vsynth.err </dev/null &
        pelorin_wait 30 "grep -q ready /tmp/vsynth.err" || { echo "pelorin-vsynth did not get ready:"; cat /tmp/vsynth.err; exit 1; }
        Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>/tmp/display 2>/tmp/xvfb.log </dev/null &
        pelorin_wait 30 "test -s /tmp/display" || { echo "Xvfb did not start:"; cat /tmp/xvfb.log; exit 1; }
        export DISPLAY=:$(cat /tmp/display) XDG_RUNTIME_DIR=$(mktemp -d)
        '"$command"' >/tmp/pelorin.log 2>&1 </dev/null &
        pid=$!
        if ! pelorin_wait 60 "xdotool search --onlyvisible --name \"^Select MIDI devices\$\""; then
            echo "the device dialog did not show within 60 s; pelorin said:"
            cat /tmp/pelorin.log
            exit 1
        fi
        kill -0 "$pid" || { echo "pelorin ended with its dialog shown"; exit 1; }
    ' >"$work/window.log" 2>&1 || die "the window did not start: $(cat "$work/window.log")"
    say "pelorin ($command) showed \"Select MIDI devices\" under Xvfb with pelorin-vsynth on JACK after $((SECONDS - t0)) s"
}

# --- Main --------------------------------------------------------------------

if [ "${1:-}" = --inside ]; then
    shift
    run_inside "$@"
    exit 0
fi
prepare_only=no
deb=''
case $# in
    0) ;;
    1) if [ "$1" = prepare ]; then prepare_only=yes; else deb=$1; fi ;;
    *) echo "usage: $0 [PACKAGE.deb | prepare]" >&2; exit 2 ;;
esac
if [ -n "$deb" ]; then
    [ -f "$deb" ] || die "$deb: no such package"
    deb=$(realpath "$deb")
fi
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts); run it as root, as scripts/test.sh in CI is"

start=$SECONDS
cd "$root"

# Makes the cached root ready and leaves file descriptor 8 holding a shared
# lock on it.
ready_root() {
    mkdir -p "$cache"
    exec 8>"$cache/lock"
    # Shared while a run uses the cached root; exclusive to make or refresh it.
    local t0=$SECONDS
    cached=yes
    flock -x 8
    if ! root_is_sound; then
        cached=no
        make_root
    fi
    refresh_lists
    flock -s 8
    say "clean root ready in $((SECONDS - t0)) s (cached: $cached)"
}

if [ "$prepare_only" = yes ]; then
    ready_root
    exit 0
fi

if [ -z "$deb" ]; then
    deb=$(scripts/package.sh | tail -1)
    [ -f "$deb" ] || die "scripts/package.sh made no package"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
# The build tree of the test command, whose engine tests passed, else the
# package's own.
reference=$root/build/tools/cli/pelorin-cli
[ -x "$reference" ] || reference=$root/build-package/tools/cli/pelorin-cli
say "package built and checked in $((SECONDS - start)) s"

ready_root

work=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-install-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The run's mounts and processes end with it: the namespaces' first process
# is the run itself.
unshare --mount --propagation private --pid --fork --kill-child \
    "$root/scripts/install-test.sh" --inside "$deb" "$reference" "$version" "$work"
say "passed in $((SECONDS - start)) s (package, root cached: $cached, install and runs)"
