#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs each
# for a bounded time, all at once.
#   fuzz/run.sh [seconds]      default 60; the build goes to build-fuzz/ at the project's root
# New inputs collect in build-fuzz/corpus/<target>/, seeded from fuzz/corpus/<target>/ (copy the ones
# worth keeping back by hand); crashes are written to build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${FUZZ_BUILD:-$root/build-fuzz}
cxx=${CXX_FUZZ:-clang++}
mkdir -p "$out/artifacts"

common=(
  "$root/src/platform/files.cpp" "$root/src/platform/io_error.cpp" "$root/src/platform/key_decoder.cpp"
  "$root/src/platform/cp437.cpp"
  "$root/src/core/exe_layout.cpp" "$root/src/core/hypertext_database.cpp" "$root/src/core/line_buffer.cpp"
  "$root/src/core/nibble_codec.cpp" "$root/src/core/text_lines.cpp"
  "$root/src/testkit/fuzz_entries.cpp"
)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$root/src" -include "$root/fuzz/source_location_shim.h")

targets=(expand_lines exe_reader hypertext_reader key_decoder)
for t in "${targets[@]}"; do
  echo "building $t"
  "$cxx" "${flags[@]}" "$root/fuzz/${t}_fuzz.cpp" "${common[@]}" -lz -o "$out/${t}_fuzz"
done

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  "$out/${t}_fuzz" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" "$root/fuzz/corpus/$t" \
    >"$out/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -E '^#[0-9]+.*DONE' "$out/$t.log" | tail -1 || true)"
  else
    echo "$t: FAILED, see $out/$t.log and $out/artifacts/"
    status=1
  fi
done
exit $status
