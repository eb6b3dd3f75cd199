#!/usr/bin/env bash
# Regenerates the menus' images of data/images/ (the logo and the button icons) from tools/art/.
# Change a shape in tools/art/make_art.cpp, run this, look at the menus, commit the .png files.
source "$(dirname "$0")/common.sh"
install_packages
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$ROOT/build" --target busline_art
rm -rf "$ROOT/data/images"
"$ROOT/build/busline_art" "$ROOT/data/images"
