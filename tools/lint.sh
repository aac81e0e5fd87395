#!/usr/bin/env bash
# make lint: the tree's format, and checks for real faults. The three tools
# run at once; each one's findings are printed, and any finding fails.
#   lint.sh NATIVE_BUILD_DIR
#
# - clang-format --dry-run --Werror over every C++ source, new files too.
# - clang-tidy (.clang-tidy) over the platform-free code, with the native
#   build's compile_commands.json: the core, the test support, the native
#   tests, and the fuzz target and the benchmark, which that build does not
#   compile but whose flags are the same.
# - cppcheck over every source, as Windows code: --platform=win32A with its
#   windows library. It is what looks at the Win32 code, which clang-tidy
#   cannot compile here.
set -u
native=${1:?usage: lint.sh NATIVE_BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native=$(cd "$native" && pwd)
[ -f "$native/compile_commands.json" ] || {
  echo "lint: no $native/compile_commands.json: configure the native build first" >&2
  exit 1
}

out=$(mktemp -d /tmp/korvane-lint.XXXXXX)
trap 'rm -rf "$out"' EXIT
jobs=$(nproc)
start=$SECONDS

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
mapfile -t tidied < <(
  python3 - "$native/compile_commands.json" "$root" <<'EOF'
import json, sys
root = sys.argv[2] + "/"
files = {e["file"] for e in json.load(open(sys.argv[1])) if e["file"].startswith(root)}
print("\n".join(sorted(files)))
EOF
)
tidied+=("$root/tests/fuzz/interpret_fuzz.cpp" "$root/bench/interpret_bench.cpp"
  "$root/peer_library/tests/fuzz/present_fuzz.cpp")

clang-format --dry-run --Werror "${sources[@]}" >"$out/clang-format" 2>&1 &
format=$!
printf '%s\n' "${tidied[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy -p "$native" --quiet --extra-arg="-I$root" \
    --extra-arg="-I$root/peer_library" --extra-arg="-I$root/peer_library/core" >"$out/clang-tidy" 2>"$out/clang-tidy.err" &
tidy=$!
cppcheck --platform=win32A --library=windows --library=googletest --std=c++17 --language=c++ \
  --enable=warning,portability --inline-suppr --error-exitcode=1 --quiet -j "$jobs" \
  -D_WIN32 -DWIN32_LEAN_AND_MEAN -DNOMINMAX -I . -I tests/wine -I tools/peer \
  "${sources[@]}" >"$out/cppcheck" 2>&1 &
check=$!

failed=0
report() {
  local tool=$1 pid=$2 what=$3
  if wait "$pid"; then
    echo "lint: $tool: nothing found in $what"
  else
    echo "lint: $tool: FOUND"
    cat "$out/$tool"
    # clang-tidy's own errors (a file it cannot parse) go to stderr.
    [ "$tool" != clang-tidy ] || grep -v 'warnings generated\.$' "$out/clang-tidy.err"
    failed=1
  fi
}
report clang-format $format "${#sources[@]} files"
report clang-tidy $tidy "${#tidied[@]} files"
report cppcheck $check "${#sources[@]} files"
echo "lint: $((SECONDS - start)) s"
exit $failed
