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
#   scripts/test.sh                      everything (what CI runs)
#   scripts/test.sh --quick              the release build's tests only
#   scripts/test.sh --stage NAME[,NAME]  only these stages, after the builds they
#                                        need: release, alsa, pipewire, asan,
#                                        tsan, fuzz, install
#
# Two cores go furthest when one compiles while the other runs tests, so the
# whole run has two lanes after the release build: the builds (asan, tsan,
# fuzz, the package) at a lower priority, and the tests in the order their
# builds finish, at normal priority, so a test that waits on a JACK cycle gets
# the processor when it asks. The ALSA virtual machine and PipeWire, which
# mostly wait, run side by side, and the install test's Debian root and the
# virtual machine's kernel are made ready in the background from the start.
#
# Each stage writes its log to build-logs/STAGE.log; a stage that fails
# prints the end of its own log and fails the command. The wall time of each
# stage and of the whole run is printed at the end, passed or not.
#
# With ccache installed the builds go through it, with the repository as its
# base folder, so a clone in another folder finds what this one compiled.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

groups_all=(release alsa pipewire asan tsan fuzz install)
usage() {
  echo "usage: $0 [--quick | --stage NAME[,NAME]...]   (stages: ${groups_all[*]})" >&2
  exit 2
}

quick=0
chosen=()
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --stage)
      [ $# -ge 2 ] || usage
      IFS=, read -ra names <<<"$2"
      for name in "${names[@]}"; do
        [[ " ${groups_all[*]} " == *" $name "* ]] || { echo "$0: no stage '$name'" >&2; usage; }
      done
      chosen+=("${names[@]}")
      shift
      ;;
    *) usage ;;
  esac
  shift
done
[ "$quick" -eq 1 ] && chosen=(release)
[ ${#chosen[@]} -gt 0 ] || chosen=("${groups_all[@]}")

# The steps each chosen stage needs, builds first.
declare -A wanted=()
for name in "${chosen[@]}"; do
  case $name in
    release) wanted[release-build]=1 wanted[release-tests]=1 ;;
    alsa) wanted[release-build]=1 wanted[alsa-prepare]=1 wanted[alsa-vm]=1 ;;
    pipewire) wanted[release-build]=1 wanted[pipewire]=1 ;;
    asan) wanted[asan-build]=1 wanted[asan-tests]=1 ;;
    tsan) wanted[tsan-build]=1 wanted[tsan-tests]=1 ;;
    fuzz) wanted[fuzz-build]=1 wanted[fuzz-runs]=1 ;;
    install) wanted[install-root]=1 wanted[package]=1 wanted[install-test]=1 ;;
  esac
done
wants() { [ -n "${wanted[$1]:-}" ]; }

logs=$root/build-logs
rm -rf "$logs"
mkdir -p "$logs"
run_start=$SECONDS

# --- The table of stages ------------------------------------------------------

# Each step appends "NAME START" to started and "NAME RESULT SECONDS" to
# finished; a step that started and never finished was stopped by another's
# failure.
table() {
  local name start result seconds
  printf '\n%-34s %9s  %s\n' "Stage" "Wall time" "Result"
  while read -r name start; do
    read -r result seconds < <(sed -n "s/^$name \([^ ]*\) \([0-9]*\)$/\1 \2/p" "$logs/finished" 2>/dev/null) ||
      { result=stopped; seconds=$((SECONDS - start)); }
    printf '%-34s %6d:%02d  %s\n' "$(describe "$name")" $((seconds / 60)) $((seconds % 60)) "$result"
  done <"$logs/started"
  seconds=$((SECONDS - run_start))
  printf '%-34s %6d:%02d  (on %s cores, %s GB)\n\n' "Total" $((seconds / 60)) $((seconds % 60)) \
    "$(nproc)" "$(awk '/^MemTotal/ {printf "%.0f", $2 / 1048576}' /proc/meminfo)"
}

describe() {
  case $1 in
    setup) echo "setup (packages)" ;;
    release-build) echo "build: Release" ;;
    release-tests) echo "Release: every test" ;;
    alsa-prepare) echo "ALSA VM: kernel and initramfs" ;;
    alsa-vm) echo "ALSA VM: MIDI and window e2e" ;;
    pipewire) echo "PipeWire's JACK" ;;
    asan-build) echo "build: ASan + UBSan" ;;
    asan-tests) echo "ASan + UBSan: every test" ;;
    tsan-build) echo "build: TSan" ;;
    tsan-tests) echo "TSan: the MIDI transport" ;;
    fuzz-build) echo "build: fuzz (clang)" ;;
    fuzz-runs) echo "fuzz runs" ;;
    package) echo "build: the Debian package" ;;
    install-root) echo "install test: clean Debian root" ;;
    install-test) echo "install test" ;;
    *) echo "$1" ;;
  esac
}

