#!/usr/bin/env bash
# The story played as a player would, in a 1200 x 800 window: the opening's first characters
# over the background with the rain falling, clicks through the pages, the two choices, a
# choice and its event; then the portrait layout, resized to while running and started in.
# Usage: game_play.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

game_start "$E2E_TMP/game.log"
wait_for_text "$shots/play_start.png" "$YOKO_TEXT" 300 "no text in the text box at start"

colours="$("$CONVERT" "$shots/play_start.png" -crop "$YOKO_SKY" +repage -format %k info:)"
[ "$colours" -gt 2000 ] || e2e_fail "no background picture ($colours colours above the text box)"
buttons="$(brightness "$shots/play_start.png" "$YOKO_BUTTONS")"
[ "$buttons" -lt 150 ] || e2e_fail "the choice buttons show during the opening ($buttons)"
# The drops start above the stage and fall in over the first second or so, and the first text
# may come before any of them is in sight: the sky is compared with the first screenshot's
# until enough of it has changed.
poll 20 "nothing moves above the text box: no rain" \
  differs "$shots/play_start.png" "$E2E_TMP/start_later.png" "$YOKO_SKY" -gt 20

# A click while the page appears shows it whole; the next one starts the next page.
click_at 600 680
poll 20 "the first page does not come to rest after a click" steady "$E2E_TMP/page1.png" "$YOKO_TEXT"
click_at 600 680
page_turned() {  # the text replaced: many pixels changed, and text again
  local f="$shots/play_page2.png" changed dark
  game_shot "$f"
  changed="$(changed_pixels "$E2E_TMP/page1.png" "$f" "$YOKO_TEXT")" dark="$(dark_pixels "$f" "$YOKO_TEXT")"
  echo "$changed text pixels changed, $dark dark"
  [ "$changed" -gt 500 ] && [ "$dark" -gt 200 ]
}
poll 20 "the second page did not replace the first" page_turned

# On to the end of the opening: the two choice buttons.
click_until 600 680 60 "the choice buttons never appeared" \
  shows "$E2E_TMP/now.png" brightness "$YOKO_BUTTONS" -gt 180
cp "$E2E_TMP/now.png" "$shots/play_choices.png"
# Both buttons, each with its own label.
for y in 280 360; do
  label="$(dark_pixels "$E2E_TMP/now.png" "360x40+420+$((y - 20))")"
  [ "$label" -gt 30 ] || e2e_fail "the choice button at y $y has no label ($label)"
done

# The first choice starts its event: buttons gone, new text.
click_at 600 280
event_started() {
  local f="$shots/play_choice_taken.png" buttons changed dark
  game_shot "$f"
  buttons="$(brightness "$f" "$YOKO_BUTTONS")"
  changed="$(changed_pixels "$shots/play_choices.png" "$f" "$YOKO_TEXT")" dark="$(dark_pixels "$f" "$YOKO_TEXT")"
  echo "buttons' brightness $buttons, $changed text pixels changed, $dark dark"
  [ "$buttons" -lt 170 ] && [ "$changed" -gt 500 ] && [ "$dark" -gt 200 ]
}
poll 20 "the choice did not start its event (buttons gone, new text)" event_started

# Resized to portrait while running.
e2e_resize 600 800
poll 20 "the window was not resized to 600 x 800" window_is 600 800
poll 20 "no portrait text box after the resize" \
  shows "$shots/play_resized_600x800.png" brightness "$TATE_BOX" -gt 150
click_at 300 600
poll 20 "no text in the portrait text box after the resize" \
  text_shows "$shots/play_resized_600x800.png" "$TATE_TEXT" 201
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended after the resize"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null

# Started in portrait.
game_start "$E2E_TMP/portrait.log" --window-width=600 --window-height=800
wait_for_text "$shots/play_start_600x800.png" "$TATE_TEXT" 300 "no text in the portrait text box at start"
box="$(brightness "$shots/play_start_600x800.png" "$TATE_BOX")"
[ "$box" -gt 150 ] || e2e_fail "no portrait text box at start (brightness $box)"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
