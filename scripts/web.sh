#!/usr/bin/env bash
# The phone build: WebAssembly + WebGL2 with Debian's emscripten, the libraries built from Debian's
# source packages (the versions the desktop build links), then `build-web/` served on port 8080.
#   scripts/web.sh            build, then serve http://127.0.0.1:8080/ (HOST=0.0.0.0 for a phone)
#   scripts/web.sh --build    build only
set -euo pipefail
MODE="${1:-serve}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/common.sh"
PACKAGES+=(emscripten dpkg-dev nodejs)
install_packages

OUT="${BUSLINE_WEB_OUT:-$ROOT/build-web}"
CACHE="${BUSLINE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/busline-web}"
JOBS="${BUSLINE_WEB_JOBS:-$(nproc)}"
mkdir -p "$CACHE" "$OUT"

# Debian's emscripten ships a frozen, read-only cache: a private copy it may add to.
EMVER="$(dpkg-query -W -f='${Version}' emscripten)"
export EM_CACHE="$CACHE/em-cache-$EMVER"
export EM_FROZEN_CACHE=
export NODE_PATH=/usr/share/nodejs
if [ ! -e "$EM_CACHE/.copied" ]; then
  rm -rf "$EM_CACHE"
  cp -a /usr/share/emscripten/cache "$EM_CACHE.tmp"
  rm -f "$EM_CACHE.tmp/cache.lock"
  mv "$EM_CACHE.tmp" "$EM_CACHE"
  touch "$EM_CACHE/.copied"
fi

# The library sources come from the machine's own apt sources, turned into deb-src entries in a
# private apt state, so no system file changes and no archive is named here.
APT="$CACHE/apt"
apt_private() {
  apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT/sources" \
    -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" -o Debug::NoLocking=1 \
    $([ "$(id -u)" -eq 0 ] && echo "-o APT::Sandbox::User=root") "$@"
}
fetch_sources() {
  [ -e "$APT/updated" ] && return 0
  rm -rf "$APT"
  mkdir -p "$APT/sources" "$APT/lists/partial" "$APT/cache/archives/partial"
  local n=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$APT/sources/src$n.sources"
    n=$((n + 1))
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -nE 's/^deb[[:space:]]+/deb-src /p' "$f" > "$APT/sources/src$n.list"
    n=$((n + 1))
  done
  apt_private update -qq
  touch "$APT/updated"
}

# Source package, dev package of the desktop build (whose version is used).
LIBS=("libsdl2 libsdl2-dev" "bullet libbullet-dev" "sqlite3 libsqlite3-dev" "freetype libfreetype-dev"
      "libsdl2-mixer libsdl2-mixer-dev" "libsdl2-ttf libsdl2-ttf-dev")
PREFIX="$CACHE/prefix"
mkdir -p "$PREFIX" "$CACHE/src"

