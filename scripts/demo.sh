#!/usr/bin/env bash
# The main job: builds Pelnor when needed and runs an example sequence headless
# on the built-in loopback port, showing the send, receive and log windows'
# entries as they are written.
set -euo pipefail
cd "$(dirname "$0")/.."

# The main build when it is there; else a build of the program alone.
build=${PELNOR_BUILD_DIR:-}
if [ -z "$build" ]; then
  if [ -f build/build.ninja ]; then build=build; else build=build-demo; fi
fi
pelnor=$build/src/app/pelnor
if [ ! -f "$build/build.ninja" ]; then
  echo "== configuring $build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELNOR_TESTS=OFF \
    -DPELNOR_BENCH=OFF >/dev/null
fi
echo "== building pelnor (up to date in a moment when already built)"
cmake --build "$build" --target pelnor -j "$(nproc)" >/dev/null

example=${1:-recv_to_file}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cp examples/* "$out"/

echo "== pelnor --run examples/$example.seq --port 1=loop --save $example"
(cd "$out" && "$OLDPWD/$pelnor" --run "$example.seq" --port 1=loop --save "$example") || {
  status=$?
  echo "== pelnor exited with status $status"
  exit "$status"
}
echo "== saved $example.snd, $example.rcv, $example.log (CP932, CR LF, 0x1A at the end):"
ls -l "$out/$example".{snd,rcv,log} | awk '{print "   ", $5, "bytes", $NF}' | sed "s|$out/||"
