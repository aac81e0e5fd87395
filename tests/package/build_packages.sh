#!/usr/bin/env bash
# Packs the build as `make dist` does, into a folder of its own, and unpacks
# the zip beside the packages for the tests to compare against.
#   build_packages.sh BUILD_DIR OUT_DIR [cpack -D options...]
set -eu
build=${1:?usage: build_packages.sh BUILD_DIR OUT_DIR [cpack options]}
out=${2:?usage: build_packages.sh BUILD_DIR OUT_DIR [cpack options]}
shift 2
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" "$@" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages" "$out"/*.json
python3 - "$out" <<'PY'
import glob, os, sys, zipfile
out = sys.argv[1]
zips = glob.glob(os.path.join(out, "korvane-*-win32.zip"))
assert len(zips) == 1, zips
with zipfile.ZipFile(zips[0]) as z:
    top = os.path.basename(zips[0])[:-len(".zip")] + "/"
    for info in z.infolist():
        if not info.is_dir():
            name = info.filename[len(top):] if info.filename.startswith(top) else info.filename
            path = os.path.join(out, "staged", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(z.read(info))
PY
ls "$out"