src_dir() {  # unpacks source package $1 at version $2, prints its folder
  local pkg="$1" ver="$2" dir="$CACHE/src/$1-$2"
  if [ ! -e "$dir/.unpacked" ]; then
    fetch_sources
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt_private source -qq --download-only "$pkg=$ver" >/dev/null &&
       dpkg-source --no-check -x ./*.dsc tree >/dev/null)
    touch "$dir/.unpacked"
  fi
  echo "$dir/tree"
}

EMFLAGS="-O2 -fexceptions"
build_lib() {  # $1 source package, $2 version
  local pkg="$1" ver="$2" stamp="$PREFIX/.built-$1-$2"
  [ -e "$stamp" ] && return 0
  local src; src="$(src_dir "$pkg" "$ver")"
  local b="$CACHE/build/$pkg-$ver"
  rm -rf "$b" && mkdir -p "$b"
  echo "web: building $pkg $ver"
  local t0=$SECONDS
  case "$pkg" in
    libsdl2)
      emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_C_FLAGS="$EMFLAGS" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
        -DSDL_THREADS=OFF >"$b/log" 2>&1 ;;
    bullet)
      emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_CXX_FLAGS="$EMFLAGS" -DBUILD_SHARED_LIBS=OFF -DBUILD_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
        -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON \
        -DUSE_GRAPHICAL_BENCHMARK=OFF -DBULLET2_MULTITHREADING=OFF >"$b/log" 2>&1 ;;
    sqlite3)
      # The amalgamation is one file: compiled straight, with the options the store needs.
      (cd "$b" && "$src/configure" --enable-shared=no >/dev/null 2>&1 || true)
      (cd "$b" && make sqlite3.c >>"$b/log" 2>&1)
      emcc $EMFLAGS -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_ENABLE_FTS5=0 \
        -c "$b/sqlite3.c" -o "$b/sqlite3.o" >>"$b/log" 2>&1
      emar rcs "$PREFIX/lib/libsqlite3.a" "$b/sqlite3.o"
      mkdir -p "$PREFIX/include" && cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$PREFIX/include/" ;;
    freetype)
      emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_C_FLAGS="$EMFLAGS" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$b/log" 2>&1 ;;
    libsdl2-mixer)
      # Sounds and music are synthesized: no codecs.
      emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_C_FLAGS="$EMFLAGS" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
        -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
        -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON \
        -DSDL2MIXER_CMD=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DCMAKE_PREFIX_PATH="$PREFIX" \
        -DCMAKE_FIND_ROOT_PATH="$PREFIX" >"$b/log" 2>&1 ;;
    libsdl2-ttf)
      emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_C_FLAGS="$EMFLAGS" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
        -DSDL2TTF_HARFBUZZ=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DCMAKE_PREFIX_PATH="$PREFIX" \
        -DCMAKE_FIND_ROOT_PATH="$PREFIX" >"$b/log" 2>&1 ;;
  esac
  if [ -e "$b/build.ninja" ]; then
    if ! cmake --build "$b" -j"$JOBS" >>"$b/log" 2>&1 || ! cmake --install "$b" >>"$b/log" 2>&1; then
      tail -30 "$b/log"; echo "web: $pkg failed to build (log: $b/log)" >&2; exit 1
    fi
  fi
  echo "web: $pkg built in $((SECONDS - t0)) s"
  touch "$stamp"
}

t_start=$SECONDS
for entry in "${LIBS[@]}"; do
  set -- $entry
  ver="$(dpkg-query -W -f='${source:Version}' "$2")"
  build_lib "$1" "$ver"
done
echo "web: libraries ready in $((SECONDS - t_start)) s ($PREFIX)"

# Header-only libraries: the desktop's own Debian packages, beside the others.
mkdir -p "$PREFIX/include"
for h in nlohmann glm stb tiny_gltf.h; do
  [ -e "$PREFIX/include/$h" ] || cp -r "/usr/include/$h" "$PREFIX/include/$h"
done

# The game and the node scenario runner.
t_game=$SECONDS
emcmake cmake -S "$ROOT" -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUSLINE_TESTS=OFF \
  -DBUSLINE_WEB_PREFIX="$PREFIX" ${BUSLINE_WEB_CMAKE_ARGS:-} >/dev/null
cmake --build "$OUT" -j"$JOBS"
echo "web: game built in $((SECONDS - t_game)) s"

# The page around it: our own index.html (emscripten's HTML minifier is not used), the launcher,
# the manifest and its icons, the service worker named after this build; then a gzip copy of each
# file for servers that send them compressed.
for f in index.html launcher.js manifest.webmanifest; do cp "$ROOT/web/$f" "$OUT/$f"; done
python3 "$ROOT/web/make_icons.py" "$OUT"
build_id="$(cat "$OUT/busline.js" "$OUT/busline.wasm" "$OUT/busline.data" "$OUT/launcher.js" "$OUT/index.html" | sha256sum | cut -c1-16)"
sed "s/BUILD_ID/$build_id/" "$ROOT/web/sw.js" > "$OUT/sw.js"
for f in index.html launcher.js sw.js manifest.webmanifest busline.js busline.wasm busline.data; do
  gzip -9 -n -k -f "$OUT/$f"
done
size() { stat -c %s "$1"; }
echo "web: download (bytes, gzipped): wasm $(size "$OUT/busline.wasm") ($(size "$OUT/busline.wasm.gz")), data $(size "$OUT/busline.data") ($(size "$OUT/busline.data.gz")), js $(size "$OUT/busline.js") ($(size "$OUT/busline.js.gz"))"

[ "$MODE" = "--build" ] && exit 0
exec node "$ROOT/web/serve.js" "$OUT" "${HOST:-127.0.0.1}" "${PORT:-8080}"
