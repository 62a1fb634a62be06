#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/CMakeLists.txt holds their list and their sources) with clang
# under the address and undefined-behaviour sanitizers, and runs each for a bounded time.
#   fuzz/run.sh [seconds]      default 60; the build goes to build-fuzz/ at the project's root
# FUZZ_TARGETS="a b" runs only those; FUZZ_JOBS=N runs N at a time (default: all at once).
# New inputs collect in build-fuzz/corpus/<target>/, seeded from fuzz/corpus/<target>/ (copy the ones
# worth keeping back by hand); crashes are written to build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DSCV_FUZZ=ON -DSCV_TESTS=OFF -DSCV_BENCH=OFF >/dev/null
cmake --build "$out" --target fuzz_targets -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  mapfile -t targets <"$out/fuzz/targets.txt"
fi
jobs=${FUZZ_JOBS:-${#targets[@]}}
mkdir -p "$out/artifacts"

run() {  # run TARGET: the whole run's log in build-fuzz/TARGET.log
  local t=$1
  mkdir -p "$out/corpus/$t"
  "$out/fuzz/${t}_fuzz" -max_total_time="$seconds" -max_len=70000 -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" "$root/fuzz/corpus/$t" >"$out/$t.log" 2>&1
}

status=0
report() {  # report TARGET PID
  if wait "$2"; then
    echo "$1: $(grep -E '^#[0-9]+.*DONE' "$out/$1.log" | tail -1 || true)"
  else
    echo "$1: FAILED, see $out/$1.log and $out/artifacts/"
    status=1
  fi
}

names=()
pids=()
for t in "${targets[@]}"; do
  [ -x "$out/fuzz/${t}_fuzz" ] || { echo "no fuzz target $t" >&2; exit 2; }
  run "$t" &
  names+=("$t")
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    report "${names[0]}" "${pids[0]}"
    names=("${names[@]:1}")
    pids=("${pids[@]:1}")
  fi
done
for i in "${!pids[@]}"; do report "${names[$i]}" "${pids[$i]}"; done
exit $status
