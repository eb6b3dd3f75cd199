#!/usr/bin/env bash
# Screenshots of the game under Xvfb, at 1280x720 and 2400x1080, and a contact sheet of each size
# in docs/screenshots/: the menus (and the loading panel with the logo), the garage with each bus, a
# boarding and a drop-off, and every level of both modes at its start and while the level pilot
# drives it.
#   scripts/screenshots.sh [OUT_DIR]     (shots go to OUT_DIR, default build/screenshots)
source "$(dirname "$0")/common.sh"
PACKAGES+=(imagemagick)
install_packages
build "$ROOT/build"
OUT="${1:-$ROOT/build/screenshots}"
mkdir -p "$OUT" "$ROOT/docs/screenshots"
EXE="$ROOT/build/busline"
JOBS="${JOBS:-4}"

# name | seconds | arguments
shots() {
  echo "menu-loading|1|--scene Mainmenu"
  echo "menu-main|4|--scene Mainmenu"
  echo "menu-modes|4|--scene Mode%20Selection"
  echo "menu-track-levels|2|--scene Level%20Selection_Dangrous%20Track"
  echo "menu-pickdrop-levels|2|--scene Level%20Selection_Pick%20and%20Drop"
  local clicks=""
  for n in 0 1 2 3 4; do
    echo "garage-bus$n|3|--scene Vehicale%20Selection$clicks"
    clicks="$clicks --click /Canvas/Garage/Right"
  done
  echo "boarding|19|--scene Gameplay --autoplay"
  echo "dropoff|52|--scene Gameplay --autoplay"
  for l in 0 1 2 3 4 5 6 7 8 9; do
    echo "track$((l + 1))-start|4|--scene Gameplay --set LevelSelection1.LevelNo=$l"
    echo "track$((l + 1))-driving|12|--scene Gameplay --set LevelSelection1.LevelNo=$l --autoplay"
  done
  for l in 0 1 2 3 4 5 6 7 8 9; do
    echo "pickdrop$((l + 1))-start|4|--scene Gameplay_Pick_Drop --set LevelSelection.LevelNo=$l"
    echo "pickdrop$((l + 1))-driving|12|--scene Gameplay_Pick_Drop --set LevelSelection.LevelNo=$l --autoplay"
  done
}

shoot() {  # size name seconds args
  local size="$1" name="$2" after="$3" args="$4" dir="$OUT/$1"
  mkdir -p "$dir"
  local -a argv=()
  for a in $args; do argv+=("${a//%20/ }"); done
  timeout 300 xvfb-run -a -s "-screen 0 ${size}x24" "$EXE" --save "$dir/$name.db" --window "$size" \
    "${argv[@]}" --screenshot "$dir/$name.png" --after "$after" >"$dir/$name.log" 2>&1 ||
    echo "screenshot $size $name failed: see $dir/$name.log"
  rm -f "$dir/$name.db"*
}
export -f shoot
export OUT EXE

for size in 1280x720 2400x1080; do
  shots | while IFS='|' read -r name after args; do printf '%s\0%s\0%s\0%s\0' "$size" "$name" "$after" "$args"; done |
    xargs -0 -n 4 -P "$JOBS" bash -c 'shoot "$@"' _
  mapfile -t files < <(shots | cut -d'|' -f1 | sed "s|^|$OUT/$size/|; s|$|.png|")
  montage -label '%t' -pointsize 14 "${files[@]}" -tile 6x -geometry 400x225+4+4 -background '#202428' -fill white \
    -quality 80 "$ROOT/docs/screenshots/contact-$size.jpg"
  echo "contact sheet: docs/screenshots/contact-$size.jpg"
done
