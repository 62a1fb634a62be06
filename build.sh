#!/usr/bin/env bash
# One entry point for newcomers and CI.
#   ./build.sh run    install what is missing, build, and start scv in examples/
#   ./build.sh test   install what is missing, build, and run every test (also under the sanitizers)
#   ./build.sh package  the Debian package, built as it is shipped (build-package/scrivona_*.deb)
#   ./build.sh deps | build | bench | fuzz [seconds]
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

packages=(cmake ninja-build g++ pkg-config libncurses-dev zlib1g-dev libgtest-dev libgmock-dev
          libbenchmark-dev libvterm-dev tmux less clang-format cups cups-client libcups2-dev
          libasound2-dev libsndfile1-dev sox groff mandoc dpkg-dev)

deps() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

run_tests() {  # run_tests DIR
  (cd "$1" && ctest --output-on-failure -j "$(jobs)" --timeout 300)
}

case "${1:-run}" in
  deps) deps ;;
  build) deps; build "$root/build" ;;
  run)
    deps
    build "$root/build"
    cd "$root/examples"
    exec "$root/build/bin/scv"
    ;;
  test)
    deps
    build "$root/build" -DSCV_WERROR=ON
    run_tests "$root/build"
    build "$root/build-sanitize" -DSCV_SANITIZE=ON -DSCV_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    run_tests "$root/build-sanitize"
    ;;
  bench)
    deps
    build "$root/build" -DCMAKE_BUILD_TYPE=Release
    for b in "$root"/build/bench/*_bench; do [ -x "$b" ] && "$b"; done
    [ -x "$root/bench/viewer_vs_less.sh" ] && "$root/bench/viewer_vs_less.sh" "$root/build"
    "$root/bench/scvc_vs_gzip.sh" "$root/build"
    ;;
  package)
    deps
    build "$root/build-package" -DCMAKE_BUILD_TYPE=Release -DSCV_TESTS=OFF -DSCV_BENCH=OFF
    rm -f "$root"/build-package/scrivona_*.deb
    (cd "$root/build-package" && cpack -G DEB >/dev/null)
    ls "$root"/build-package/scrivona_*.deb
    ;;
  fuzz) shift; "$root/fuzz/run.sh" "$@" ;;
  *) echo "usage: $0 [run|test|deps|build|package|bench|fuzz [seconds]]" >&2; exit 2 ;;
esac
