#!/usr/bin/env bash
# Installs what building and testing Korvane needs on Debian 12, as root.
# Safe to run again: when everything is present it only checks and returns.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# package:command pairs; a package is wanted when it is not installed.
pkgs=(
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 cmake make googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format wine wine32:i386 xvfb xdotool xclip x11-utils imagemagick
  zip unzip python3
  libgtest-dev wixl msitools icoutils osslsigncode openssl xauth
)
for p in "${pkgs[@]}"; do
  have_pkg "$p" || need+=("$p")
done

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${need[*]}" >&2
  echo "setup: run 'sudo tools/setup.sh' (as root) to install them" >&2
  exit 1
fi

echo "setup: installing ${need[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
