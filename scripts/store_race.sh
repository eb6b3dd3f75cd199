#!/bin/sh
# Two copies of the game starting at once on one missing or empty save, TRIALS times: the store
# alone (tests/tools/store_race), then two `busline script --save` runs. Prints the writes lost
# (must be 0) and exits 1 if any were. Usage: scripts/store_race.sh [BUILD_DIR] [TRIALS]; NO_BUILD=1
# runs the programs as they are built.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
TRIALS=${2:-100}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/busline-store-race-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
[ -n "${NO_BUILD:-}" ] || cmake --build "$BUILD" --target store_race busline >"$WORK/build.log" || { cat "$WORK/build.log"; exit 1; }

echo "store alone:"
"$BUILD/tests/store_race" "$WORK/store" "$TRIALS" 50 || status=1

# Each copy saves its own keys through the scenario runner, as the game does.
for copy in A B; do
  {
    for i in 0 1 2 3 4 5 6 7 8 9; do echo "store int $copy$i $i"; done
    echo "wait 0.1"
  } >"$WORK/$copy.scn"
done
lost=0 damaged=0
t=0
while [ "$t" -lt "$TRIALS" ]; do
  dir="$WORK/script-$t"
  mkdir -p "$dir"
  [ $((t % 2)) -eq 1 ] && : >"$dir/save.db"
  "$BUILD/busline" script --save "$dir/save.db" "$WORK/A.scn" >/dev/null 2>"$dir/A.err" &
  a=$!
  "$BUILD/busline" script --save "$dir/save.db" "$WORK/B.scn" >/dev/null 2>"$dir/B.err" &
  b=$!
  wait "$a" || true
  wait "$b" || true
  found=$(sqlite3 "$dir/save.db" "SELECT count(*) FROM kv WHERE key GLOB '[AB][0-9]' AND ival = CAST(substr(key, 2) AS INTEGER)" 2>/dev/null || echo 0)
  lost=$((lost + 20 - found))
  if ls "$dir" | grep -q damaged || grep -q damaged "$dir/A.err" "$dir/B.err"; then damaged=$((damaged + 1)); fi
  t=$((t + 1))
done
echo "busline script: $TRIALS races, $lost writes lost, $damaged with a damaged report"
[ "$lost" -eq 0 ] && [ "$damaged" -eq 0 ] && [ "${status:-0}" -eq 0 ]
