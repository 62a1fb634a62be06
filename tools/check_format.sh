#!/usr/bin/env bash
# Fails when a C++ source under ROOT (src, tools, bench, fuzz, tests) is not in the committed
# clang-format layout, naming each place; `clang-format -i FILE` mends one.
#   check_format.sh CLANG-FORMAT ROOT
set -euo pipefail
clang_format=$1
cd "$2"
mapfile -t files < <(find src tools bench fuzz tests \( -name '*.h' -o -name '*.cpp' \) -not -path '*/testdata/*' \
                       2>/dev/null | sort)
[ ${#files[@]} -gt 0 ] || { echo "no sources under $2" >&2; exit 1; }
"$clang_format" --dry-run --Werror "${files[@]}"
