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
# Checks for poll (lib.sh): each takes a screenshot into <file>, prints what it measured and
# succeeds when the state holds.
#   text_shows <file> <region> <min>         at least <min> dark pixels, on a drawn window
#   shows <file> <measure> <region> <op> <v> [ "$(<measure> <file> <region>)" <op> <v> ]
#   differs <ref> <file> <region> <op> <v>   [ "$(changed_pixels <ref> <file> <region>)" <op> <v> ]
#   steady <file> <region> [max]             two screenshots in a row differ by at most <max>
#                                            pixels (default 100) in the region
#   window_is <w> <h>                        the window's size (no screenshot)
# And:
#   wait_for_text <file> <region> <min> <what>  polls text_shows for up to 20 s
#   click_until <x> <y> <clicks> <what> <check> [args]  clicks until the check holds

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
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$file" 2>/dev/null || e2e_fail "screenshot failed"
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

changed_pixels() {  # one program, not three: a loaded machine starts programs slowly
  "$CONVERT" "$1" "$2" -crop "$3" +repage -fuzz 8% -metric AE -compare -format "%[distortion]" info:
}

click_at() {
  e2e_click "$1" "$2"
  sleep 0.2
}

text_shows() {
  local file="$1" region="$2" min="$3" dark
  game_shot "$file"
  dark="$(dark_pixels "$file" "$region")"
  echo "$dark dark pixels in $region"
  # A window that has not shown its first frame yet is black: dark, but not text.
  [ "$dark" -ge "$min" ] && [ "$dark" -lt $(($(region_area "$region") / 2)) ]
}

shows() {
  local file="$1" measure="$2" region="$3" op="$4" want="$5" got
  game_shot "$file"
  got="$("$measure" "$file" "$region")"
  echo "$measure $got in $region"
  [ "$got" "$op" "$want" ]
}

differs() {
  local ref="$1" file="$2" region="$3" op="$4" want="$5" got
  game_shot "$file"
  got="$(changed_pixels "$ref" "$file" "$region")"
  echo "$got pixels changed in $region"
  [ "$got" "$op" "$want" ]
}

steady() {
  local file="$1" region="$2" max="${3:-100}" got
  game_shot "$E2E_TMP/steady.png"
  game_shot "$file"
  got="$(changed_pixels "$E2E_TMP/steady.png" "$file" "$region")"
  echo "$got pixels changed in $region between two screenshots in a row"
  [ "$got" -le "$max" ]
}

window_is() {
  local w h
  read -r w h < <(e2e_window_size)
  echo "window $w x $h"
  [ "$w $h" = "$1 $2" ]
}

wait_for_text() {
  poll 20 "$4" text_shows "$1" "$2" "$3"
}

# Each click is followed by a few tries of the check (about a second: the pace of the
# clicks, not a deadline); a click that comes before the game has answered the one before
# only moves the story on sooner.
click_until() {
  local x="$1" y="$2" clicks="$3" what="$4" i t out=""
  shift 4
  for i in $(seq 1 "$clicks"); do
    click_at "$x" "$y"
    for t in 1 2 3; do
      out="$("$@" 2>&1)" && return 0
    done
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "$what: the game ended (last seen: $out)"
  done
  e2e_fail "$what after $clicks clicks (last seen: $out)"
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
