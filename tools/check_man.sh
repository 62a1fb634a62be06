#!/bin/sh
# The CTest test `man_pages`: every manual page in man/ renders without a single warning, by groff's
# man macros with every warning on, and by mandoc's checker.
#   check_man.sh MAN-DIR
set -u
dir=$1
status=0
for page in "$dir"/*.[1-9]; do
  out=$(groff -ww -z -t -man "$page" 2>&1) || status=1
  [ -z "$out" ] || { printf '%s\n' "$out"; status=1; }
  if command -v mandoc >/dev/null; then
    out=$(mandoc -T lint -W warning "$page" 2>&1) || status=1
    [ -z "$out" ] || { printf '%s\n' "$out"; status=1; }
  fi
done
[ "$status" -eq 0 ] && echo "every page in $dir is clean"
exit "$status"
