#!/usr/bin/env bash
# The build as a newcomer meets it: a plain configure makes the programs as they are shipped (Release),
# warnings as errors hold at -O3 too, scv and scvc are stripped before they are sealed, what the
# README's journey compiles stays out of git, and a user who cannot install packages is told which ones
# to install; the viewer images run on glibc 2.17 or newer, need glibc's own libraries alone and stay
# within their sizes.
#   build_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(readlink -f "$1")
build=$(readlink -f "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/scv-build-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# 1. A plain configure is a Release build. At -O3 with warnings as errors the toolkit is where g++ 12
#    once stopped the build on a false overlap inside std::string.
cmake -S "$src" -B "$work/plain" -G Ninja -DSCV_TESTS=OFF -DSCV_BENCH=OFF >/dev/null
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$work/plain/CMakeCache.txt" || fail "a plain configure is no Release build"
cmake -S "$src" -B "$work/o3" -G Ninja -DSCV_WERROR=ON -DSCV_TESTS=OFF -DSCV_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG" >/dev/null
cmake --build "$work/o3" -j 4 --target scv_tui >"$work/tui.log" 2>&1 ||
  { cat "$work/tui.log" >&2; fail "the toolkit does not build at -O3 with warnings as errors"; }

# 2. The ELF part of scv and scvc carries no symbols (a Debug build keeps them). That they install whole,
#    even with --strip, tests/install checks.
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$build/CMakeCache.txt"; then
  for sealed in scv scvc; do
    if readelf -S "$build/bin/$sealed" | grep -qE '\.symtab|\.debug_'; then fail "$sealed was sealed with its symbols"; fi
  done
fi

# 3. The viewer images, which every executable text file carries, run on glibc 2.17 or newer and stay
#    small: the plain one at most 96 KB, the HyperText one (which also plays its entries' sounds) at
#    most 112 KB. They import no symbol of a version above GLIBC_2.17, have no packed relative
#    relocations (which need 2.36), and need glibc's own libraries alone (what they open at run time
#    does not show here). The sanitizer build links the ordinary libraries into them instead.
glibc_own='^(libc\.so\.6|libdl\.so\.2|libpthread\.so\.0|libm\.so\.6|librt\.so\.1|ld-linux-x86-64\.so\.2)$'
if ! grep -q '^SCV_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
  for image in scvview-plain:98304 scvview-hyper:114688; do
    name=${image%%:*} limit=${image##*:} file="$build/bin/${image%%:*}"
    needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -n "$needed" ] || fail "$name names no library: the check reads nothing"
    while read -r lib; do
      [[ $lib =~ $glibc_own ]] || fail "$name needs $lib, which is not glibc's own"
    done <<<"$needed"
    if readelf -d "$file" | grep -qE '\((RELR|RELRSZ|RELRENT)\)'; then fail "$name packs its relative relocations (DT_RELR needs glibc 2.36)"; fi
    # Every version it asks for, from the version needs and from each imported symbol.
    versions=$( (readelf -V --wide "$file" | sed -n 's/.*Name: \([^ ]*\) .*Flags.*/\1/p'
                objdump -T "$file" | awk '$0 ~ /\*UND\*/ { for (i = 1; i <= NF; ++i) if ($i ~ /^\(?GLIBC/) { gsub(/[()]/, "", $i); print $i } }') | sort -u)
    grep -q '^GLIBC_2' <<<"$versions" || fail "$name asks for no glibc version: the check reads nothing"
    while read -r v; do
      [[ $v =~ ^GLIBC_2\.([0-9]+)(\.[0-9]+)?$ ]] && [ "${BASH_REMATCH[1]}" -le 17 ] ||
        fail "$name asks for $v, newer than GLIBC_2.17 (or no release at all): $(objdump -T "$file" | grep -F "$v" | head -n 3 | tr -s ' ')"
    done <<<"$versions"
    size=$(stat -c %s "$file")
    [ "$size" -le "$limit" ] || fail "$name is $size bytes, more than $limit"
  done
fi

# 4. The executable text files the README's first journey makes in examples/ are not for git.
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$src" check-ignore -q examples/GUIDE.EXE || fail "examples/GUIDE.EXE is not ignored by git"
fi

# 5. Neither root nor sudo, and packages missing: the list of them, and no attempt to install.
fake="$work/path"
mkdir -p "$fake"
printf '#!/bin/sh\nexit 1\n' >"$fake/dpkg-query"  # nothing is installed
printf '#!/bin/sh\necho 1000\n' >"$fake/id"
chmod +x "$fake/dpkg-query" "$fake/id"
for tool in dirname grep; do ln -s "$(command -v "$tool")" "$fake/$tool"; done
if out=$(PATH="$fake" /bin/bash "$src/build.sh" deps 2>&1); then fail "deps went on without a way to install"; fi
grep -q 'only root can install them' <<<"$out" || fail "no word on who can install: $out"
grep -q 'apt-get install cmake .*libgtest-dev' <<<"$out" || fail "the packages are not listed: $out"

echo "build checks passed"
