#!/usr/bin/env bash
# The phone build: WebAssembly + WebGL2 with Debian's emscripten, the libraries built from Debian's
# source packages (the versions the desktop build links), then `build-web/` served on port 8080.
#   scripts/web.sh            build, then serve http://127.0.0.1:8080/ (HOST=0.0.0.0 for a phone)
#   scripts/web.sh --build    build only
set -euo pipefail
MODE="${1:-serve}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/common.sh"
# tcl: SQLite makes its one-file source with tclsh.
PACKAGES+=(emscripten dpkg-dev nodejs tcl)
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
# Its tools are Python scripts, started hundreds of times while the libraries are configured:
# Debian's own python starts fastest (a python3 earlier on PATH may be a slow wrapper).
[ -x /usr/bin/python3 ] && export EMSDK_PYTHON=/usr/bin/python3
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

# The libraries are built once, so only what the game links is built: no tests, samples, demos,
# codecs or SDL subsystems it never calls. Checks at configure time compile and link a program
# each, so no optimisation flags reach them; the libraries themselves get -O2.
# Each check's small project also asks emcc for its version unless handed the answer.
CONFIG=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DBUILD_SHARED_LIBS=OFF
        "-DCMAKE_TRY_COMPILE_PLATFORM_VARIABLES=EMSCRIPTEN_VERSION;CMAKE_C_COMPILER_VERSION;CMAKE_CXX_COMPILER_VERSION")
SDL_DEPS=(-DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX")
build_lib() {  # $1 source package, $2 version; its log in the cache
  local pkg="$1" ver="$2" stamp="$PREFIX/.built-$1-$2"
  [ -e "$stamp" ] && return 0
  local src; src="$(src_dir "$pkg" "$ver")"
  local b="$CACHE/build/$pkg-$ver"
  rm -rf "$b" && mkdir -p "$b"
  echo "web: building $pkg $ver"
  local t0=$SECONDS
  (
    set -e
    case "$pkg" in
      libsdl2)
        # Its 160 checks only compile, without linking a program each: for this version that
        # gives the same SDL_config.h and compile flags as linking them, in half the time.
        emcmake cmake -S "$src" -B "$b" "${CONFIG[@]}" -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY \
          -DCMAKE_INSTALL_PREFIX="$PREFIX" -DSDL_SHARED=OFF \
          -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF \
          -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_HIDAPI=OFF -DSDL_OFFSCREEN=OFF \
          -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF
        cmake --build "$b" -j"$JOBS" --target SDL2-static SDL2main
        cmake --install "$b" ;;
      bullet)
        emcmake cmake -S "$src" -B "$b" "${CONFIG[@]}" -DCMAKE_CXX_FLAGS=-fexceptions -DBUILD_BULLET3=OFF \
          -DBUILD_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
          -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
          -DBUILD_EGL=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBULLET2_MULTITHREADING=OFF
        # The three libraries the game links, their headers where Debian's package puts them.
        cmake --build "$b" -j"$JOBS" --target BulletDynamics BulletCollision LinearMath
        mkdir -p "$PREFIX/lib" "$PREFIX/include/bullet"
        find "$b" -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' -o -name 'libLinearMath.a' |
          xargs -I{} cp {} "$PREFIX/lib/"
        (cd "$src/src" && cp btBulletCollisionCommon.h btBulletDynamicsCommon.h "$PREFIX/include/bullet/" &&
           find LinearMath BulletCollision BulletDynamics -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;) ;;
      sqlite3)
        # The amalgamation is one file: compiled straight, with the options the store needs.
        (cd "$b" && "$src/configure" --enable-shared=no >/dev/null 2>&1 || true)
        (cd "$b" && make sqlite3.c)
        emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_ENABLE_FTS5=0 \
          -c "$b/sqlite3.c" -o "$b/sqlite3.o"
        mkdir -p "$PREFIX/lib" "$PREFIX/include"
        emar rcs "$PREFIX/lib/libsqlite3.a" "$b/sqlite3.o"
        cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$PREFIX/include/" ;;
      freetype)
        emcmake cmake -S "$src" -B "$b" "${CONFIG[@]}" -DCMAKE_INSTALL_PREFIX="$PREFIX" -DFT_DISABLE_ZLIB=ON \
          -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
        cmake --build "$b" -j"$JOBS" --target freetype
        cmake --install "$b" ;;
      libsdl2-mixer)
        # Sounds and music are synthesized: no codecs.
        emcmake cmake -S "$src" -B "$b" "${CONFIG[@]}" -DCMAKE_INSTALL_PREFIX="$PREFIX" "${SDL_DEPS[@]}" \
          -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_FLAC=OFF \
          -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
          -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF
        cmake --build "$b" -j"$JOBS"
        cmake --install "$b" ;;
      libsdl2-ttf)
        emcmake cmake -S "$src" -B "$b" "${CONFIG[@]}" -DCMAKE_INSTALL_PREFIX="$PREFIX" "${SDL_DEPS[@]}" \
          -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
        cmake --build "$b" -j"$JOBS"
        cmake --install "$b" ;;
    esac
  ) >"$b/log" 2>&1 &  # not under `||`, which would switch `set -e` off inside
  wait $! || { tail -30 "$b/log"; echo "web: $pkg failed to build (log: $b/log)" >&2; return 1; }
  echo "web: $pkg built in $((SECONDS - t0)) s"
  touch "$stamp"
}
version() { dpkg-query -W -f='${source:Version}' "$1"; }

# A configure step runs one check at a time, so the libraries build side by side: on a few cores
# one's compiling fills the gaps in another's checks. SDL2_mixer and SDL2_ttf need SDL2 (and
# freetype) installed first. The sources are fetched first, one at a time.
t_start=$SECONDS
for entry in "${LIBS[@]}"; do
  set -- $entry
  src_dir "$1" "$(version "$2")" >/dev/null
done
pids=()
for entry in "${LIBS[@]:0:4}"; do
  set -- $entry
  build_lib "$1" "$(version "$2")" & pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if [ "$failed" = 0 ]; then
  pids=()
  for entry in "${LIBS[@]:4}"; do
    set -- $entry
    build_lib "$1" "$(version "$2")" & pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
fi
[ "$failed" = 0 ] || { echo "web: the libraries failed to build" >&2; exit 1; }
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
# The game and the node runner; the desktop tools are not built for the browser.
cmake --build "$OUT" -j"$JOBS" --target busline busline_node
echo "web: game built in $((SECONDS - t_game)) s"

# The page around it: our own index.html (emscripten's HTML minifier is not used), the launcher,
# the manifest and its icons, the service worker; the game's files and the launcher named by their
# content, and a gzip copy of each file for servers that send them compressed (web/stamp.js).
python3 "$ROOT/web/make_icons.py" "$OUT"
node "$ROOT/web/stamp.js" "$ROOT/web" "$OUT"

[ "$MODE" = "--build" ] && exit 0
exec node "$ROOT/web/serve.js" "$OUT" "${HOST:-127.0.0.1}" "${PORT:-8080}"
