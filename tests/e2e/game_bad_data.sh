#!/usr/bin/env bash
# The game on broken data, each case in its own copy of the executable and its data: a
# layout that does not parse ends the game with the "Error" report and -1; a missing event
# script plays as one empty page; a missing picture leaves its layer as it was.
# Usage: game_bad_data.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
build="$1"
shots="$build/e2e-shots"
mkdir -p "$shots"
[ -x "$build/Quenda2" ] || e2e_fail "$build/Quenda2 is not built"
e2e_start_x

# A copy of the game, its data and its manifest in a folder of its own.
copy_game() {
  local dir="$E2E_TMP/$1"
  mkdir -p "$dir"
  cp "$build/Quenda2" "$dir/"
  cp -r "$build/data" "$build/manifest" "$dir/"
  GAME="$dir/Quenda2"
  COPY="$dir"
}

# --- A layout cut off in the middle of an element.
copy_game broken
printf '<layout>\n  <img name="stage_back" width="1200"\n' >"$COPY/data/stage_yoko.xml"
log="$E2E_TMP/broken.log"
(cd "$E2E_TMP" && exec "$GAME") >"$log" 2>&1 &
E2E_PID=$!
# The report: the "Error" box where the platform can show one (dismissed here), and the
# same text on standard error.
box=""
for _ in $(seq 1 100); do
  box="$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1)"
  [ -n "$box" ] && break
  kill -0 "$E2E_PID" 2>/dev/null || break
  sleep 0.05
done
if [ -n "$box" ]; then
  sleep 0.3
  import -window root "$shots/bad_layout_error.png" 2>/dev/null
  xdotool key --window "$box" Return 2>/dev/null
  for _ in $(seq 1 100); do kill -0 "$E2E_PID" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$E2E_PID" 2>/dev/null && xdotool windowclose "$box" 2>/dev/null
else
  echo "note: no \"Error\" box was shown; the report went to standard error only"
fi
wait "$E2E_PID"
rc=$?
[ "$rc" -eq 255 ] || e2e_fail "the game ended with $rc, not -1, on a broken layout"
grep -q "stage_yoko" "$log" || e2e_fail "the report does not name the layout: $(cat "$log")"
grep -qE "line [0-9]+, column [0-9]+" "$log" || e2e_fail "the report has no place in the file: $(cat "$log")"
grep -qiE "error parsing|unexpected end" "$log" ||
  e2e_fail "the report lacks the parser's message: $(cat "$log")"
E2E_PID=""

# Plays the opening to its choices; returns when the buttons show.
to_choices() {
  local i
  for i in $(seq 1 40); do
    click_at 600 680
    sleep 0.4
    game_shot "$E2E_TMP/now.png"
    [ "$(brightness "$E2E_TMP/now.png" "$YOKO_BUTTONS")" -gt 180 ] && return 0
  done
  e2e_fail "the choice buttons never appeared"
}

# --- The first choice's event script is missing: one empty page, then the choices again.
copy_game noscript
rm "$COPY/data/event/0_0.dat"
game_start "$E2E_TMP/noscript.log"
sleep 1
to_choices
click_at 600 280
sleep 1
game_shot "$shots/bad_data_empty_page.png"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended on a missing script: $(cat "$E2E_TMP/noscript.log")"
dark="$(dark_pixels "$shots/bad_data_empty_page.png" "$YOKO_TEXT")"
[ "$dark" -lt 20 ] || e2e_fail "the missing script's page is not empty ($dark dark pixels)"
[ "$(brightness "$shots/bad_data_empty_page.png" "$YOKO_BUTTONS")" -lt 170 ] ||
  e2e_fail "the choices stay over the empty page"
grep -q "data/event/0_0.dat" "$E2E_TMP/noscript.log" || e2e_fail "the missing script is not named"
click_at 600 680
sleep 0.5
game_shot "$E2E_TMP/after.png"
[ "$(brightness "$E2E_TMP/after.png" "$YOKO_BUTTONS")" -gt 180 ] ||
  e2e_fail "the click after the empty page does not bring the choices back"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null

# --- The opening's figure is missing: its layer stays empty and the story goes on.
copy_game nopicture
rm "$COPY/data/img/mio.png"
game_start "$E2E_TMP/nopicture.log"
sleep 1.2
figure="340x360+170+120"  # the left figure's place, above the text box
game_shot "$E2E_TMP/before.png"
click_at 600 680
sleep 0.3
click_at 600 680  # the second page names the figure
sleep 1.5
game_shot "$shots/bad_data_no_picture.png"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended on a missing picture"
changed="$(changed_pixels "$E2E_TMP/before.png" "$shots/bad_data_no_picture.png" "$figure")"
[ "$changed" -lt 2000 ] || e2e_fail "the figure's layer changed although its picture is missing ($changed)"
grep -q "data/img/mio.png" "$E2E_TMP/nopicture.log" || e2e_fail "the missing picture is not named"
[ "$(dark_pixels "$shots/bad_data_no_picture.png" "$YOKO_TEXT")" -gt 200 ] ||
  e2e_fail "the page naming the missing picture shows no text"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
