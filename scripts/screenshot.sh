#!/bin/bash
# Makes docs/screenshot.png: the main window during a run of a demo sequence on
# the built-in loopback port, on a virtual X server.
#   bash scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target gui_screenshot
mkdir -p "$root/docs"
export PELNOR_PROFILE=/nonexistent  # the tool brings its own profile
xvfb-run -a -s "-screen 0 1220x820x24" "$build/tests/gui/gui_screenshot" "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"