say() { echo "[$(date -u +%H:%M:%S)] $*"; }

# step NAME COMMAND...: runs COMMAND with its output in build-logs/NAME.log.
step() {
  local name=$1 t0=$SECONDS status=0
  shift
  echo "$name $t0" >>"$logs/started"
  say "$(describe "$name"): started (build-logs/$name.log)"
  "$@" >"$logs/$name.log" 2>&1 </dev/null || status=$?
  if [ "$status" -eq 0 ]; then
    echo "$name passed $((SECONDS - t0))" >>"$logs/finished"
    say "$(describe "$name"): passed in $((SECONDS - t0)) s"
    return 0
  fi
  echo "$name FAILED $((SECONDS - t0))" >>"$logs/finished"
  {
    echo "---- build-logs/$name.log, its last 60 lines:"
    tail -n 60 "$logs/$name.log"
    echo "----"
  } >&2
  say "$(describe "$name"): FAILED (exit status $status)" >&2
  return 1
}

# Waits until another lane's step has passed; fails when it failed.
await() {
  local result
  while :; do
    result=$(sed -n "s/^$1 \([^ ]*\) .*/\1/p" "$logs/finished" 2>/dev/null)
    case $result in
      passed) return 0 ;;
      FAILED) return 1 ;;
    esac
    sleep 1
  done
}

lanes=()
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  # A lane still running when the run ends (another failed, or ^C) is stopped
  # with everything it started: each lane is a process group of its own.
  local pid
  set +m
  for pid in "${lanes[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  [ -n "${own_runtime_dir:-}" ] && rm -rf "$own_runtime_dir"
  [ -f "$logs/started" ] && table
  if [ "$status" -eq 0 ]; then
    echo "== All tests passed"
  else
    echo "== FAILED; the logs are in build-logs/" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step setup scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
# Qt complains without one; a private directory is all it needs.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  own_runtime_dir=$(mktemp -d)
  export XDG_RUNTIME_DIR=$own_runtime_dir
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  # Paths under the repository are hashed relative to it, and debug builds
  # leave the build folder out of the hash, so a clone in another folder
  # finds what this one compiled.
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
  # Objects of the targets with precompiled headers (cmake/PrecompiledHeaders.cmake)
  # are cached only with these; the header made in each tree comes from the
  # cache too, so it is the same file everywhere.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
fi

configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DPELORIN_WERROR=ON "${launcher[@]}" "$@"
}

# Builds in the builds lane give way to the tests entirely: they run in
# Linux's idle scheduling class (SCHED_IDLE), so they take both cores while
# the tests wait and none while a test wants one. A JACK server without
# real-time priority that loses its core to a compiler drops events, which
# fails the JACK tests. Where the idle class cannot be had, one compiler at a
# time leaves a core free instead.
if chrt --idle 0 true 2>/dev/null; then
  lane_run() { chrt --idle 0 nice -n 19 "$@"; }
  lane_build() { lane_run cmake --build "$@"; }
else
  lane_run() { nice -n 10 "$@"; }
  lane_build() { lane_run cmake --build "$@" -j 1; }
fi
build_tree() {
  local dir=$1
  shift
  configure "$dir" "$@" && lane_build "$dir"
}

# The JACK integration tests share one JACK server with the dummy driver;
# on a loaded machine a rare stall of the server can time a test out, so each
# of them gets a second attempt. A fault that is really there fails both.
run_ctest() {
  local dir=$1
  shift
  (cd "$dir" && "$@" ctest --output-on-failure -LE jack && "$@" ctest --output-on-failure -L jack --repeat until-pass:2)
}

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

alsa_vm() {
  # One boot for both programs; everything in it is emulated, so the tests
  # there wait on conditions, never on times.
  scripts/alsa-vm.sh run --timeout 600 -- sh -c "
    build/tests/midi/midi_jack_tests --gtest_filter=-$own_jackd:$restarts &&
    build/tests/app/app_jack_tests --gtest_filter=-$restarts"
}

pipewire() {
  # Quantum 256: the JACK integration and end-to-end tests, and restarts of
  # PipeWire.
  JACK_DEFAULT_SERVER=pelorin-test-pipewire scripts/pipewire.sh run -p 256 -- sh -c "
    cd build && ctest --output-on-failure -L jack --repeat until-pass:2 -E 'jack_start|jack_stop|$own_jackd_tests'"
}

