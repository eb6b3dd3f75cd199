#!/usr/bin/env bash
# Screenshots of the game under Xvfb, at 1280x720, 2400x1080 and 2048x1536, and for each size in
# docs/screenshots/: a contact sheet (the menus and the loading panel with the logo, the settings and
# quit dialogs, the garage with each bus, pause, the victory and completion panels, a night scene,
# and every level of both modes at its start and while the level pilot drives it), and the boarding
# and the drop-off of track level 1 as strips of frames every 0.5 s, from the door opening to the
# hand-back (the drop-off: to the victory panel).
#   scripts/screenshots.sh [OUT_DIR]     (shots go to OUT_DIR, default build/screenshots)
# BUILD_DIR (default build) is the build to use; SIZES narrows the sizes; JOBS (default 4) runs that
# many at once. Each shot is a run of its own, as long as its game time.
source "$(dirname "$0")/common.sh"
PACKAGES+=(imagemagick)
install_packages
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
build "$BUILD_DIR"
OUT="${1:-$BUILD_DIR/screenshots}"
mkdir -p "$OUT" "$ROOT/docs/screenshots"
EXE="$BUILD_DIR/busline"
JOBS="${JOBS:-4}"
SIZES="${SIZES:-1280x720 2400x1080 2048x1536}"

# Track level 1 under the level pilot: it reaches the pick-up zone about 14.9 s in; the door opens
# 5 s after (its cut to black ends 2 s after), the bus is handed back 14.2 s after. The drop-off zone
# comes at about 57.9 s: the door opens 2 s after, the victory panel 9 s after, the completion panel
# 3 s later.
BOARDING_FROM=20.0 BOARDING_TO=29.0
DROPOFF_FROM=60.0 DROPOFF_TO=67.0
# Track level 4 under the pilot: its drop-off (the zone about 59.5 s in) turns the sky to night.
NIGHT_AT=64

strip() {  # prefix from to: one shot every 0.5 s, named by its time
  for t in $(seq "$2" 0.5 "$3"); do printf '%s-%ss|%s|--scene Gameplay --autoplay\n' "$1" "$t" "$t"; done
}

# name | seconds | arguments
shots() {
  echo "menu-loading|1|--scene Mainmenu"
  echo "menu-main|4|--scene Mainmenu"
  echo "menu-settings|4|--scene Mainmenu --click /Canvas/Menu/SettingsButton"
  echo "menu-quit|4|--scene Mainmenu --click /Canvas/Menu/ExitButton"
  echo "menu-modes|4|--scene Mode%20Selection"
  echo "menu-track-levels|2|--scene Level%20Selection_Dangrous%20Track"
  echo "menu-pickdrop-levels|2|--scene Level%20Selection_Pick%20and%20Drop"
  local clicks=""
  for n in 0 1 2 3 4; do
    echo "garage-bus$n|3|--scene Vehicale%20Selection$clicks"
    clicks="$clicks --click /Canvas/Garage/Right"
  done
  echo "pause|6|--scene Gameplay --click /Controller/PauseButton"
  echo "victory|68|--scene Gameplay --autoplay"
  echo "complete|71|--scene Gameplay --autoplay"
  # Track level 4's drop-off turns the sky to night.
  echo "night|$NIGHT_AT|--scene Gameplay --set LevelSelection1.LevelNo=3 --autoplay"
  for l in 0 1 2 3 4 5 6 7 8 9; do
    echo "track$((l + 1))-start|4|--scene Gameplay --set LevelSelection1.LevelNo=$l"
    echo "track$((l + 1))-driving|12|--scene Gameplay --set LevelSelection1.LevelNo=$l --autoplay"
  done
  for l in 0 1 2 3 4 5 6 7 8 9; do
    echo "pickdrop$((l + 1))-start|4|--scene Gameplay_Pick_Drop --set LevelSelection.LevelNo=$l"
    echo "pickdrop$((l + 1))-driving|12|--scene Gameplay_Pick_Drop --set LevelSelection.LevelNo=$l --autoplay"
  done
}

all_shots() {
  shots
  strip boarding "$BOARDING_FROM" "$BOARDING_TO"
  strip dropoff "$DROPOFF_FROM" "$DROPOFF_TO"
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

for size in $SIZES; do
  w="${size%x*}" h="${size#*x}"
  cell="400x$((400 * h / w))"
  # The longest runs first, so the last to finish are short ones.
  all_shots | sort -t'|' -k2,2 -g -r | while IFS='|' read -r name after args; do
    printf '%s\0%s\0%s\0%s\0' "$size" "$name" "$after" "$args"
  done | xargs -0 -n 4 -P "$JOBS" bash -c 'shoot "$@"' _
  # Each shot shrunk to its cell first: montage holds every picture it reads at full size, and
  # ImageMagick's memory limits stop it short of 90 tablet-sized ones.
  mkdir -p "$OUT/$size/cells"
  all_shots | cut -d'|' -f1 | xargs -P "$JOBS" -I{} convert "$OUT/$size/{}.png" -resize "$cell" "$OUT/$size/cells/{}.png"
  mapfile -t files < <(shots | cut -d'|' -f1 | sed "s|^|$OUT/$size/cells/|; s|$|.png|")
  montage -label '%t' -pointsize 14 "${files[@]}" -tile 6x -geometry "$cell+4+4" -background '#202428' -fill white \
    -quality 80 "$ROOT/docs/screenshots/contact-$size.jpg"
  echo "contact sheet: docs/screenshots/contact-$size.jpg"
  for s in boarding dropoff; do
    mapfile -t files < <(all_shots | cut -d'|' -f1 | grep "^$s-" | sed "s|^|$OUT/$size/cells/|; s|$|.png|")
    montage -label '%t' -pointsize 14 "${files[@]}" -tile 5x -geometry "$cell+4+4" -background '#202428' -fill white \
      -quality 80 "$ROOT/docs/screenshots/$s-$size.jpg"
    echo "strip: docs/screenshots/$s-$size.jpg"
  done
done
