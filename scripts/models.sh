#!/usr/bin/env bash
# Regenerates every model of data/models/ (and the loader's test fixture) from tools/models/.
# Change a bus in tools/models/make_models.cpp, run this, look at it, commit the .glb files.
source "$(dirname "$0")/common.sh"
install_packages
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$ROOT/build" --target busline_models
"$ROOT/build/busline_models" "$ROOT/data/models" "$ROOT/tests/data/models"
ls -l "$ROOT/data/models"
