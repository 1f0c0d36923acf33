#!/usr/bin/env bash
# Builds the start-up picture src/res/startup.png from make_startup_picture.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -fPIC -O1 scripts/make_startup_picture.cpp -o "$tmp/make_startup_picture" \
  $(pkg-config --cflags --libs Qt6Gui)
"$tmp/make_startup_picture" src/res/startup.png
echo "src/res/startup.png written"
