#!/usr/bin/env bash
# What `cmake --install` lays out, even with --strip: scv, scvc and scvinfo.exe copied byte for byte as
# they were sealed (stripping would cut off their viewer images and trailers), scv reached through its
# link in bin/ with scvinfo.exe beside it, the slides, the compressed manual pages; and the installed
# scvc, started from elsewhere, passes its own files and writes what the built one writes.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(readlink -f "$1")
build=$(readlink -f "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/scv-install-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

[ "$(readlink "$prefix/bin/scv")" = "../lib/scrivona/scv" ] || fail "bin/scv does not lead to lib/scrivona/scv"
for sealed in lib/scrivona/scv bin/scvc; do
  cmp -s "$build/bin/$(basename "$sealed")" "$prefix/$sealed" || fail "$sealed is not the sealed file"
done
if [ -e "$build/bin/scvinfo.exe" ]; then
  cmp -s "$build/bin/scvinfo.exe" "$prefix/lib/scrivona/scvinfo.exe" || fail "scvinfo.exe is not beside scv, whole"
fi
for slide in "$build"/bin/scrslide-*; do
  [ -e "$slide" ] || continue
  cmp -s "$slide" "$prefix/lib/scrivona/slides/$(basename "$slide")" || fail "$(basename "$slide") is not installed"
done
for page in "$src"/man/*.[1-9]; do
  name=$(basename "$page")
  gz="$prefix/share/man/man${name##*.}/$name.gz"
  [ -f "$gz" ] || fail "$name is not installed"
  gzip -dc "$gz" | cmp -s - "$page" || fail "$name.gz does not hold the page"
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
cp "$src/examples/guide.txt" .
"$prefix/bin/scvc" --quiet check "$prefix/lib/scrivona/scv" "$prefix/bin/scvc" $(ls "$prefix"/lib/scrivona/*.exe 2>/dev/null) ||
  fail "the installed files do not pass scvc check"
"$prefix/bin/scvc" one guide.txt -o INSTALLED || fail "the installed scvc does not compile"
"$build/bin/scvc" one guide.txt -o BUILT || fail "the built scvc does not compile"
cmp -s INSTALLED.EXE BUILT.EXE || fail "the installed scvc writes other bytes than the built one"

echo "install checks passed"
