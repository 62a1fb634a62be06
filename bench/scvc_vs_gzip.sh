#!/usr/bin/env bash
# `scvc list` of 250 documents of 790 lines of 80 characters, beside `gzip -c` of the same 250 files, in
# one run of hyperfine: the program as an author's script starts it, its start-up, the reading of the
# FILELIST, the checks and the writing included.
#   bench/scvc_vs_gzip.sh BUILD-DIR
set -euo pipefail
build=${1:?usage: $0 BUILD-DIR}
scvc=$(cd "$build" && pwd)/bin/scvc
examples=$(cd "$(dirname "$0")/../examples" && pwd)
[ -x "$scvc" ] || { echo "no scvc in $build/bin" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Text from the words of the example documents, in small letters, drawn with falling odds (a few words
# often, most of them rarely, as in prose), lines cut at 80; different in every file. (A full document
# of mixed case and punctuation can code to more than the 50000 bytes a document may take.)
words=$(cat "$examples"/*.txt | tr -cs 'A-Za-z' '\n' | tr 'A-Z' 'a-z' | awk 'NF && !seen[$0]++' | tr '\n' ' ')
awk -v docs=250 -v words="$words" 'BEGIN {
  n = split(words, w, " ")
  seed = 7
  for (d = 1; d <= docs; d++) {
    file = sprintf("doc%03d.txt", d)
    list = list sprintf("/MDocument %d /F%s /Y\r\n", d, file)
    for (l = 1; l <= 790; l++) {
      line = ""
      while (length(line) < 80) {
        seed = (seed * 1103515245 + 12345) % 2147483648
        r = int(seed / 256) % 1000000 / 1000000
        line = line (line == "" ? "" : " ") w[1 + int(n * r * r * r)]
      }
      printf "%s\r\n", substr(line, 1, 80) > file
    }
    close(file)
  }
  printf "%s", list > "docs.lst"
}'

hyperfine --warmup 2 --min-runs 10 --style basic \
  -n "scvc list (250 x 790 x 80)" "'$scvc' --quiet list docs.lst -o OUT" \
  -n "gzip -c (the same files)" "gzip -c doc*.txt > out.gz"

text=$(cat doc*.txt | wc -c)
exe=$(stat -c %s OUT.EXE)
gz=$(stat -c %s out.gz)
echo
echo "text:            $text bytes in 250 files"
echo "executable file: $exe bytes ($(( 100 * exe / text ))% of the text, viewer included)"
echo "gzip -c:         $gz bytes ($(( 100 * gz / text ))% of the text)"
"$scvc" check OUT.EXE
