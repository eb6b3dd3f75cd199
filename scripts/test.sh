#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages), builds with warnings as errors, and runs every
# test (unit tests and scenario files) through CTest; then the same suite built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, with the libFuzzer targets of tests/fuzz.
source "$(dirname "$0")/common.sh"
# The phone build and its tests (the scenarios under node, the browser test in Debian's chromium
# driven by puppeteer-core from npm, no browser downloaded) run in the same CTest; BUSLINE_CI_WEB=0
# leaves them out (a cold first build of the phone build takes about 13 minutes of CPU).
web_args=()
if [ "${BUSLINE_CI_WEB:-1}" = 1 ]; then
  PACKAGES+=(chromium)
  command -v npm >/dev/null || PACKAGES+=(npm)
fi
install_packages
if [ "${BUSLINE_CI_WEB:-1}" = 1 ]; then
  (cd "$ROOT/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  "$ROOT/scripts/web.sh" --build
  web_args=(-DBUSLINE_WEB_BUILD="$ROOT/build-web")
fi
build "$ROOT/build-test" -DBUSLINE_WERROR=ON "${web_args[@]}"
cd "$ROOT/build-test"
ctest --output-on-failure -j"$(nproc)" --timeout 300

# The sanitizer build: every test again, and each fuzz target for 60 s beside them.
CC=clang CXX=clang++ build "$ROOT/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSLINE_SANITIZE=ON
cd "$ROOT/build-sanitize"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/lsan.supp:print_suppressions=0"
# The GL driver is loaded and unloaded by the window front end; kept loaded, its leaks name it,
# so the suppressions can match them.
preload=$(ls /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libGLX_mesa.so.0 2>/dev/null | paste -sd: || true)
LD_PRELOAD="$preload" ctest --output-on-failure -j"$(nproc)" --timeout 600
