#!/usr/bin/env bash
# One entry point for newcomers and CI. Each purpose has a build folder of its own, so that one never
# spoils another's settings:
#   ./build.sh run      install what building needs, build every program (build/), start scv in
#                       examples/
#   ./build.sh build    the same build of the programs, without starting anything
#   ./build.sh test     every test: warnings as errors (build-test/), then the sanitizers (build-sanitize/)
#   ./build.sh bench    the benchmarks, optimised (build-bench/)
#   ./build.sh package  the Debian package, built as it is shipped (build-package/scrivona_*.deb)
#   ./build.sh deps | fuzz [seconds]
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

# What each purpose needs, in one place. Building and running the programs needs only the compilers
# and the headers of what the programs open; the tests, the benchmarks, the package and fuzzing bring
# their own tools on top.
# zlib serves the sealing tool and scvc (the viewer images compute their CRC-32 themselves).
build_packages=(cmake ninja-build g++ pkg-config zlib1g-dev libcups2-dev libasound2-dev libsndfile1-dev)
# The test build compiles the benchmarks too, so that they keep building. The scheduler (cups,
# cups-client) is for the printing tests' private CUPS server, sox for measuring the sound tests' output.
test_packages=(libgtest-dev libvterm-dev tmux less clang-format cups cups-client sox groff mandoc dpkg-dev
               lintian)
# libncurses-dev is only for the benchmark that weighs our presenter against plain curses (the programs
# do not use curses), libdeflate-dev for the one that weighs our CRC-32 against libdeflate's; hyperfine
# times scvc beside gzip.
bench_packages=(libbenchmark-dev libncurses-dev libdeflate-dev less hyperfine)
package_packages=(dpkg-dev lintian)
fuzz_packages=(clang libclang-rt-14-dev)
# The web page of scvc html is tested, and benchmarked, in headless Chromium driven by Selenium.
web_packages=(chromium chromium-driver python3-selenium)

deps() {  # deps PACKAGE...: installs those of them that are missing
  local missing=()
  for p in "$@"; do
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
  deps)
    deps "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" "${package_packages[@]}" \
         "${fuzz_packages[@]}" "${web_packages[@]}"
    old_glibc
    ;;
  build) deps "${build_packages[@]}"; build "$root/build" -DSCV_TESTS=OFF -DSCV_BENCH=OFF ;;
  run)
    deps "${build_packages[@]}"
    build "$root/build" -DSCV_TESTS=OFF -DSCV_BENCH=OFF
    cd "$root/examples"
    exec "$root/build/bin/scv"
    ;;
  test)
    deps "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" "${web_packages[@]}"
    old_glibc
    build "$root/build-test" -DSCV_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_tests "$root/build-test"
    build "$root/build-sanitize" -DSCV_SANITIZE=ON -DSCV_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    run_tests "$root/build-sanitize"
    ;;
  bench)
    deps "${build_packages[@]}" "${bench_packages[@]}" "${web_packages[@]}"
    build "$root/build-bench" -DCMAKE_BUILD_TYPE=Release
    ran=0
    for b in "$root"/build-bench/bench/*_bench; do
      [ -x "$b" ] || continue
      "$b"
      ran=$((ran + 1))
    done
    [ "$ran" -gt 0 ] || { echo "no benchmark programs were built" >&2; exit 1; }
    "$root/bench/scvc_vs_gzip.sh" "$root/build-bench"
    /usr/bin/python3 "$root/bench/web_page_bench.py" "$root/build-bench"
    ;;
  package)
    deps "${build_packages[@]}" "${package_packages[@]}"
    build "$root/build-package" -DCMAKE_BUILD_TYPE=Release -DSCV_TESTS=OFF -DSCV_BENCH=OFF
    rm -f "$root"/build-package/scrivona_*.deb
    (cd "$root/build-package" && cpack -G DEB >/dev/null)
    ls "$root"/build-package/scrivona_*.deb
    ;;
  fuzz) shift; deps "${build_packages[@]}" "${fuzz_packages[@]}"; "$root/fuzz/run.sh" "$@" ;;
  *) echo "usage: $0 [run|test|deps|build|package|bench|fuzz [seconds]]" >&2; exit 2 ;;
esac
