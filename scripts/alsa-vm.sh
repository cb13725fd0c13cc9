#!/usr/bin/env bash
# Runs a command against a real ALSA sequencer. This machine's kernel has no
# ALSA, so a small virtual machine (QEMU, software emulation) boots Debian's
# own kernel with the sequencer modules, mounts this machine's / read-only,
# chroots into it and runs the command there: the binaries built here run
# inside as they are.
#
#   scripts/alsa-vm.sh prepare
#       Fetches Debian's current kernel package and builds the kernel and
#       initramfs pair, cached under ${XDG_CACHE_HOME:-$HOME/.cache}/pelorin/alsa-vm
#       (built again when missing or damaged, or when Debian has a newer kernel).
#   scripts/alsa-vm.sh run [--rw DIR]... [--timeout SECONDS] -- COMMAND [ARG]...
#       Boots the VM, runs COMMAND in the current folder, streams its output,
#       and exits with COMMAND's exit status. Inside, / is read-only; each
#       --rw DIR is writable at its own path, and /tmp, /run, /dev/shm, HOME,
#       TMPDIR and XDG_RUNTIME_DIR are empty tmpfs places, except for the
#       current folder, which is there read-only wherever it lies.
#       QT_QPA_PLATFORM is offscreen, and there is no JACK server.
#
# Variables named GTEST_*, CTEST_*, ASAN_*, UBSAN_*, LSAN_* and PELORIN_* are
# passed into the VM; anything else must be set in COMMAND (env NAME=VALUE ...).
# A VM that does not boot, or ends without the command's exit status, is a
# failed run: one line says so and the status is 1. ALSA_VM_TIMEOUT (seconds,
# default 300) bounds a run when --timeout is not given.
set -euo pipefail

cache="${XDG_CACHE_HOME:-$HOME/.cache}/pelorin/alsa-vm"
modules=(virtio_pci 9pnet_virtio 9p snd-seq snd-seq-dummy snd-virmidi snd-hrtimer)
# Only these folders of the kernel package are needed for those modules.
module_dirs=(kernel/sound kernel/drivers/virtio kernel/net/9p kernel/fs/9p kernel/fs/netfs kernel/fs/fscache)

say() { echo "alsa-vm: $*" >&2; }
die() { say "$*"; exit 1; }

usage() {
  # The usage part of the comment at the top: from the first command to the
  # blank comment line after the last.
  sed -n '/^#   scripts\/alsa-vm.sh prepare$/,/^#$/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//' >&2
  exit 2
}

for tool in qemu-system-x86_64 busybox depmod modprobe dpkg-deb apt-get apt-cache; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is missing; scripts/setup.sh installs what the VM needs"
done

# The kernel package that linux-image-amd64 stands for now, e.g.
# linux-image-6.1.0-58-amd64; the number changes with Debian's updates.
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1
}

# A cached pair is whole when its checksums hold.
cache_ok() {
  local dir=$1
  [ -f "$dir/SHA256SUMS" ] && (cd "$dir" && sha256sum --quiet -c SHA256SUMS >/dev/null 2>&1)
}

