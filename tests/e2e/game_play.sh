#!/usr/bin/env bash
# The story played as a player would, in a 1200 x 800 window: the opening's first characters
# over the background with the rain falling, clicks through the pages, the two choices, a
# choice and its event; then the portrait layout, resized to while running and started in.
# Usage: game_play.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

game_start "$E2E_TMP/game.log"
wait_for_text "$shots/play_start.png" "$YOKO_TEXT" 300 ||
  e2e_fail "no text in the text box at start ($(dark_pixels "$shots/play_start.png" "$YOKO_TEXT") dark pixels)"
sleep 0.1
game_shot "$E2E_TMP/start_later.png"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended: $(cat "$E2E_TMP/game.log")"

colours="$("$CONVERT" "$shots/play_start.png" -crop "$YOKO_SKY" +repage -format %k info:)"
[ "$colours" -gt 2000 ] || e2e_fail "no background picture ($colours colours above the text box)"
rain="$(changed_pixels "$shots/play_start.png" "$E2E_TMP/start_later.png" "$YOKO_SKY")"
[ "$rain" -gt 20 ] || e2e_fail "nothing moves above the text box: no rain ($rain pixels changed)"
buttons="$(brightness "$shots/play_start.png" "$YOKO_BUTTONS")"
[ "$buttons" -lt 150 ] || e2e_fail "the choice buttons show during the opening ($buttons)"

# A click while the page appears shows it whole; the next one starts the next page.
click_at 600 680
game_shot "$E2E_TMP/page1.png"
sleep 1.5
click_at 600 680
sleep 1.5
game_shot "$shots/play_page2.png"
changed="$(changed_pixels "$E2E_TMP/page1.png" "$shots/play_page2.png" "$YOKO_TEXT")"
[ "$changed" -gt 500 ] || e2e_fail "the second page did not replace the first ($changed pixels changed)"
dark="$(dark_pixels "$shots/play_page2.png" "$YOKO_TEXT")"
[ "$dark" -gt 200 ] || e2e_fail "the second page shows no text ($dark)"

# On to the end of the opening: the two choice buttons.
shown=""
for _ in $(seq 1 40); do
  click_at 600 680
  sleep 0.5
  game_shot "$E2E_TMP/now.png"
  if [ "$(brightness "$E2E_TMP/now.png" "$YOKO_BUTTONS")" -gt 180 ]; then shown=1; break; fi
done
[ -n "$shown" ] || e2e_fail "the choice buttons never appeared"
cp "$E2E_TMP/now.png" "$shots/play_choices.png"
# Both buttons, each with its own label.
for y in 280 360; do
  label="$(dark_pixels "$E2E_TMP/now.png" "360x40+420+$((y - 20))")"
  [ "$label" -gt 30 ] || e2e_fail "the choice button at y $y has no label ($label)"
done

# The first choice starts its event: buttons gone, new text.
click_at 600 280
sleep 1.5
game_shot "$shots/play_choice_taken.png"
[ "$(brightness "$shots/play_choice_taken.png" "$YOKO_BUTTONS")" -lt 170 ] ||
  e2e_fail "the choice buttons stay after the choice"
changed="$(changed_pixels "$shots/play_choices.png" "$shots/play_choice_taken.png" "$YOKO_TEXT")"
[ "$changed" -gt 500 ] || e2e_fail "the chosen event shows no new text ($changed)"
[ "$(dark_pixels "$shots/play_choice_taken.png" "$YOKO_TEXT")" -gt 200 ] ||
  e2e_fail "the chosen event shows no text"

# Resized to portrait while running.
e2e_resize 600 800
sleep 1.0
click_at 300 600
sleep 1.5
game_shot "$shots/play_resized_600x800.png"
read -r w h < <(e2e_window_size)
[ "$w $h" = "600 800" ] || e2e_fail "window is $w x $h after the resize"
box="$(brightness "$shots/play_resized_600x800.png" "$TATE_BOX")"
[ "$box" -gt 150 ] || e2e_fail "no portrait text box after the resize (brightness $box)"
[ "$(dark_pixels "$shots/play_resized_600x800.png" "$TATE_TEXT")" -gt 200 ] ||
  e2e_fail "no text in the portrait text box after the resize"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended after the resize"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null

# Started in portrait.
game_start "$E2E_TMP/portrait.log" --window-width=600 --window-height=800
wait_for_text "$shots/play_start_600x800.png" "$TATE_TEXT" 300 ||
  e2e_fail "no text in the portrait text box at start"
box="$(brightness "$shots/play_start_600x800.png" "$TATE_BOX")"
[ "$box" -gt 150 ] || e2e_fail "no portrait text box at start (brightness $box)"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
