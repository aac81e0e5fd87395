#!/usr/bin/env bash
# Signing as `make dist SIGN_CERT=... SIGN_KEY=...` does it, with a throwaway
# self-signed certificate: both programs and the peer library's DLLs (x86
# and x64), in the zip and in the installer, the installer's custom action DLL, and the
# installer itself must carry a signature that osslsigncode verifies against
# that certificate; the unsigned build's program and DLLs must not.
#   sign_test.sh BUILD_DIR WORK_DIR
set -u
build=${1:?usage: sign_test.sh BUILD_DIR WORK_DIR}
work=${2:?usage: sign_test.sh BUILD_DIR WORK_DIR}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
fail=0

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Korvane test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" \
  >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log"; exit 1; }
"$here/build_packages.sh" "$build" "$work/packages" \
  -D "KORVANE_SIGN_CERT=$work/cert.pem" -D "KORVANE_SIGN_KEY=$work/key.pem" >/dev/null || exit 1
mkdir -p "$work/msi-files"
(cd "$work/msi-files" && msiextract "$work"/packages/*.msi >/dev/null) || { echo "msiextract failed"; exit 1; }

verify() {
  osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1
}
# The peer library's DLL of each bitness, and where the build made it.
dlls=(x86/korvane_peer.dll x64/korvane_peer.dll)
declare -A built_dll=([x86/korvane_peer.dll]=korvane_peer.dll [x64/korvane_peer.dll]=x64/korvane_peer.dll)
signed=("$work"/packages/*.msi "$work/packages/staged/korvane.exe" "$work/packages/staged/korvane-peer.exe")
for dll in "${dlls[@]}"; do
  signed+=("$work/packages/staged/developer/$dll")
done
for exe in korvane.exe korvane-peer.exe "${dlls[@]}"; do
  found=$(find "$work/msi-files" -path "*/$exe")
  [ -n "$found" ] || { echo "FAIL: no $exe in the installer"; fail=1; }
  signed+=($found)
done
# The custom action's DLL, kept in the installer's Binary table, runs on the
# user's machine as the programs do.
msiinfo extract "$work"/packages/*.msi Binary.EndRunning >"$work/end_running.dll" \
  || { echo "FAIL: no Binary.EndRunning in the installer"; fail=1; }
signed+=("$work/end_running.dll")
for file in "${signed[@]}"; do
  if verify "$file"; then
    echo "ok: signed and verified: ${file#$work/}"
  else
    echo "FAIL: $file does not verify:"; cat "$work/verify.log"; fail=1
  fi
done
for built in korvane.exe korvane_peer.dll x64/korvane_peer.dll installer/end_running.dll; do
  if verify "$build/$built"; then
    echo "FAIL: the unsigned build's $built verifies: the check proves nothing"; fail=1
  fi
done
# Signed, the programs are still the programs the build made, and run.
"$here/../check-exe.sh" "$work/packages/staged/korvane.exe" >/dev/null || { echo "FAIL: signed korvane.exe"; fail=1; }
# Signed, each DLL is the one the build made with a signature added: without
# it, byte for byte the built DLL.
for dll in "${dlls[@]}"; do
  rm -f "$work/unsigned.dll"
  osslsigncode remove-signature -in "$work/packages/staged/developer/$dll" \
    -out "$work/unsigned.dll" >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail=1; }
  cmp -s "$work/unsigned.dll" "$build/${built_dll[$dll]}" \
    || { echo "FAIL: the signed $dll is not the built one with a signature"; fail=1; }
done
exit $fail
