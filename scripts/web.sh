#!/usr/bin/env bash
# The browser build. Installs what it needs (only what is missing), builds the libraries the game
# links for WebAssembly once into a cache outside the checkout, subsets the CJK font, and builds
# the game with the `web` preset into build/web/.
#
#   scripts/web.sh [setup|deps|font|game|all|libs|page-test|test]     (all by default)
#   scripts/web.sh serve [PORT]   serves build/web and its clock on 127.0.0.1:PORT (8080)
#
# libs builds what all does except the program itself, whose link takes the workbook and the
# atlases of the desktop build: scripts/test.sh compiles them beside the desktop build.
#
# test builds everything above, then runs the page's test (a stand-in game) and the game's test
# in headless chromium against build/web, served with its clock on one loopback origin.
#
# The libraries come from Debian's source packages, built with Debian's emscripten: its own SDL
# port downloads sources at build time, which fails offline. They are kept in
#   ${PAINTBOT_WEB_CACHE:-${XDG_CACHE_HOME:-~/.cache}/paintbot-web}/deps-<key>/
# where <key> hashes emscripten's version, every source package's version and DEPS_RECIPE below:
# a new package version or a changed recipe builds a fresh folder, an unchanged one is reused.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE_ROOT=${PAINTBOT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/paintbot-web}
JOBS=${JOBS:-$(nproc)}
# Bump when the way the libraries are built below changes (the SDL patch is hashed into the key).
DEPS_RECIPE=3
# Our one change to SDL: its canvas present and its pixel-alpha blends in WebAssembly SIMD
# (web/sdl-framebuffer.patch, docs/WEB.md).
SDL_PATCH="$ROOT/web/sdl-framebuffer.patch"
# Debian's emscripten finds its JavaScript helpers (acorn, ...) here.
export NODE_PATH=/usr/share/nodejs
SYSPY=/usr/bin/python3  # Debian's python, which has fonttools (a pyenv python may not)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
APT=(-o DPkg::Lock::Timeout=600)

log() { echo "web: $*" >&2; }

