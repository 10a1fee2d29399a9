#!/usr/bin/env bash
# The settings panel and the backlog window as a player uses them, in both layouts: the
# panel opens on hover and closes when the mouse leaves, the backlog shows the story so far,
# pages and closes, and the slider dragged to 0 makes the next page appear whole.
# Usage: game_panels.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

hover() {
  xdotool mousemove --window "$E2E_WIN" "$1" "$2"
  sleep 0.3
}

# One run of the checks. Arguments: a name, then window points (x y) of: the settings tab,
# the log button, the slider's thumb, the slider's left end, the text box, a place away
# from everything, the backlog's close, next and prev buttons; then the regions of the log
# button, the backlog's first rows and the text.
panels() {
  local name="$1"
  local tab_x="$2" tab_y="$3" log_x="$4" log_y="$5" thumb_x="$6" thumb_y="$7" left_x="$8"
  local box_x="$9" box_y="${10}" away_x="${11}" away_y="${12}" close_x="${13}" close_y="${14}"
  local next_x="${15}" next_y="${16}" prev_x="${17}" prev_y="${18}"
  local log_region="${19}" rows_region="${20}" text_region="${21}"
  local s="$shots/panels_$name"

  # Enough pages for two backlog pages: through the opening, $NEED_CHOICES choices, and on.
  local i chosen=0 after=0
  for i in $(seq 1 80); do
    click_at "$box_x" "$box_y"
    sleep 0.4
    [ "$chosen" -ge "$NEED_CHOICES" ] && { after=$((after + 1)); [ "$after" -ge 3 ] && break; continue; }
    if [ "$i" -ge 8 ]; then
      game_shot "$E2E_TMP/now.png"
      if [ "$(brightness "$E2E_TMP/now.png" "$CHOICE_REGION")" -gt 180 ]; then
        click_at "$CHOICE_X" "$CHOICE_Y"
        chosen=$((chosen + 1))
      fi
    fi
  done
  [ "$chosen" -ge "$NEED_CHOICES" ] || e2e_fail "$name: the choices appeared $chosen times"

  # The panel closes when the mouse leaves the settings area, and opens on hover.
  hover "$tab_x" "$tab_y"
  hover "$away_x" "$away_y"
  game_shot "$s-hidden.png"
  [ "$(brightness "$s-hidden.png" "$log_region")" -lt 170 ] ||
    e2e_fail "$name: the settings panel stays after the mouse left"
  hover "$tab_x" "$tab_y"
  game_shot "$s-shown.png"
  [ "$(brightness "$s-shown.png" "$log_region")" -gt 200 ] ||
    e2e_fail "$name: the settings panel does not open on hover"

  # The backlog window: the oldest page first, then the next page, back, and closed.
  hover "$log_x" "$log_y"
  click_at "$log_x" "$log_y"
  sleep 0.3
  game_shot "$s-backlog.png"
  [ "$(dark_pixels "$s-backlog.png" "$rows_region")" -gt 300 ] ||
    e2e_fail "$name: the backlog shows no text"
  [ "$(changed_pixels "$s-shown.png" "$s-backlog.png" "$text_region")" -gt 2000 ] ||
    e2e_fail "$name: the backlog window does not cover the screen"
  click_at "$next_x" "$next_y"
  sleep 0.3
  game_shot "$s-backlog-next.png"
  [ "$(changed_pixels "$s-backlog.png" "$s-backlog-next.png" "$rows_region")" -gt 300 ] ||
    e2e_fail "$name: the backlog's next page is the same"
  click_at "$prev_x" "$prev_y"
  sleep 0.3
  game_shot "$s-backlog-prev.png"
  [ "$(changed_pixels "$s-backlog.png" "$s-backlog-prev.png" "$rows_region")" -lt 100 ] ||
    e2e_fail "$name: the backlog's previous page is not the first again"
  click_at "$close_x" "$close_y"
  sleep 0.3
  game_shot "$s-closed.png"
  [ "$(changed_pixels "$s-shown.png" "$s-closed.png" "$text_region")" -lt 2000 ] ||
    e2e_fail "$name: the backlog window did not close"

  # The slider dragged to 0: the next page appears whole at once.
  hover "$tab_x" "$tab_y"
  hover "$thumb_x" "$thumb_y"
  xdotool mousedown 1
  local x
  for x in $(seq "$thumb_x" -10 "$left_x"); do xdotool mousemove --window "$E2E_WIN" "$x" "$thumb_y"; done
  xdotool mousemove --window "$E2E_WIN" $((left_x - 40)) "$thumb_y"
  xdotool mouseup 1
  sleep 0.3
  game_shot "$s-slider0.png"
  hover "$away_x" "$away_y"
  click_at "$box_x" "$box_y"  # the page on screen was finished by the slider: on to the next
  sleep 0.3
  game_shot "$s-whole.png"
  sleep 1.0
  game_shot "$E2E_TMP/later.png"
  [ "$(dark_pixels "$s-whole.png" "$text_region")" -gt 200 ] || e2e_fail "$name: no text after the click"
  local grown
  grown="$(changed_pixels "$s-whole.png" "$E2E_TMP/later.png" "$text_region")"
  [ "$grown" -lt 300 ] || e2e_fail "$name: the page still appeared character by character ($grown)"
}

game_start "$E2E_TMP/game.log"
sleep 1
CHOICE_REGION="$YOKO_BUTTONS" CHOICE_X=600 CHOICE_Y=280 NEED_CHOICES=1
panels yoko 1100 34 1046 174 964 116 922 600 680 600 420 1085 774 545 774 375 774 \
  "200x30+946+160" "$YOKO_BACKLOG_ROWS" "$YOKO_TEXT"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null

game_start "$E2E_TMP/portrait.log" --window-width=600 --window-height=800
sleep 1
CHOICE_REGION="380x120+110+229" CHOICE_X=300 CHOICE_Y=254 NEED_CHOICES=2
panels tate 504 32 444 172 362 114 320 300 600 150 300 520 774 224 774 79 774 \
  "200x30+344+158" "580x180+10+0" "$TATE_TEXT"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
