#!/usr/bin/env bash
# The whole story as a player reads it, in a 1200 x 800 window with the text speed at 0, so
# that each click shows a whole page: every path through the choices, found from the event
# scripts as the game names them, is played to its ending and back to the opening, one after
# another in one run of the game. On every page it checks that:
#   - the page shows text and no choice buttons, and the event has as many pages as its
#     script (a longer line or page would wrap or overflow into pages of its own);
#   - the pictures change on the pages whose script opens with a picture tag, and only there;
#   - the click after an event's last page shows the choices, or after the ending the
#     opening's first page again; and an event looks the same on every path that reaches it,
#     so each choice starts the event named after it and its count, and the counts begin at 0
#     again after the return to the opening.
# Screenshots of every page: <build>/e2e-shots/story_<path>_<step>.png.
# Usage: game_story.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"
events="$build/data/event"

# Pages of a script: blocks between empty lines. picture_pages lists, for each page, 1 when
# it holds a picture tag (tag lines open their page: the content test checks that), else 0.
pages() { awk 'BEGIN { RS = "" } END { print NR }' "$1"; }
picture_pages() { awk 'BEGIN { RS = "" } { printf "%d ", ($0 ~ /(^|\n)>(img|img2|img_back)>/) }' "$1"; }
arms_return() { grep -q '^>fin' "$1"; }

# An event's pages and picture flags, with the ending appended after ">ending".
event_pages() {
  local f="$events/$1.dat"
  [ -f "$f" ] || { echo "0"; return; }
  local n; n="$(pages "$f")"
  grep -q '^>ending' "$f" && n=$((n + $(pages "$events/end.dat")))
  echo "$n"
}
event_pictures() {
  local f="$events/$1.dat"
  picture_pages "$f"
  grep -q '^>ending' "$f" && picture_pages "$events/end.dat"
  echo
}
event_returns() {
  local f="$events/$1.dat"
  arms_return "$f" && return 0
  grep -q '^>ending' "$f" && arms_return "$events/end.dat"
}

# Every path: a list of choices, as "0 1 0". An event is named after the choice and the
# number of times it was taken before; a path ends with an event that arms the return.
PATHS=()
walk() {  # prefix, count of choice 0, count of choice 1
  local prefix="$1" c0="$2" c1="$3" c name
  [ "$(wc -w <<<"$prefix")" -lt 8 ] || e2e_fail "the path '$prefix' never reaches an ending"
  for c in 0 1; do
    if [ "$c" = 0 ]; then name="0_$c0"; else name="1_$c1"; fi
    [ -f "$events/$name.dat" ] || e2e_fail "the path '$prefix$c' has no event $name.dat"
    if event_returns "$name"; then
      PATHS+=("$prefix$c")
    elif [ "$c" = 0 ]; then
      walk "$prefix$c " $((c0 + 1)) "$c1"
    else
      walk "$prefix$c " "$c0" $((c1 + 1))
    fi
  done
}
walk "" 0 0
echo "paths: ${PATHS[*]/%/,}"

LEFT="300x400+0+100"      # background and the left figure's edge, left of the buttons
RIGHT="330x400+870+100"   # background and the right figure, right of the buttons
pictures_changed() {
  echo $(($(changed_pixels "$1" "$2" "$LEFT") + $(changed_pixels "$1" "$2" "$RIGHT")))
}
buttons_shown() { [ "$(brightness "$1" "$YOKO_BUTTONS")" -gt 180 ]; }

game_start "$E2E_TMP/game.log"
wait_for_text "$E2E_TMP/first.png" "$YOKO_TEXT" 100 "no text at start"
# The text speed to 0 on the settings panel's slider, once the panel is open: the page on
# screen shows whole.
xdotool mousemove --window "$E2E_WIN" 1100 34
poll 20 "the settings panel does not open on hover" \
  shows "$E2E_TMP/panel.png" brightness "200x30+946+160" -gt 200
xdotool mousemove --window "$E2E_WIN" 964 116; sleep 0.2
xdotool mousedown 1
for x in $(seq 964 -10 922); do xdotool mousemove --window "$E2E_WIN" "$x" 116; done
xdotool mousemove --window "$E2E_WIN" 880 116
xdotool mouseup 1
xdotool mousemove --window "$E2E_WIN" 600 450
poll 20 "the settings panel stays after the mouse left" \
  shows "$E2E_TMP/opening.png" brightness "200x30+946+160" -lt 170
poll 20 "the opening's first page does not come to rest" steady "$shots/story_opening.png" "$YOKO_TEXT"

# After a click: the screenshot <now> once its text differs from <before>'s.
page_turned() {
  local changed
  game_shot "$2"
  changed="$(changed_pixels "$1" "$2" "$YOKO_TEXT")"
  echo "$changed text pixels changed since the click"
  [ "$changed" -gt 300 ]
}
# Then once the page rests: a screenshot that agrees with the one before it, text and pictures
# (the rain moves: pictures within 3000 pixels), so what follows looks at the page whole.
page_rests() {
  local now="$1" text pictures
  cp "$now" "$E2E_TMP/rest.png"
  game_shot "$now"
  text="$(changed_pixels "$E2E_TMP/rest.png" "$now" "$YOKO_TEXT")"
  pictures="$(pictures_changed "$E2E_TMP/rest.png" "$now")"
  echo "two screenshots in a row: $text text, $pictures picture pixels apart"
  [ "$text" -le 100 ] && [ "$pictures" -lt 3000 ]
}

