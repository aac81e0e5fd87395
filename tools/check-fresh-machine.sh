#!/usr/bin/env bash
# Proves the README's two commands on a fresh machine: a minimal Debian 12
# root (debootstrap --variant=minbase) from the package mirror this machine
# uses, with only git and make added, a clean clone of this checkout's HEAD,
# then, as root inside it, `make test` (must pass) and `make run` without a
# display (must write its PNG). Prints how long each step took.
#
#   tools/check-fresh-machine.sh [WORKDIR]     (default /var/tmp/korvane-fresh)
#
# Run it as root on Debian 12 after changing tools/setup.sh or adding a
# command to a script. It installs debootstrap here if missing. It takes
# several minutes and a few GB in WORKDIR; the root is removed after a pass
# (KEEP_ROOT=1 keeps it) and kept after a failure, for a look inside.
# MIRROR=URL overrides the mirror read from apt's sources.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/korvane-fresh}
suite=bookworm
marker=.korvane-fresh-root

[ "$(id -u)" -eq 0 ] || { echo "check: run as root (debootstrap, mount and chroot need it)" >&2; exit 1; }
mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$work/root

timings=()
step_start=0
begin() {
  echo "check: $1"
  step_name=$1
  step_start=$(date +%s.%N)
}
end() {
  local took
  took=$(awk -v a="$step_start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
  timings+=("$(printf '%8s s  %s' "$took" "$step_name")")
  echo "check: ... $took s"
}

# The first apt source of Debian's main suite, as apt here reads them:
# one-line entries in sources.list and *.list, deb822 paragraphs in *.sources.
mirror_from_apt() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v suite="$suite" '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) { print $i; exit }
      }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v suite="$suite" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = uris = suites = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          key = tolower($i); sub(/:.*/, "", key)
          value = $i; sub(/^[^:]*:[ \t]*/, "", value)
          if (key == "types") types = value
          else if (key == "uris") uris = value
          else if (key == "suites") suites = value
          else if (key == "enabled") enabled = tolower(value)
        }
        if (enabled == "no" || (" " types " ") !~ / deb /) next
        if ((" " suites " ") !~ (" " suite " ")) next
        split(uris, u, /[ \t]+/); print u[1]; exit
      }' "$f"
  done
}

mirror=${MIRROR:-$(mirror_from_apt | head -n1)}
[ -n "$mirror" ] || { echo "check: no apt source for Debian $suite found; set MIRROR=URL" >&2; exit 1; }
echo "check: mirror $mirror, root $root"
if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
  echo "check: note: uncommitted changes are not checked; the clone is of HEAD $(git -C "$here" rev-parse --short HEAD)"
fi

if ! command -v debootstrap >/dev/null; then
  begin "installing debootstrap on this machine"
  { apt-get -q update && DEBIAN_FRONTEND=noninteractive apt-get -y -q install debootstrap; } \
    >"$work/debootstrap-install.log" 2>&1 || { tail -n 20 "$work/debootstrap-install.log" >&2; exit 1; }
  end
fi

