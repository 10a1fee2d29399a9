#!/usr/bin/env bash
# The game on broken data, each case in its own copy of the executable and its data: a
# layout that does not parse ends the game with the "Error" report and -1; a missing event
# script plays as one empty page; a missing picture leaves its layer as it was.
# Usage: game_bad_data.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

# --- A layout cut off in the middle of an element.
game_copy broken
printf '<layout>\n  <img name="stage_back" width="1200"\n' >"$COPY/data/stage_yoko.xml"
log="$E2E_TMP/broken.log"
(cd "$E2E_TMP" && exec "$GAME") >"$log" 2>&1 &
E2E_PID=$!
# The report: the "Error" box (its title is a UTF-8 WM_NAME, which xdotool's name search does
# not read, so it is found in the window tree), dismissed with Return; the same text on stderr.
box=""
for _ in $(seq 1 200); do
  box="$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Error":.*/\1/p' | head -1)"
  [ -n "$box" ] && break
  kill -0 "$E2E_PID" 2>/dev/null || break
  sleep 0.05
done
[ -n "$box" ] || e2e_fail "no \"Error\" box appeared on a broken layout: $(cat "$log")"
sleep 0.3
e2e_shot "$shots/bad_layout_error.png" "$box"
# Text and the OK button draw in colours other than the background.
[ "$("$CONVERT" "$shots/bad_layout_error.png" -format %k info:)" -ge 3 ] ||
  e2e_fail "the \"Error\" box shows no text"
xdotool key --window "$box" Return 2>/dev/null
for _ in $(seq 1 100); do kill -0 "$E2E_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$E2E_PID" 2>/dev/null && e2e_fail "the game goes on after the \"Error\" box was dismissed"
wait "$E2E_PID"
rc=$?
[ "$rc" -eq 255 ] || e2e_fail "the game ended with $rc, not -1, on a broken layout"
grep -q "stage_yoko" "$log" || e2e_fail "the report does not name the layout: $(cat "$log")"
grep -qE "line [0-9]+, column [0-9]+" "$log" || e2e_fail "the report has no place in the file: $(cat "$log")"
grep -qiE "error parsing|unexpected end" "$log" ||
  e2e_fail "the report lacks the parser's message: $(cat "$log")"
E2E_PID=""

# --- The same without any display: the text on stderr and -1, at once. With no display at
# all the game stops before the layout, at the window (no_display.sh), so the driver that
# shows nothing is named here, as a user may name it.
start=$(date +%s)
(cd "$E2E_TMP" && unset DISPLAY WAYLAND_DISPLAY && export SDL_VIDEODRIVER=offscreen &&
  exec timeout 20 "$GAME") >"$E2E_TMP/nodisplay.log" 2>&1
rc=$?
[ "$rc" -eq 255 ] || e2e_fail "without a display the game ended with $rc: $(cat "$E2E_TMP/nodisplay.log")"
[ $(($(date +%s) - start)) -lt 10 ] || e2e_fail "without a display the report took too long"
grep -q "stage_yoko" "$E2E_TMP/nodisplay.log" ||
  e2e_fail "without a display the layout's report is missing: $(cat "$E2E_TMP/nodisplay.log")"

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
game_copy noscript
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
game_copy nopicture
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
