#!/bin/sh
# Runs one scenario file with the native runner and with the web build's runner under node; both
# must print the same lines and end with the same status.
# usage: same_results.sh NATIVE_EXE NODE_JS FILE
set -u
native="$1" web="$2" file="$3"
out="${TMPDIR:-/tmp}/busline-same-$$"
mkdir -p "$out"
trap 'rm -rf "$out"' EXIT
"$native" script "$file" >"$out/native" 2>"$out/native.err"; ns=$?
mkdir -p "$out/tmp"
TMPDIR="$out/tmp" NODE_PATH=/usr/share/nodejs node "$web" script "$file" >"$out/web" 2>"$out/web.err"; ws=$?
if [ "$ns" != "$ws" ] || ! cmp -s "$out/native" "$out/web"; then
  echo "native (status $ns) and web (status $ws) differ on $file:"
  diff "$out/native" "$out/web"
  echo "--- web stderr:"; tail -20 "$out/web.err"
  exit 1
fi
cat "$out/web"
exit "$ws"
