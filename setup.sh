#!/usr/bin/env bash
# Sets up everything the reader, its tools and its tests need, then builds.
#   ./setup.sh          install what is missing, configure and build the reader
#   ./setup.sh run      ... then start the reader on the bundled sample issue
#   ./setup.sh test     ... build with AddressSanitizer and UndefinedBehaviorSanitizer and run every test
#   ./setup.sh bench    ... build optimised and run the benchmarks
#   ./setup.sh fuzz     ... build the libFuzzer targets with clang into build/fuzz
# `run` and the plain build install only what building and running the reader needs; `test`,
# `bench` and `fuzz` add their own.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-build}

# The packages, in groups: what building and running the reader needs, then what each of the
# other commands adds. Each line names its packages and why they are needed.
build_packages=(
  cmake g++ make pkg-config     # the build
  libsdl2-dev                   # the desktop machine: window, input, audio output
  libx11-dev                    # the window's legacy title and full-screen state on X11 desktops; the tests that close it
  libxrender-dev                # the window's first picture scaled by the X server
  libpng-dev                    # screenshots, and pictures in the issue sources
  console-setup-linux           # the VGA console font the reader's 8 x 16 font is made from
  zlib1g-dev                    # reading that font (it is gzip-compressed)
  libtomlplusplus-dev           # the issue sources' manifest
  libimagequant-dev             # truecolour pictures in the issue sources, reduced to 256 colours
  libgif-dev                    # animations in the issue sources
  libopenmpt-dev                # playing the music, checking the issue's music module
  libvorbis-dev                 # the web edition's music, rendered into Ogg Vorbis
)
test_packages=(
  libgtest-dev libgmock-dev     # the tests
  libstorm-dev                  # an independent implode/explode, used by tests and benchmarks as an oracle
  xvfb xauth                    # the tests that open a real window
  openbox                       # a window manager for the tests of the window on a desktop
  xdotool                       # the tests that press the reader's keys and move its pointer
  desktop-file-utils appstream  # the test of the installed desktop entry and metadata
  man-db groff-base             # the test of the manual pages
  dpkg-dev                      # the test that builds the Debian packages (dpkg-buildpackage, dpkg-shlibdeps)
  debhelper                     # ... their rules (debian/rules): dh driving CMake
  lintian                       # ... and checks them
  appstream-util                # the test of the installed metadata checks it with the older checker too
  autopkgtest                   # the packages' own test, run by hand on the installed packages (README)
  ffmpeg                        # tests decode the animations the tools write
  valgrind                      # the memory check of a whole reading session
  chromium                      # the tests that load the web edition in a headless browser
)
bench_packages=(
  libbenchmark-dev              # the benchmarks
  libgtest-dev libgmock-dev     # the fixtures they share with the tests
  libstorm-dev                  # the peer the codec benchmarks measure against
  xvfb xauth                    # the window-start benchmark's display
  openbox                       # ... and its window manager, for the full-screen start
)
fuzz_packages=(
  clang-14 libclang-rt-14-dev   # the fuzz targets (libFuzzer)
)

# The test build builds the benchmarks too, so it needs their packages as well.
packages=("${build_packages[@]}")
case "$mode" in
  test) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
  bench) packages+=("${bench_packages[@]}") ;;
  fuzz) packages+=("${fuzz_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # Another package manager at work holds the lock: wait for it (five minutes at most).
  apt=(apt-get -o DPkg::Lock::Timeout=300)
  if ! "${as_root[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
    "${as_root[@]}" "${apt[@]}" update
    "${as_root[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)

# The configurations are CMake's presets (CMakePresets.json): release, test, bench and fuzz, each
# in build/<name>.
build() {  # build PRESET [cmake --build options...]
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@"
}

case "$mode" in
  build)
    build release
    ;;
  run)
    build release
    cd build/release/issue
    exec ../zemrak "${@:2}"
    ;;
  test)
    # The reader without sanitizers as well, for the test of an exhausted heap.
    build release --target zemrak
    build test
    ctest --preset test -j "$jobs"
    ;;
  bench)
    build bench
    build/bench/zemrak_bench "${@:2}"
    ;;
  fuzz)
    build fuzz
    ;;
  *)
    echo "usage: $0 [build|run|test|bench|fuzz]" >&2
    exit 2
    ;;
esac
