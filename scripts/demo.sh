#!/usr/bin/env bash
# The main job: builds Pelnor when needed and runs an example sequence on COM1.
# COM1 is the built-in loopback port unless PELNOR_PORT names a device (the
# examples expect an echo on the far end). Where a display is there, the
# desktop program opens the example and runs it at once (automatic run, with
# a profile of its own); without a display, or with PELNOR_HEADLESS=1, it runs
# headless and prints the send, receive and log windows' entries as they are
# written.
set -euo pipefail
cd "$(dirname "$0")/.."

# The main build when it is there; else a build of the program alone.
build=${PELNOR_BUILD_DIR:-}
if [ -z "$build" ]; then
  if [ -f build/build.ninja ]; then build=build; else build=build-demo; fi
fi
pelnor=$build/bin/pelnor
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

port=${PELNOR_PORT:-loop}

if [ "${PELNOR_HEADLESS:-0}" != 1 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  profile_dir=$(mktemp -d)
  trap 'rm -rf "$out" "$profile_dir"' EXIT
  printf '[システム環境]\r\nAutoRun=1\r\nAutoEnd=0\r\n[通信ポート]\r\nCOM1=%s\r\n' "$port" \
    > "$profile_dir/Pelnor.ini"
  echo "== pelnor $example.seq (desktop, COM1 = $port; close the window to end)"
  (cd "$out" && PELNOR_PROFILE="$profile_dir/Pelnor.ini" "$OLDPWD/$pelnor" "$example.seq")
  exit $?
fi

echo "== pelnor --run examples/$example.seq --port 1=$port --save $example"
(cd "$out" && "$OLDPWD/$pelnor" --run "$example.seq" --port "1=$port" --save "$example") || {
  status=$?
  echo "== pelnor exited with status $status"
  exit "$status"
}
echo "== saved $example.snd, $example.rcv, $example.log (CP932, CR LF, 0x1A at the end):"
ls -l "$out/$example".{snd,rcv,log} | awk '{print "   ", $5, "bytes", $NF}' | sed "s|$out/||"
