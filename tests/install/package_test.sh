#!/usr/bin/env bash
# The Debian package as CPack makes it from this build tree: lintian finds nothing to warn about (its
# informational notes aside), and the package's Depends names each library once.
#   package_test.sh BUILD_DIR LINTIAN
set -euo pipefail
build=$(readlink -f "$1")
lintian=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/scv-package-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
deb=$(ls "$work"/scrivona_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort)
[ -z "$(echo "$names" | uniq -d)" ] || fail "Depends names a package twice: $depends"

report=$("$lintian" --allow-root "$deb" 2>&1 || true)
echo "$report"
if echo "$report" | grep -E '^(E|W): '; then
  fail "lintian warns about the package"
fi
