#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages), builds with warnings as errors, and runs every
# test (unit tests and scenario files) through CTest.
source "$(dirname "$0")/common.sh"
install_packages
build "$ROOT/build-test" -DBUSLINE_WERROR=ON
cd "$ROOT/build-test"
ctest --output-on-failure -j"$(nproc)" --timeout 300
