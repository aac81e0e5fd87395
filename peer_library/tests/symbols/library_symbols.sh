#!/usr/bin/env bash
# What a static library defines for the programs that link it: nothing
# global but the C calls (korvane_*, each with its korvane_*_fn type in the
# header) and C++ names inside the library's namespace, so that it can
# never clash with a peer's own names.
#
#   library_symbols.sh NM LIBRARY HEADER
#
# 32-bit Windows names carry a leading underscore: _korvane_open, and
# __ZN12peer_library... for peer_library::.... Prints each stray name and
# fails on any.
set -u
nm=${1:?usage: library_symbols.sh NM LIBRARY HEADER}
library=${2:?usage: library_symbols.sh NM LIBRARY HEADER}
header=${3:?usage: library_symbols.sh NM LIBRARY HEADER}

names=$("$nm" -g --defined-only "$library" | awk 'NF == 3 {print $3}' | sort -u) || exit 1
if [ -z "$names" ]; then
  echo "no global names defined in $library"
  exit 1
fi
failed=0
for name in $names; do
  case "$name" in
    _korvane_*)
      if ! grep -Eq "^typedef .*\(KORVANE_CALL\* ${name#_}_fn\)" "$header"; then
        echo "${name#_}: no ${name#_}_fn type in $(basename "$header")"
        failed=1
      fi
      ;;
    # peer_library::..., its const members (NK), the statics of its
    # functions (Z), their guards (GV) and any type information (T?).
    __ZN12peer_library* | __ZNK12peer_library* | __ZZN12peer_library* | __ZZNK12peer_library* | \
      __ZGVZN12peer_library* | __ZT[VIS]N12peer_library*) ;;
    *)
      echo "$name: defined globally, outside korvane_* and namespace peer_library"
      failed=1
      ;;
  esac
done
[ "$failed" = 0 ] && echo "$(echo "$names" | wc -l) global names, all korvane_* or peer_library::"
exit $failed
