#!/bin/sh
# Runs a desktop test on a virtual X server under a real window manager
# (openbox), so that window activation and focus go as on a user's desktop:
#   with_window_manager.sh PROGRAM [ARGS...]
set -eu
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # The manager owns the screen once it has set its check window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill $wm 2>/dev/null || true
  exit $rc
' sh "$@"