# One page after a click: text, no buttons, pictures changed exactly when the page opens
# with a picture tag. Arguments: label, the screenshot before the click, the screenshot, and
# whether its pictures change (1 or 0).
check_page() {
  local label="$1" before="$2" now="$3" expect="$4" dark changed
  poll 20 "$label: the page did not turn" page_turned "$before" "$now"
  poll 20 "$label: the page does not come to rest" page_rests "$now"
  dark="$(dark_pixels "$now" "$YOKO_TEXT")"
  [ "$dark" -gt 150 ] || e2e_fail "$label: the page shows no text ($dark)"
  buttons_shown "$now" && e2e_fail "$label: the choices show over a page"
  changed="$(pictures_changed "$before" "$now")"
  if [ "$expect" = 1 ]; then
    [ "$changed" -gt 8000 ] || e2e_fail "$label: the page opens with a picture, but none changed ($changed)"
  else
    [ "$changed" -lt 3000 ] || e2e_fail "$label: the pictures changed on a page without a picture tag ($changed)"
  fi
}

declare -A FIRST_PAGE  # event name -> its first page's text, as the first path showed it
declare -A CHECKED     # events whose pages have been checked
prev="$shots/story_opening.png"
for path in "${PATHS[@]}"; do
  tag="${path// /}"
  step=0
  # The opening's pages after the first, already on screen.
  names=("opn")
  c0=0 c1=0
  for c in $path; do
    if [ "$c" = 0 ]; then names+=("0_$c0"); c0=$((c0 + 1)); else names+=("1_$c1"); c1=$((c1 + 1)); fi
  done
  read -r -a choices <<<"$path"
  for i in "${!names[@]}"; do
    name="${names[$i]}"
    n="$(event_pages "$name")"
    read -r -a pics <<<"$(event_pictures "$name")"
    if [ "$name" = opn ]; then
      first=2
    else
      # The click after the last page shows the choices; the choice, its event's first page.
      click_at 600 680
      poll 20 "path $path: no choices after ${names[$((i - 1))]}" \
        shows "$E2E_TMP/choices.png" brightness "$YOKO_BUTTONS" -gt 180
      [ "${choices[$((i - 1))]}" = 0 ] && click_at 600 280 || click_at 600 360
      step=$((step + 1))
      shot="$shots/story_${tag}_$(printf %02d $step)_${name}_1.png"
      check_page "path $path, $name page 1" "$E2E_TMP/choices.png" "$shot" "${pics[0]}"
      "$CONVERT" "$shot" -crop "$YOKO_TEXT" +repage "$E2E_TMP/text.png"
      if [ -n "${FIRST_PAGE[$name]:-}" ]; then
        d="$(compare -metric AE -fuzz 8% "${FIRST_PAGE[$name]}" "$E2E_TMP/text.png" null: 2>&1 | cut -d' ' -f1)"
        [ "$d" -lt 300 ] || e2e_fail "path $path: the event after choice $i is not $name ($d pixels differ)"
      else
        FIRST_PAGE[$name]="$E2E_TMP/first_$name.png"
        cp "$E2E_TMP/text.png" "${FIRST_PAGE[$name]}"
      fi
      prev="$shot"
      first=2
    fi
    for p in $(seq "$first" "$n"); do
      click_at 600 680
      step=$((step + 1))
      # Each event's pages are checked where it first appears; later paths go through them,
      # each page once it has turned.
      if [ -n "${CHECKED[$name]:-}" ]; then
        poll 20 "path $path, $name page $p: the page did not turn" page_turned "$prev" "$E2E_TMP/passed.png"
        cp "$E2E_TMP/passed.png" "$E2E_TMP/passed_prev.png"
        prev="$E2E_TMP/passed_prev.png"
        continue
      fi
      shot="$shots/story_${tag}_$(printf %02d $step)_${name}_$p.png"
      check_page "path $path, $name page $p" "$prev" "$shot" "${pics[$((p - 1))]}"
      prev="$shot"
    done
    CHECKED[$name]=1
  done
  # The click after the ending: the opening again, its first page whole, no choices.
  click_at 600 680
  opening_back() {
    local d
    game_shot "$E2E_TMP/back.png"
    d="$(changed_pixels "$shots/story_opening.png" "$E2E_TMP/back.png" "$YOKO_TEXT")"
    echo "$d pixels differ from the opening's first page"
    [ "$d" -lt 300 ]
  }
  poll 20 "path $path: the opening is not back after the ending" opening_back
  buttons_shown "$E2E_TMP/back.png" && e2e_fail "path $path: the choices show after the ending"
  kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended: $(cat "$E2E_TMP/game.log")"
  echo "path $path: ${names[*]}, $step pages after the opening's first, back to the opening"
  prev="$E2E_TMP/back.png"
done
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