tsan_tests() {
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L tsan)
}

# The decoder and the file reader (200000 runs each), library files (5000
# runs; a library file is opened, listed, exported, repaired and written
# through SQLite on every run: 5000 runs take about 30 s of CPU).
fuzz_runs() {
  local run target runs
  for run in decode:200000 read:200000 library:5000; do
    target=${run%%:*} runs=${run#*:}
    # New inputs go to a scratch folder, so the committed seeds stay as they are;
    # a fixed seed makes a failure repeat on the next run.
    rm -rf "build-fuzz/found-$target" && mkdir "build-fuzz/found-$target"
    if ! "build-fuzz/fuzz/fuzz_$target" -runs="$runs" -seed=1 -artifact_prefix=build-fuzz/ \
        "build-fuzz/found-$target" "fuzz/corpus/$target" >"build-fuzz/fuzz_$target.log" 2>&1; then
      tail -n 40 "build-fuzz/fuzz_$target.log"
      echo "fuzz_$target failed; the input that did it is in build-fuzz/" >&2
      return 1
    fi
    tail -n 1 "build-fuzz/fuzz_$target.log"
  done
}

install_test() {
  local debs=(build-package/pelorin_*.deb)
  scripts/install-test.sh "${debs[0]}"
}

release_build() { configure build -DCMAKE_BUILD_TYPE=Release && cmake --build build; }
release_tests() { run_ctest build env; }
asan_build() {
  build_tree build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SANITIZE="address;undefined" -DPELORIN_BENCH=OFF
}
asan_tests() { run_ctest build-asan env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1; }
tsan_build() {
  build_tree build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SANITIZE=thread -DPELORIN_GUI=OFF -DPELORIN_BENCH=OFF
}
fuzz_build() {
  configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DPELORIN_FUZZ=ON \
    -DPELORIN_GUI=OFF -DPELORIN_BENCH=OFF &&
    lane_build build-fuzz --target fuzz_decode fuzz_read fuzz_library
}
package() { lane_run scripts/package.sh; }

# maybe NAME COMMAND...: the step when the chosen stages need it.
maybe() {
  if wants "$1"; then step "$@"; fi
}

# What only downloads and unpacks: the install test's Debian root and the
# virtual machine's kernel.
lane_prepare() {
  maybe alsa-prepare nice -n 10 scripts/alsa-vm.sh prepare || return 1
  maybe install-root nice -n 10 scripts/install-test.sh prepare
}

lane_builds() {
  maybe asan-build asan_build || return 1
  maybe tsan-build tsan_build || return 1
  maybe fuzz-build fuzz_build || return 1
  maybe package package
}

# The two stages that mostly wait, side by side.
waiting_stages() {
  local alsa_pid='' pipewire_pid='' status=0
  if wants alsa-vm; then
    { await alsa-prepare && step alsa-vm alsa_vm; } &
    alsa_pid=$!
  fi
  if wants pipewire; then
    step pipewire pipewire &
    pipewire_pid=$!
  fi
  [ -z "$alsa_pid" ] || wait "$alsa_pid" || status=1
  [ -z "$pipewire_pid" ] || wait "$pipewire_pid" || status=1
  return "$status"
}

lane_tests() {
  maybe release-tests release_tests || return 1
  waiting_stages || return 1
  if wants asan-tests; then await asan-build && step asan-tests asan_tests || return 1; fi
  if wants tsan-tests; then await tsan-build && step tsan-tests tsan_tests || return 1; fi
  if wants fuzz-runs; then await fuzz-build && step fuzz-runs fuzz_runs || return 1; fi
  if wants install-test; then
    await package && await install-root && step install-test install_test || return 1
  fi
}

# Each lane a process group of its own, so that a failure elsewhere can stop
# it with everything it started.
set -m
start_lane() {
  "$@" &
  lanes+=($!)
}

[ "$quick" -eq 1 ] || start_lane lane_prepare
maybe release-build release_build
[ "$quick" -eq 1 ] || start_lane lane_builds
start_lane lane_tests

# The first lane to fail ends the run; the cleanup stops the others.
while [ ${#lanes[@]} -gt 0 ]; do
  ended=''
  if wait -n -p ended "${lanes[@]}"; then
    left=()
    for pid in "${lanes[@]}"; do
      [ "$pid" = "$ended" ] || left+=("$pid")
    done
    lanes=("${left[@]}")
  else
    exit 1
  fi
done
