#!/bin/sh
# A whole reading session of the sample issue under valgrind's memcheck, from a release build
# (not the sanitizer one): first on the headless machine with zemrak-play and the session in
# full_run.play, music on, then, when DISPLAY names an X server and xdotool is there, the reader
# itself in its window with the same walk sent as keys. Exits non-zero on any memory error or
# definite leak outside the display libraries (valgrind.supp).
#
#   tests/hardening/memcheck.sh build/release
set -eu
build=$(cd "${1:?usage: memcheck.sh BUILD-DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/issue/zemrak6.dat" "$build/issue/zemrak6.s3m" "$work/"
cd "$work"
memcheck="valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite
  --error-exitcode=99 --suppressions=$here/valgrind.supp --num-callers=40"

echo "memcheck: the headless session" >&2
$memcheck "$build/zemrak-play" --script "$here/full_run.play" --shots "$work/shots" >/dev/null

if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  echo "memcheck: the reader in its window on $DISPLAY" >&2
  SDL_AUDIODRIVER=dummy $memcheck "$build/zemrak" /NoMusic >/dev/null &
  reader=$!
  # Under valgrind the window takes a while to come up.
  for _ in $(seq 60); do
    xdotool search --name 'Земрак' >/dev/null 2>&1 && break
    sleep 1
  done
  sleep 3
  for key in space Return Return Next Tab Escape Escape Down Return Escape Escape F1 Next \
             Escape Escape Escape Escape; do
    kill -0 "$reader" 2>/dev/null || break
    xdotool key "$key"
    sleep 2
  done
  wait "$reader"
fi
echo "memcheck: no errors, no definite leaks" >&2
