#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages), builds the game (Release) and starts it.
# Extra arguments go to the game, e.g. scripts/play.sh --save /tmp/save.db
source "$(dirname "$0")/common.sh"
install_packages
build "$ROOT/build"
exec "$ROOT/build/busline" "$@"
