#!/usr/bin/env bash
# Helpers for the game's end-to-end tests; source after lib.sh. Regions are ImageMagick
# geometries (WxH+X+Y) in window pixels.
#   game_setup <build dir>         sets build, GAME and shots (made), checks the game, starts X
#   game_start <log> [args]        starts the game, waits for its window (E2E_PID, E2E_WIN)
#   game_copy <name>               a copy of the game, its data and its manifest in a folder
#                                  of its own (COPY); GAME becomes its executable
#   game_shot <file>               the game's window, cut from a screenshot of the screen
#   dark_pixels <file> <region>    pixels darker than 20 % grey (the story's text is black)
#   brightness <file> <region>     mean brightness, 0..255
#   changed_pixels <a> <b> <region> pixels that differ by more than 8 %
#   click_at <x> <y>               a click at window coordinates, then a short pause
#   wait_for_text <file> <region> <min> [s]  screenshots into <file> until the region holds
#                                  at least <min> dark pixels (default: up to 10 s)

game_setup() {
  build="$1"
  GAME="$build/Quenda2"
  shots="$build/e2e-shots"
  mkdir -p "$shots"
  [ -x "$GAME" ] || e2e_fail "$GAME is not built"
  e2e_start_x
}

game_start() {
  local log="$1"; shift
  e2e_run "$log" "$GAME" "$@"
  e2e_window Quenda2
}

game_copy() {
  local dir="$E2E_TMP/$1"
  mkdir -p "$dir"
  cp "$build/Quenda2" "$dir/"
  cp -r "$build/data" "$build/manifest" "$dir/"
  GAME="$dir/Quenda2"
  COPY="$dir"
}

game_shot() {
  local file="$1" geo x y w h
  geo="$(xdotool getwindowgeometry "$E2E_WIN")"
  read -r x y < <(sed -n 's/.*Position: \([-0-9]*\),\([-0-9]*\).*/\1 \2/p' <<<"$geo")
  read -r w h < <(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' <<<"$geo")
  import -window root "$E2E_TMP/root.png" 2>/dev/null || e2e_fail "screenshot failed"
  "$CONVERT" "$E2E_TMP/root.png" -crop "${w}x${h}+${x}+${y}" +repage "$file"
}

region_area() {
  local wh="${1%%+*}"
  echo $(( ${wh%x*} * ${wh#*x} ))
}

dark_pixels() {
  "$CONVERT" "$1" -crop "$2" +repage -colorspace gray -threshold 20% \
    -format "%[fx:int((1-mean)*w*h+0.5)]" info:
}

brightness() {
  "$CONVERT" "$1" -crop "$2" +repage -colorspace gray -format "%[fx:int(255*mean+0.5)]" info:
}

changed_pixels() {
  "$CONVERT" "$1" -crop "$3" +repage "$E2E_TMP/cmp-a.png"
  "$CONVERT" "$2" -crop "$3" +repage "$E2E_TMP/cmp-b.png"
  compare -metric AE -fuzz 8% "$E2E_TMP/cmp-a.png" "$E2E_TMP/cmp-b.png" null: 2>&1 | cut -d' ' -f1
}

click_at() {
  e2e_click "$1" "$2"
  sleep 0.2
}

wait_for_text() {
  local file="$1" region="$2" min="$3" secs="${4:-10}" i dark
  for i in $(seq 1 $((secs * 4))); do
    game_shot "$file"
    # A window that has not shown its first frame yet is black: dark, but not text.
    dark="$(dark_pixels "$file" "$region")"
    [ "$dark" -ge "$min" ] && [ "$dark" -lt $(($(region_area "$region") / 2)) ] && return 0
    sleep 0.25
  done
  return 1
}

# Landscape regions at 1200 x 800 (scale 1).
YOKO_TEXT="1000x190+100+582"      # the rows of character cells
YOKO_BUTTONS="380x120+410+255"    # the two choice buttons
YOKO_SKY="900x420+0+100"          # background and rain, above the text box
YOKO_PANEL="260x140+916+66"       # the settings panel
YOKO_BACKLOG_ROWS="1100x300+50+0" # the backlog's first two rows
# Portrait regions at 600 x 800.
TATE_TEXT="540x380+30+394"
TATE_BOX="560x140+20+400"         # the text box's upper part (the street in landscape)
