#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages), builds the game (Release) and starts it.
# Extra arguments go to the game, e.g. scripts/play.sh --save /tmp/save.db
source "$(dirname "$0")/common.sh"
install_packages
build "$ROOT/build"
# Without a display the window cannot open; a screenshot run (--screenshot) still needs one, e.g. Xvfb's.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open." >&2
  echo "  On a machine without a screen run it under a virtual one:" >&2
  echo "    xvfb-run -a -s \"-screen 0 1280x720x24\" scripts/play.sh --screenshot /tmp/shot.png --after 5" >&2
  echo "  or play the scenario files headless: build/busline script tests/scenarios/track/*.scn" >&2
  exit 1
fi
exec "$ROOT/build/busline" "$@"
