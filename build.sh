#!/usr/bin/env bash
# One entry point for newcomers and CI. Each purpose has a build folder of its own, so that one never
# spoils another's settings:
#   ./build.sh run      install what is missing, build scv and its information file (build/), start scv
#                       in examples/
#   ./build.sh build    the same build of everything, without starting anything
#   ./build.sh test     every test: warnings as errors (build-test/), then the sanitizers (build-sanitize/)
#   ./build.sh bench    the benchmarks, optimised (build-bench/)
#   ./build.sh package  the Debian package, built as it is shipped (build-package/scrivona_*.deb)
#   ./build.sh deps | fuzz [seconds]
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

# libncurses-dev is only for the benchmark that weighs our presenter against plain curses; the programs
# do not use curses.
packages=(cmake ninja-build g++ pkg-config libncurses-dev zlib1g-dev libgtest-dev
          libbenchmark-dev libvterm-dev tmux less clang-format cups cups-client libcups2-dev
          libasound2-dev libsndfile1-dev sox groff mandoc dpkg-dev)
# The viewer images' CRC-32 (linked in statically); the benchmark that weighs the viewer against less.
packages+=(libdeflate-dev hyperfine)

deps() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "These Debian packages are missing, and only root can install them:" >&2
      echo "  apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo=sudo
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# Debian 11's C library, unpacked into build-deps/ for the test that starts executable text files
# under it; never installed.
old_glibc() { "$root/tools/fetch_old_glibc.sh" "$root/build-deps/glibc-2.31"; }

jobs() { nproc 2>/dev/null || echo 2; }

configure() {  # configure DIR [cmake options...]
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

build() {  # build DIR [cmake options...]
  configure "$@"
  cmake --build "$1" -j "$(jobs)"
}

run_tests() {  # run_tests DIR
  (cd "$1" && ctest --output-on-failure -j "$(jobs)" --timeout 300)
}

case "${1:-run}" in
  deps) deps; old_glibc ;;
  build) deps; build "$root/build" ;;
  run)
    deps
    configure "$root/build"
    cmake --build "$root/build" -j "$(jobs)" --target scv scvinfo
    cd "$root/examples"
    exec "$root/build/bin/scv"
    ;;
  test)
    deps
    old_glibc
    build "$root/build-test" -DSCV_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_tests "$root/build-test"
    build "$root/build-sanitize" -DSCV_SANITIZE=ON -DSCV_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    run_tests "$root/build-sanitize"
    ;;
  bench)
    deps
    build "$root/build-bench" -DCMAKE_BUILD_TYPE=Release
    ran=0
    for b in "$root"/build-bench/bench/*_bench; do
      [ -x "$b" ] || continue
      "$b"
      ran=$((ran + 1))
    done
    [ "$ran" -gt 0 ] || { echo "no benchmark programs were built" >&2; exit 1; }
    "$root/bench/scvc_vs_gzip.sh" "$root/build-bench"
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
