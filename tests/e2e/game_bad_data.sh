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
# The report: the "Error" box (its title is a UTF-8 WM_NAME, which xdotool's name search does
# not read, so it is found in the window tree), with text drawn; the same text on stderr.
error_box() {
  box="$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Error":.*/\1/p' | head -1)"
  echo "${box:-no \"Error\" window}"
  [ -n "$box" ]
}
box_drawn() {  # text and the OK button draw in colours other than the background
  local colours
  e2e_shot "$shots/bad_layout_error.png" "$box"
  colours="$("$CONVERT" "$shots/bad_layout_error.png" -format %k info:)"
  echo "the \"Error\" box shows $colours colours"
  [ "$colours" -ge 3 ]
}
start_broken() {
  (cd "$E2E_TMP" && exec "$GAME") >"$log" 2>&1 &
  E2E_PID=$!
  poll 20 "no \"Error\" box appeared on a broken layout: $(cat "$log")" error_box
  error_box >/dev/null
}
start_broken
poll 20 "the \"Error\" box shows no text" box_drawn
xdotool key --window "$box" Return 2>/dev/null
pid="$E2E_PID"
E2E_PID=""
poll 20 "the game goes on after the \"Error\" box was dismissed" e2e_ended "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 255 ] || e2e_fail "the game ended with $rc, not -1, on a broken layout"
grep -q "stage_yoko" "$log" || e2e_fail "the report does not name the layout: $(cat "$log")"
grep -qE "line [0-9]+, column [0-9]+" "$log" || e2e_fail "the report has no place in the file: $(cat "$log")"
grep -qiE "error parsing|unexpected end" "$log" ||
  e2e_fail "the report lacks the parser's message: $(cat "$log")"

# --- A quit signal while the box is up ends the game, and the box with it, whichever process
# shows it (SDL's X11 box is a child of the game's).
box_gone() {
  if [ -n "$(xwininfo -root -children 2>/dev/null | grep '"Error":')" ]; then echo "the \"Error\" window is still there"; return 1; fi
  local p
  for p in $children; do
    # An ended child may wait as a zombie for the process that adopted it.
    if [ -e "/proc/$p" ] && [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$p/stat" 2>/dev/null)" != Z ]; then
      echo "process $p ($(tr '\0' ' ' <"/proc/$p/cmdline")) still runs"
      return 1
    fi
  done
}
for sig in TERM INT; do
  # A background job's SIGINT is ignored from the start: the game gets it as a terminal would.
  (cd "$E2E_TMP" && exec env --default-signal=INT "$GAME") >"$log" 2>&1 &
  E2E_PID=$!
  poll 20 "no \"Error\" box appeared on a broken layout: $(cat "$log")" error_box
  children="$(pgrep -P "$E2E_PID" | paste -sd' ')"
  kill -"$sig" "$E2E_PID"
  pid="$E2E_PID"
  E2E_PID=""
  poll 20 "the game goes on after SIG$sig while the \"Error\" box is up" e2e_ended "$pid"
  wait "$pid" 2>/dev/null
  poll 20 "SIG$sig ended the game but not its \"Error\" box" box_gone
done

# --- The same without any display: the text on stderr and -1, at once, and nothing else (no
# box, so no helper program that would say it has no display; a stand-in is on PATH). With no
# display at all the game stops before the layout, at the window (no_display.sh), so the
# driver that shows nothing is named here, as a user may name it.
start=$(date +%s)
(cd "$E2E_TMP" && unset DISPLAY WAYLAND_DISPLAY && export SDL_VIDEODRIVER=offscreen &&
  e2e_dialog_helper "$E2E_TMP/helpers" && exec timeout 20 "$GAME") >"$E2E_TMP/nodisplay.log" 2>&1
rc=$?
[ "$rc" -eq 255 ] || e2e_fail "without a display the game ended with $rc: $(cat "$E2E_TMP/nodisplay.log")"
[ $(($(date +%s) - start)) -lt 10 ] || e2e_fail "without a display the report took too long"
grep -q "stage_yoko" "$E2E_TMP/nodisplay.log" ||
  e2e_fail "without a display the layout's report is missing: $(cat "$E2E_TMP/nodisplay.log")"
[ "$(wc -l <"$E2E_TMP/nodisplay.log")" -eq 1 ] ||
  e2e_fail "without a display more than the report reached stderr: $(cat "$E2E_TMP/nodisplay.log")"

# Plays the opening to its choices; returns when the buttons show.
to_choices() {
  click_until 600 680 60 "the choice buttons never appeared" \
    shows "$E2E_TMP/now.png" brightness "$YOKO_BUTTONS" -gt 180
}

# --- The first choice's event script is missing: one empty page, then the choices again.
game_copy noscript
rm "$COPY/data/event/0_0.dat"
game_start "$E2E_TMP/noscript.log"
wait_for_text "$E2E_TMP/first.png" "$YOKO_TEXT" 100 "no text at start"
to_choices
click_at 600 280
# The last page's text stays under the choices: an empty page is a change.
empty_page() {
  local f="$shots/bad_data_empty_page.png" dark buttons
  game_shot "$f"
  dark="$(dark_pixels "$f" "$YOKO_TEXT")" buttons="$(brightness "$f" "$YOKO_BUTTONS")"
  echo "$dark dark pixels in the text, buttons' brightness $buttons"
  [ "$dark" -lt 20 ] && [ "$buttons" -lt 170 ]
}
poll 20 "the missing script does not give one empty page without the choices" empty_page
e2e_wait_for "$E2E_TMP/noscript.log" "data/event/0_0.dat" || e2e_fail "the missing script is not named"
click_at 600 680
poll 20 "the click after the empty page does not bring the choices back" \
  shows "$E2E_TMP/after.png" brightness "$YOKO_BUTTONS" -gt 180
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null

# --- The opening's figure is missing: its layer stays empty and the story goes on.
game_copy nopicture
rm "$COPY/data/img/mio.png"
game_start "$E2E_TMP/nopicture.log"
figure="340x360+170+120"  # the left figure's place, above the text box
wait_for_text "$E2E_TMP/before.png" "$YOKO_TEXT" 100 "no text at start"
click_at 600 680
poll 20 "the first page does not come to rest after a click" steady "$E2E_TMP/page1.png" "$YOKO_TEXT"
click_at 600 680  # the second page names the figure
poll 20 "the second page did not come" differs "$E2E_TMP/page1.png" "$E2E_TMP/page2.png" "$YOKO_TEXT" -gt 500
# Its picture tag opens the page: once the page has turned and come to rest, a figure that
# was drawn would be on screen.
poll 20 "the page naming the missing picture does not come to rest" \
  steady "$shots/bad_data_no_picture.png" "$YOKO_TEXT"
changed="$(changed_pixels "$E2E_TMP/before.png" "$shots/bad_data_no_picture.png" "$figure")"
[ "$changed" -lt 2000 ] || e2e_fail "the figure's layer changed although its picture is missing ($changed)"
grep -q "data/img/mio.png" "$E2E_TMP/nopicture.log" || e2e_fail "the missing picture is not named"
[ "$(dark_pixels "$shots/bad_data_no_picture.png" "$YOKO_TEXT")" -gt 200 ] ||
  e2e_fail "the page naming the missing picture shows no text"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
