#!/usr/bin/env bash
# Installs what building and testing Pelorin needs on Debian 12, when it is
# missing. As root it installs with apt-get; otherwise it prints the exact
# command and stops, so nothing half-configured follows.
set -euo pipefail

PELORIN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  # keeps compiled objects between runs (scripts/test.sh)
  ccache
  qt6-base-dev
  librtmidi-dev libjack-jackd2-dev jackd2
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  libsqlite3-dev
  # principal component analysis for the library's map (header-only)
  libeigen3-dev
  # a window manager under Xvfb, for the outer-size and focus tests
  openbox
  fonts-dejavu-core fonts-liberation2
  # the fuzz targets (libFuzzer), and reading the CLI's JSON back in the tests
  clang libclang-rt-14-dev python3
  # The package and its checks: scripts/package.sh, scripts/install-test.sh, tests/packaging
  dpkg-dev lintian desktop-file-utils appstream man-db bash-completion debootstrap
)

# The other MIDI systems the tests run on: the ALSA sequencer in a virtual
# machine (scripts/alsa-vm.sh) and PipeWire's JACK (scripts/pipewire.sh).
# Their recommends (a desktop's worth of firmware, session manager and
# daemons) are not needed, so they come without them.
PELORIN_PACKAGES_NO_RECOMMENDS=(
  qemu-system-x86 busybox-static kmod
  pipewire pipewire-jack
)

not_installed() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

mapfile -t missing < <(not_installed "${PELORIN_PACKAGES[@]}")
mapfile -t missing_lean < <(not_installed "${PELORIN_PACKAGES_NO_RECOMMENDS[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_lean[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Pelorin needs these Debian packages, which are missing:" >&2
  [ ${#missing[@]} -eq 0 ] || echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  [ ${#missing_lean[@]} -eq 0 ] ||
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing_lean[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]} ${missing_lean[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# jackd2 asks whether to enable realtime scheduling; the answer does not matter here.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
[ ${#missing[@]} -eq 0 ] || apt-get install -y -qq "${missing[@]}"
[ ${#missing_lean[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing_lean[@]}"
