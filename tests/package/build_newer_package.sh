#!/usr/bin/env bash
# A newer package than build_packages.sh makes, for the upgrade cases: the
# same build packed with the version's last number one higher (as the
# installer compares versions: major.minor.patch), and signed with a
# throwaway certificate, so that its programs differ from the older
# package's byte for byte and a file that the upgrade left behind cannot
# pass for a new one.
#   build_newer_package.sh BUILD_DIR OUT_DIR MAJOR MINOR PATCH
# MAJOR.MINOR.PATCH is the build's own version (CMakeLists.txt's project()).
set -eu
usage="usage: build_newer_package.sh BUILD_DIR OUT_DIR MAJOR MINOR PATCH"
build=${1:?$usage}
out=${2:?$usage}
major=${3:?$usage}
minor=${4:?$usage}
patch=${5:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
patch=$((patch + 1))
version=$major.$minor.$patch

keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Korvane upgrade test" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$keys/key.pem" -out "$keys/cert.pem" \
  >"$keys/openssl.log" 2>&1 || { cat "$keys/openssl.log"; exit 1; }
"$here/build_packages.sh" "$build" "$out" -D "CPACK_PACKAGE_VERSION=$version" \
  -D "CPACK_PACKAGE_VERSION_PATCH=$patch" -D "CPACK_PACKAGE_FILE_NAME=korvane-$version-win32" \
  -D "KORVANE_SIGN_CERT=$keys/cert.pem" -D "KORVANE_SIGN_KEY=$keys/key.pem"