mounted=()
leftovers() {
  # Processes whose root is the fresh root were all started by this check.
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    [ "$r" = "$root" ] && echo "${p#/proc/}"
  done
  return 0
}
cleanup() {
  local code=$? pids i
  set +e # every mount must go, whatever fails on the way
  pids=$(leftovers)
  if [ -n "$pids" ]; then
    echo "check: stopping processes left running in the root: $(echo $pids)" >&2
    kill $pids 2>/dev/null || true
    sleep 1
    pids=$(leftovers)
    [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  mounted=()
  if [ "$code" -ne 0 ]; then
    echo "check: FAILED; the root stays in $root for a look (logs in $work)" >&2
  fi
  exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Never while anything is mounted under it: a bound /dev would go with it.
remove_root() {
  if findmnt -rn -o TARGET | grep -q "^$root/"; then
    echo "check: something is still mounted under $root; not removing it" >&2
    exit 1
  fi
  rm -rf --one-file-system "$root"
}

mount_in_root() {
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

# A root left from an earlier run is removed; any other non-empty folder is not.
if [ -e "$root" ]; then
  [ -e "$root/$marker" ] || [ -z "$(ls -A "$root")" ] || {
    echo "check: $root exists and was not made by this check; choose another WORKDIR" >&2
    exit 1
  }
  begin "removing the root of an earlier run"
  remove_root
  end
fi
mkdir -p "$root"
touch "$root/$marker"
rm -f "$work"/*.log "$work/korvane-run.png"

begin "debootstrap --variant=minbase $suite (log: $work/debootstrap.log)"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
  tail -n 20 "$work/debootstrap.log" >&2
  exit 1
}
end

mount_in_root /proc -t proc proc
mount_in_root /sys --bind /sys
mount_in_root /dev --bind /dev
mount_in_root /dev/pts --bind /dev/pts
mount_in_root /dev/shm -t tmpfs -o mode=1777,nosuid,nodev shm
mount_in_root /tmp -t tmpfs -o mode=1777,nosuid,nodev tmp

# A root login's environment on a fresh machine: nothing carried over.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "$1"
}

begin "installing git and make in the root (log: $work/git-make.log)"
in_root 'export DEBIAN_FRONTEND=noninteractive
  apt-get -q update && apt-get -y -q --no-install-recommends install git make' \
  >"$work/git-make.log" 2>&1 || { tail -n 20 "$work/git-make.log" >&2; exit 1; }
end

begin "cloning HEAD $(git -C "$here" rev-parse --short HEAD) into the root"
git -C "$here" bundle create -q "$root/root/korvane.bundle" HEAD
in_root 'git -c advice.detachedHead=false clone -q /root/korvane.bundle /root/korvane && rm /root/korvane.bundle'
end

# The whole output goes to the log; the setup's steps and the runners'
# summaries show as they come.
begin "make test in the root (log: $work/make-test.log)"
set +e
in_root 'cd /root/korvane && make test' 2>&1 | tee "$work/make-test.log" |
  grep --line-buffered -E '^(setup: |fuzz: |[0-9]+% tests passed|Total Test time|The following tests FAILED)|^[[:space:]]+[0-9]+ - '
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  tail -n 40 "$work/make-test.log" >&2
  echo "check: make test FAILED in the fresh root" >&2
  exit 1
fi
end
setup_line=$(grep -m1 '^setup: done in' "$work/make-test.log" || true)
[ -n "$setup_line" ] || { echo "check: make test did not run tools/setup.sh's install" >&2; exit 1; }
timings+=("$(printf '%8s s  %s' "$(grep -o '[0-9]*' <<<"$setup_line")" "  of which tools/setup.sh installing")")

begin "tools/setup.sh again, with everything present"
in_root 'cd /root/korvane && tools/setup.sh'
end

begin "make run without DISPLAY (log: $work/make-run.log)"
if ! in_root 'cd /root/korvane && unset DISPLAY && make run' >"$work/make-run.log" 2>&1; then
  tail -n 20 "$work/make-run.log" >&2
  echo "check: make run FAILED in the fresh root" >&2
  exit 1
fi
end
png=$root/root/korvane/build/win/korvane-run.png
[ -s "$png" ] || { echo "check: make run wrote no $png" >&2; exit 1; }
magic=$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')
[ "$magic" = 89504e470d0a1a0a ] || { echo "check: $png is not a PNG (starts $magic)" >&2; exit 1; }
cp "$png" "$work/korvane-run.png"
echo "check: make run wrote a PNG of $(stat -c %s "$png") bytes; copy: $work/korvane-run.png"

# The test and run scripts stop what they start; anything still running
# once they have returned is a leak.
for _ in $(seq 1 50); do
  pids=$(leftovers)
  [ -n "$pids" ] || break
  sleep 0.1
done
if [ -n "$pids" ]; then
  echo "check: processes left running in the root after make test and make run:" >&2
  for p in $pids; do echo "  $p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)" >&2; done
  exit 1
fi

if [ "${KEEP_ROOT:-}" != 1 ]; then
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}"; done
  mounted=()
  begin "removing the root"
  remove_root
  end
fi

echo "check: PASSED: make test and make run on a fresh Debian 12 root"
printf '%s\n' "${timings[@]}"