# Prints the folder that holds vmlinuz and initrd.gz, building it when needed.
prepare() {
  mkdir -p "$cache"
  exec 8>"$cache/lock"
  flock 8
  local package version dir
  package=$(kernel_package)
  if [ -z "$package" ]; then
    # Without package lists a whole cached pair still serves.
    for dir in "$cache"/*/; do
      if cache_ok "$dir"; then
        echo "${dir%/}"
        return 0
      fi
    done
    die "apt-cache does not know linux-image-amd64 (run apt-get update first)"
  fi
  version=${package#linux-image-}
  # A change to this script (its /init, the module list) makes a new pair too.
  dir="$cache/$version-$(sha256sum "$0" | cut -c1-12)"
  if cache_ok "$dir"; then
    echo "$dir"
    return 0
  fi

  say "building the VM's kernel and initramfs ($package) in $dir"
  local build
  build=$(mktemp -d "$cache/build.XXXXXX")
  # shellcheck disable=SC2064
  trap "rm -rf '$build'" EXIT
  if ! (cd "$build" && apt-get download -q "$package" >/dev/null 2>"$build/apt.err"); then
    cat "$build/apt.err" >&2
    die "cannot download $package (an old kernel leaves the archive: run apt-get update)"
  fi
  local deb patterns=() d
  deb=$(ls "$build"/*.deb)
  for d in "${module_dirs[@]}"; do patterns+=("./lib/modules/$version/$d/*"); done
  mkdir "$build/root"
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$build/root" --wildcards \
    "./boot/vmlinuz-$version" "./lib/modules/$version/modules.order" "./lib/modules/$version/modules.builtin*" \
    "${patterns[@]}"
  rm -f "$deb"
  depmod -b "$build/root" "$version"

  # The initramfs: a static busybox, the modules in load order, and /init.
  local initrd="$build/initrd" m path
  mkdir -p "$initrd"/{bin,proc,sys,dev,host,ctl,modules}
  cp "$(command -v busybox)" "$initrd/bin/busybox"
  # It runs before any library is there: only the static build will do.
  if ldd "$initrd/bin/busybox" >/dev/null 2>&1; then
    die "busybox is not the static one (install busybox-static)"
  fi
  : >"$initrd/modules.list"
  for m in "${modules[@]}"; do
    modprobe -d "$build/root" -S "$version" --show-depends "$m" | while read -r kind path _; do
      [ "$kind" = insmod ] || continue  # "builtin NAME": part of the kernel already
      local name=${path##*/}
      if ! grep -qx "/modules/$name" "$initrd/modules.list"; then
        cp "$path" "$initrd/modules/$name"
        echo "/modules/$name" >>"$initrd/modules.list"
      fi
    done
  done
  grep -q snd-seq-dummy "$initrd/modules.list" || die "the kernel package has no snd-seq-dummy module"
  install -m 755 /dev/stdin "$initrd/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
fail() {
    echo "alsa-vm: $*"
    poweroff -f
}
for m in $(cat /modules.list); do
    insmod "$m" || fail "cannot load $m"
done
[ -e /dev/snd/seq ] || fail "no /dev/snd/seq after loading the modules"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 ctl /ctl || fail "cannot mount the control folder"
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot /host ||
    fail "cannot mount the host's root"
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -o bind /dev /host/dev
mkdir -p /dev/shm /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /host/dev/shm
mount -t devpts devpts /host/dev/pts
mount -t tmpfs -o mode=1777 tmpfs /host/tmp
mount -t tmpfs -o mode=755 tmpfs /host/run
while read -r tag mode path; do
    mkdir -p "/host$path"
    mount -t 9p -o "trans=virtio,version=9p2000.L,msize=512000,$mode" "$tag" "/host$path" || fail "cannot mount $path"
