#!/bin/bash
# Makes docs/timeline_modem_lines.png and docs/timeline_block_exchange.png: the
# timeline window over a recorded run of the control-line example on the
# loopback port, and of the block exchange over a socat pty pair with the
# test responder (which answers the first block with NAK) on the far end, the
# latter with the table of answer times and the search bar.
#   bash scripts/timeline_screenshots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target pelnor pelnor-run gui_timeline_shot
tmp="$(mktemp -d)"
trap 'kill $socat 2>/dev/null || true; kill $peer 2>/dev/null || true; rm -rf "$tmp"' EXIT
cp "$root"/examples/* "$tmp"/
cd "$tmp"
export PELNOR_PROFILE=/nonexistent QT_QPA_PLATFORM=offscreen
"$build/bin/pelnor" --run modem_lines.seq --port 1=loop --record modem_lines.journal >/dev/null
socat pty,raw,echo=0,link="$tmp/ptyA" pty,raw,echo=0,link="$tmp/ptyB" 2>/dev/null &
socat=$!
for _ in $(seq 100); do [ -e "$tmp/ptyB" ] && break; sleep 0.05; done
/usr/bin/python3 - "$root/tests/e2e" "$tmp/ptyB" <<'PY' &
import sys, threading, serial
sys.path.insert(0, sys.argv[1])
import responder
responder.serve(serial.Serial(sys.argv[2], 9600, timeout=0.05), False, True, threading.Event())
PY
peer=$!
sleep 0.3
"$build/bin/pelnor" --run block_exchange.seq --port 1="$tmp/ptyA" --limit 30 \
  --record block_exchange.journal >/dev/null
for name in modem_lines block_exchange; do
  tools=""
  [ "$name" = block_exchange ] && tools=tools  # the answer table and the search bar too
  "$build/tests/gui/gui_timeline_shot" "$name.journal" "$root/docs/timeline_$name.png" 1200 $tools
  echo "wrote $root/docs/timeline_$name.png"
done
