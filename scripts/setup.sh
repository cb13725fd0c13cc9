#!/usr/bin/env bash
# Installs what building and testing Pelorin needs on Debian 12, when it is
# missing. As root it installs with apt-get; otherwise it prints the exact
# command and stops, so nothing half-configured follows.
set -euo pipefail

PELORIN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev
  librtmidi-dev libjack-jackd2-dev jackd2
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  libsqlite3-dev
  fonts-dejavu-core fonts-liberation2
  # the fuzz targets (libFuzzer), and reading the CLI's JSON back in the tests
  clang libclang-rt-14-dev python3
  # The package and its checks: scripts/package.sh, scripts/install-test.sh, tests/packaging
  dpkg-dev lintian desktop-file-utils appstream man-db bash-completion debootstrap
)

missing=()
for p in "${PELORIN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Pelorin needs these Debian packages, which are missing:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# jackd2 asks whether to enable realtime scheduling; the answer does not matter here.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
apt-get install -y -qq "${missing[@]}"