# --- setup -------------------------------------------------------------------------------------
PKGS=(emscripten chromium python3-fonttools libfast-float-dev dpkg-dev fonts-noto-cjk
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev libcpp-httplib-dev)
SRC_PKGS=(zlib minizip freetype libsdl2 libsdl2-ttf libsdl2-image libsdl2-mixer pugixml)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# A deb-src entry for the release's main archive, taken from the machine's own deb entry (so a
# mirror keeps being used). Idempotent: written once, apt's lists updated only when it is new.
add_deb_src() {
  local list=/etc/apt/sources.list.d/paintbot-web-src.sources codename uri
  [ -f "$list" ] && return 1
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  uri=$(awk -v c="$codename" '
      /^Types:/ {t=$0} /^URIs:/ {u=$2} /^Suites:/ {s=$0}
      /^$/ { if (t ~ /deb/ && s ~ (" " c "( |$)") && u != "") {print u; exit} t=""; u=""; s="" }
      END { if (t ~ /deb/ && s ~ (" " c "( |$)") && u != "") print u }' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk -v c="$codename" '$1 == "deb" && $3 == c {print $2; exit}' /etc/apt/sources.list)
  fi
  if [ -z "$uri" ]; then
    log "no deb entry for $codename found; add a deb-src entry for $codename main by hand"
    exit 1
  fi
  log "adding a deb-src entry for $codename main ($list)"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$codename" | $SUDO tee "$list" >/dev/null
  return 0
}

do_setup() {
  local missing=() p updated=0
  for p in "${PKGS[@]}"; do installed "$p" || missing+=("$p"); done
  command -v npm >/dev/null || missing+=(npm)
  if add_deb_src; then $SUDO apt-get "${APT[@]}" update -qq; updated=1; fi
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    [ $updated = 1 ] || $SUDO apt-get "${APT[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
  fi
  if [ ! -f "$ROOT/web/test/node_modules/puppeteer-core/package.json" ]; then
    log "installing the browser test's node packages"
    (cd "$ROOT/web/test" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# --- deps --------------------------------------------------------------------------------------
src_version() { apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1; }

deps_key() {
  {
    echo "recipe $DEPS_RECIPE"
    sha256sum <"$SDL_PATCH"
    emcc --version | head -1
    local p
    for p in "${SRC_PKGS[@]}"; do echo "$p $(src_version "$p")"; done
    # The header-only libraries are copied from the installed -dev packages.
    for p in nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev libcpp-httplib-dev libfast-float-dev; do
      echo "$p $(dpkg-query -W -f='${Version}' "$p")"
    done
  } | sha256sum | cut -c1-16
}

deps_dir() { echo "$CACHE_ROOT/deps-$(deps_key)"; }

# Fetches and unpacks a source package into $WORK and prints its directory.
fetch_src() {
  local name=$1 before
  before=$(ls -d "$WORK"/*/ 2>/dev/null | sort || true)
  (cd "$WORK" && apt-get source -qq "$name" >"$WORK/$name.fetch.log" 2>&1) || {
    cat "$WORK/$name.fetch.log" >&2; log "apt-get source $name failed"; exit 1; }
  comm -13 <(echo "$before") <(ls -d "$WORK"/*/ | sort) | head -1 | sed 's:/$::'
}

# emcc-built static archive of some C files: zlib's and minizip's own builds trip over
# Windows resource files and autotools, and a handful of files needs neither.
archive_c() {
  local out=$1 flags=$2; shift 2
  local objs=() f o
  mkdir -p "$WORK/obj-$(basename "$out" .a)"
  for f in "$@"; do
    o="$WORK/obj-$(basename "$out" .a)/$(basename "$f" .c).o"
    # shellcheck disable=SC2086
    emcc -O2 -w $flags -c "$f" -o "$o"
    objs+=("$o")
  done
  emar rcs "$out" "${objs[@]}"
}

cmake_dep() {  # source dir, extra cmake arguments...
  local src=$1; shift
  emcmake cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$src/_build.log" 2>&1 || { tail -30 "$src/_build.log"; exit 1; }
  cmake --build "$src/_build" -j "$JOBS" >>"$src/_build.log" 2>&1 || { tail -30 "$src/_build.log"; exit 1; }
  cmake --install "$src/_build" >>"$src/_build.log" 2>&1 || { tail -30 "$src/_build.log"; exit 1; }
}

pc_file() {  # name, version, libs
  mkdir -p "$PREFIX/lib/pkgconfig"
  cat >"$PREFIX/lib/pkgconfig/$1.pc" <<EOF
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include
libdir=\${prefix}/lib
Name: $1
Description: $1 for WebAssembly
Version: $2
Cflags: -I\${includedir}
Libs: $3
EOF
}

do_deps() {
  local dir key
  dir=$(deps_dir)
  if [ -f "$dir/.complete" ]; then
    log "libraries already built: $dir"
    return 0
  fi
  mkdir -p "$CACHE_ROOT"
  WORK=$(mktemp -d "$CACHE_ROOT/.work.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  # Installed straight into its final folder (the package configs keep absolute paths); the
  # marker .complete is written last, so an interrupted build is started again from scratch.
  PREFIX="$dir"
  rm -rf "$PREFIX"
  mkdir -p "$PREFIX/include" "$PREFIX/lib"
  local t0=$SECONDS s

  log "zlib"
  s=$(fetch_src zlib)
  archive_c "$PREFIX/lib/libz.a" "-DHAVE_UNISTD_H -DHAVE_STDARG_H" \
    "$s"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  cp "$s/zlib.h" "$s/zconf.h" "$PREFIX/include/"
  pc_file zlib "$(src_version zlib)" "-L\${libdir} -lz"

  log "minizip"
  s=$(fetch_src minizip)
  local mz=$s
  [ -f "$mz/unzip.c" ] || mz=$(dirname "$(find "$s" -name unzip.c | head -1)")
  archive_c "$PREFIX/lib/libminizip.a" "-I$PREFIX/include -DNOCRYPT=0 -DUSE_FILE32API" \
    "$mz"/{ioapi,unzip,zip}.c
  mkdir -p "$PREFIX/include/minizip"
  cp "$mz"/{ioapi,unzip,zip}.h "$PREFIX/include/minizip/"
  pc_file minizip "$(src_version minizip)" "-L\${libdir} -lminizip -lz"
  sed -i 's|^Cflags:.*|Cflags: -I${includedir} -I${includedir}/minizip|' "$PREFIX/lib/pkgconfig/minizip.pc"

  log "freetype"
  s=$(fetch_src freetype)
  cmake_dep "$s" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"

  log "SDL2"
  s=$(fetch_src libsdl2)
  patch -s -p1 -d "$s" <"$SDL_PATCH"
  cmake_dep "$s" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF

  log "SDL2_ttf"
  s=$(fetch_src libsdl2-ttf)
  cmake_dep "$s" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
    -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2"

  log "SDL2_image"
  s=$(fetch_src libsdl2-image)
  cmake_dep "$s" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
    -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_PNG=ON

  log "SDL2_mixer"
  s=$(fetch_src libsdl2-mixer)
  cmake_dep "$s" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_WAVPACK=OFF

  log "pugixml"
  s=$(fetch_src pugixml)
  cmake_dep "$s" -DPUGIXML_BUILD_TESTS=OFF

  log "header-only libraries"
  # Copied rather than pointed at: /usr/include on the include path would hide emscripten's libc.
  cp -r /usr/include/nlohmann /usr/include/spdlog /usr/include/fmt /usr/include/CLI \
    /usr/include/httplib.h /usr/include/fast_float "$PREFIX/include/"
  pc_file cpp-httplib "$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)" ""

  {
    echo "built $(date -u +%FT%TZ) in $((SECONDS - t0)) s"
    for p in "${SRC_PKGS[@]}"; do echo "$p $(src_version "$p")"; done
    emcc --version | head -1
  } >"$PREFIX/BUILT"
  touch "$PREFIX/.complete"
  log "libraries built in $((SECONDS - t0)) s: $dir"
}

# --- font --------------------------------------------------------------------------------------
do_font() {
  mkdir -p "$ROOT/build/web"
  "$SYSPY" "$ROOT/web/font-subset.py" --root "$ROOT" --out "$ROOT/build/web/font.otf"
}

# --- game --------------------------------------------------------------------------------------
# The program preloads the workbook and the atlases of the desktop debug build (the tools that make
# them are desktop programs); a checkout with no desktop build gets them made here.
desktop_inputs() {
  local d=$ROOT/build/debug
  if [ -f "$d/assets/config/配置.xlsx" ] && [ -f "$d/assets/art/art@1x.json" ]; then return; fi
  log "making the workbook and the atlases with the desktop debug build"
  bash "$ROOT/scripts/setup.sh"
  (cd "$ROOT" && cmake --preset debug >/dev/null &&
    cmake --build --preset debug -j "$JOBS" --target paintbot_workbook paintbot_art)
}

# The game links the font into its preloaded data, so a missing font is made first. The large
# files get a .gz beside them (the time server sends a fresh one as is), so a first visit gets
# them compressed at once rather than after the server has compressed them itself.
do_game() {  # [TARGET]: the whole game by default
  PAINTBOT_WEB_DEPS=$(deps_dir)
  export PAINTBOT_WEB_DEPS
  if [ ! -f "$PAINTBOT_WEB_DEPS/.complete" ]; then do_deps; fi
  [ -f "$ROOT/build/web/font.otf" ] || do_font
  cmake --preset web >/dev/null
  if [ -n "${1:-}" ]; then
    cmake --build --preset web -j "$JOBS" --target "$1"
    return
  fi
  desktop_inputs
  cmake --build --preset web -j "$JOBS"
  local f
  for f in paintbot.wasm paintbot.data paintbot.js; do
    if [ ! -f "$ROOT/build/web/$f.gz" ] || [ "$ROOT/build/web/$f" -nt "$ROOT/build/web/$f.gz" ]; then
      gzip -k -9 -f "$ROOT/build/web/$f"
    fi
  done
}

case "${1:-all}" in
  setup) do_setup ;;
  deps) do_deps ;;
  key) deps_dir ;;
  font) do_font ;;
  game) do_game ;;
  page-test) do_setup; node "$ROOT/web/test/page.test.js" "$ROOT/build/web-page-test" ;;
  test)
    do_setup; do_deps; do_font; do_game
    node "$ROOT/web/test/page.test.js" "$ROOT/build/web-test"
    PAINTBOT_TIME_SERVER=${PAINTBOT_TIME_SERVER:-$ROOT/build/debug/tools/paintbot-time-server/paintbot-time-server} \
      node "$ROOT/web/test/game.test.js" "$ROOT/build/web" "$ROOT/build/web-test/game-screen.png"
    ;;
  all) do_setup; do_deps; do_font; do_game ;;
  serve)
    # The page and its clock on one origin, from the game's own time server (built when missing).
    server=$ROOT/build/debug/tools/paintbot-time-server/paintbot-time-server
    [ -f "$ROOT/build/web/paintbot.wasm" ] || { log "no build/web yet: run scripts/web.sh first"; exit 1; }
    if [ ! -x "$server" ]; then
      (cd "$ROOT" && cmake --preset debug >/dev/null &&
        cmake --build --preset debug -j "$JOBS" --target paintbot-time-server)
    fi
    log "open http://127.0.0.1:${2:-8080}/ (Ctrl-C stops)"
    exec "$server" --port "${2:-8080}" --web "$ROOT/build/web"
    ;;
  libs) do_setup; do_deps; do_font; do_game paintbot_app ;;
  *) echo "usage: $0 [setup|deps|font|game|all|libs|page-test|test|key]" >&2; exit 2 ;;
esac