done </ctl/mounts
cp /ctl/command /host/run/alsa-vm-command
# The command's own terminal is the second serial port, so that the
# kernel's messages on the first stay out of its output.
stty -onlcr </dev/ttyS1 2>/dev/null
chroot /host /bin/bash /run/alsa-vm-command </dev/null >/dev/ttyS1 2>&1
status=$?
echo "$status" >/ctl/exit-status
sync
poweroff -f
INIT
  (cd "$initrd" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null | gzip -9) >"$build/initrd.gz"

  rm -rf "$dir"
  mkdir "$dir"
  cp "$build/root/boot/vmlinuz-$version" "$dir/vmlinuz"
  cp "$build/initrd.gz" "$dir/initrd.gz"
  (cd "$dir" && sha256sum vmlinuz initrd.gz >SHA256SUMS)
  rm -rf "$build"
  trap - EXIT
  # Kernels Debian has replaced are of no further use. (Pairs of the same
  # kernel made by other versions of this script stay: other worktrees use them.)
  for d in "$cache"/*/; do
    case "${d%/}" in "$cache/$version"-*) ;; *) rm -rf "${d%/}" ;; esac
  done
  echo "$dir"
}

run() {
  local timeout_s=${ALSA_VM_TIMEOUT:-300} rw=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --rw)
        [ $# -ge 2 ] || usage
        [ -d "$2" ] || die "--rw $2: no such folder"
        rw+=("$(cd "$2" && pwd -P)")
        shift 2
        ;;
      --timeout)
        [ $# -ge 2 ] || usage
        case "$2" in '' | *[!0-9]*) die "--timeout takes whole seconds, not '$2'" ;; esac
        timeout_s=$2
        shift 2
        ;;
      --) shift; break ;;
      *) usage ;;
    esac
  done
  [ $# -ge 1 ] || usage

  local dir
  dir=$(prepare)
  local ctl
  ctl=$(mktemp -d "${TMPDIR:-/tmp}/alsa-vm.XXXXXX")
  # shellcheck disable=SC2064
  trap "rm -rf '$ctl'" EXIT

  # The folder the command runs in, read-only, first: it may lie where the VM
  # has an empty tmpfs (a clone under /tmp), and --rw folders may lie in it.
  local fsdevs=() i=0 path mode
  : >"$ctl/mounts"
  for path in "$PWD" "${rw[@]}"; do
    local readonly_opt=
    if [ "$i" -eq 0 ]; then mode=ro readonly_opt=,readonly=on; else mode=rw; fi
    fsdevs+=(-fsdev "local,id=dir$i,path=$path,security_model=none,multidevs=remap$readonly_opt"
      -device "virtio-9p-pci,fsdev=dir$i,mount_tag=dir$i")
    printf 'dir%d %s %s\n' "$i" "$mode" "$path" >>"$ctl/mounts"
    i=$((i + 1))
  done

  # The command as a script for the host's bash inside the VM.
  {
    echo 'export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8'
    echo 'export HOME=/tmp/home TMPDIR=/tmp XDG_RUNTIME_DIR=/run/user/0'
    echo 'export QT_QPA_PLATFORM=offscreen JACK_NO_START_SERVER=1'
    echo 'mkdir -p "$HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"'
    local name
    while IFS= read -r name; do
      case "$name" in
        GTEST_* | CTEST_* | ASAN_* | UBSAN_* | LSAN_* | PELORIN_*) printf 'export %s=%q\n' "$name" "${!name}" ;;
      esac
    done < <(compgen -e)
    # The command's output reaches a terminal inside; colours only when it
    # reaches one here too.
    [ -t 1 ] || [ -n "${GTEST_COLOR:-}" ] || echo 'export GTEST_COLOR=no'
    printf 'cd %q || exit 125\n' "$PWD"
    printf 'exec'
    printf ' %q' "$@"
    echo
  } >"$ctl/command"

  local qemu_status=0 qemu_pid
  # In the background, so that a signal to this script is handled at once
  # (bash holds traps back while a command runs in the foreground).
  timeout --kill-after=10 "$timeout_s" qemu-system-x86_64 \
    -accel tcg,thread=multi -cpu max -smp 2 -m 2048 \
    -nodefaults -no-user-config -display none -no-reboot -monitor none \
    -chardev "file,id=console,path=$ctl/console.log" -serial chardev:console \
    -chardev stdio,id=output,signal=off -serial chardev:output \
    -kernel "$dir/vmlinuz" -initrd "$dir/initrd.gz" \
    -append "console=ttyS0 panic=-1 rdinit=/init quiet" \
    -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
    -fsdev "local,id=ctl,path=$ctl,security_model=none" \
    -device virtio-9p-pci,fsdev=ctl,mount_tag=ctl \
    "${fsdevs[@]}" </dev/null &
  qemu_pid=$!
  trap 'kill "$qemu_pid" 2>/dev/null; wait "$qemu_pid"; exit 130' INT TERM
  wait "$qemu_pid" || qemu_status=$?

  local status
  status=$(cat "$ctl/exit-status" 2>/dev/null || true)
  case "$status" in
    '' | *[!0-9]*)
      [ -s "$ctl/console.log" ] && tail -n 20 "$ctl/console.log" | tr -d '\r' | sed 's/^/alsa-vm: console: /' >&2
      if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
        say "FAILED: the VM did not finish within $timeout_s s (no exit status written)"
      else
        say "FAILED: the VM ended without the command's exit status (boot failed; QEMU status $qemu_status)"
      fi
      return 1
      ;;
  esac
  return "$status"
}

case "${1:-}" in
  prepare) shift; [ $# -eq 0 ] || usage; prepare >/dev/null ;;
  run) shift; run "$@" ;;
  *) usage ;;
esac
